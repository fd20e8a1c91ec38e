// A stand-in for speech-dispatcher's client library, built as
// libspeechd.so.2 so that kravit-speech loads it as it would the real
// one: it says nothing and writes what it was asked, one line a call, into
// the file SPEECHD_DOUBLE_LOG names:
//   open kravit main autospawn=1 | language ru | say message TEXT | cancel |
//   char important C | key important NAME | close
// Its failures are asked for by environment variables:
//   SPEECHD_DOUBLE_REFUSE=WHY       every open fails, reporting WHY
//   SPEECHD_DOUBLE_REFUSE_OPENS=N   the first N opens fail (a server not yet up)
//   SPEECHD_DOUBLE_OPEN_MS=N        an open takes N ms (a server being started)
//   SPEECHD_DOUBLE_FAILED_SAYS=N    the first N says fail (a server gone)
//   SPEECHD_DOUBLE_HANG=WHERE       never returns: from its loading (load),
//                                   an open (open, a server that never
//                                   answers) or a say (say, a server stuck)
//   SPEECHD_DOUBLE_CRASH=WHERE      aborts there instead
// Counts span the processes that load it: they are the log's.
// Built without SPEECHD_DOUBLE_WHOLE it lacks spd_say: a library that is
// not the right one.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

struct Connection {
  int number;
};

long number_from(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::strtol(value, nullptr, 10) : 0;
}

bool is(const char* name, const char* value) {
  const char* set = std::getenv(name);
  return set && std::strcmp(set, value) == 0;
}

const char* log_path() {
  const char* path = std::getenv("SPEECHD_DOUBLE_LOG");
  return path && *path ? path : nullptr;
}

void record(const std::string& line) {
  const char* path = log_path();
  if (!path) return;
  if (std::FILE* log = std::fopen(path, "a")) {
    std::fprintf(log, "%s\n", line.c_str());
    std::fclose(log);
  }
}

// The log's lines that begin with `start`: a count that each test's log
// starts afresh.
long logged(const char* start) {
  long count = 0;
  if (const char* path = log_path())
    if (std::FILE* log = std::fopen(path, "r")) {
      char line[4096];
      while (std::fgets(line, sizeof line, log))
        if (std::strncmp(line, start, std::strlen(start)) == 0) ++count;
      std::fclose(log);
    }
  return count;
}

// The failure asked for at `where`, if any.
void fail_at(const char* where) {
  if (is("SPEECHD_DOUBLE_HANG", where)) {
    record(std::string("hanging in ") + where);
    for (;;) pause();
  }
  if (is("SPEECHD_DOUBLE_CRASH", where)) {
    record(std::string("crashing in ") + where);
    std::abort();
  }
}

__attribute__((constructor)) void loaded() { fail_at("load"); }

const char* priority_name(int priority) {
  static const char* const kNames[] = {"?",    "important",    "message",
                                       "text", "notification", "progress"};
  return priority >= 1 && priority <= 5 ? kNames[priority] : "?";
}

Connection* open_connection(const char* client, const char* connection, int autospawn,
                            char** error) {
  fail_at("open");
  if (const long ms = number_from("SPEECHD_DOUBLE_OPEN_MS"); ms > 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  const char* why = std::getenv("SPEECHD_DOUBLE_REFUSE");
  if (!why || !*why)
    if (const long refused = number_from("SPEECHD_DOUBLE_REFUSE_OPENS");
        refused > 0 && logged("refused") < refused)
      why = "Can't connect to speech-dispatcher: no server yet";
  if (why && *why) {
    record("refused");
    if (error) *error = strdup(why);
    return nullptr;
  }
  record(std::string("open ") + (client ? client : "-") + " " + (connection ? connection : "-") +
         " autospawn=" + std::to_string(autospawn));
  static std::atomic<int> opened{0};
  return new Connection{++opened};
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) void* spd_open2(const char* client, const char* connection,
                                                       const char* /*user*/, int /*mode*/,
                                                       void* /*address*/, int autospawn,
                                                       char** error) {
  return open_connection(client, connection, autospawn, error);
}

__attribute__((visibility("default"))) void* spd_open(const char* client, const char* connection,
                                                      const char* /*user*/, int /*mode*/) {
  return open_connection(client, connection, -1, nullptr);
}

__attribute__((visibility("default"))) int spd_set_language(void* /*connection*/,
                                                            const char* language) {
  record(std::string("language ") + language);
  return 0;
}

#ifdef SPEECHD_DOUBLE_WHOLE
__attribute__((visibility("default"))) int spd_say(void* /*connection*/, int priority,
                                                   const char* text) {
  fail_at("say");
  if (const long failing = number_from("SPEECHD_DOUBLE_FAILED_SAYS");
      failing > 0 && logged("failed ") < failing) {
    record(std::string("failed ") + text);
    return -1;
  }
  record(std::string("say ") + priority_name(priority) + " " + text);
  return 1;
}
#endif

__attribute__((visibility("default"))) int spd_char(void* /*connection*/, int priority,
                                                    const char* character) {
  record(std::string("char ") + priority_name(priority) + " " + character);
  return 0;
}

__attribute__((visibility("default"))) int spd_key(void* /*connection*/, int priority,
                                                   const char* name) {
  record(std::string("key ") + priority_name(priority) + " " + name);
  return 0;
}

__attribute__((visibility("default"))) int spd_cancel(void* /*connection*/) {
  record("cancel");
  return 0;
}

__attribute__((visibility("default"))) void spd_close(void* connection) {
  record("close");
  delete static_cast<Connection*>(connection);
}

}  // extern "C"
