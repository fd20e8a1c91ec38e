// A stand-in for speech-dispatcher's client library, built as
// libspeechd.so.2 so that the window host loads it as it would the real
// one: it says nothing and writes what it was asked, one line a call, into
// the file SPEECHD_DOUBLE_LOG names:
//   open kravit main autospawn=1 | language ru | say message TEXT | cancel | close
// Its failures are asked for by environment variables:
//   SPEECHD_DOUBLE_REFUSE=WHY       every open fails, reporting WHY
//   SPEECHD_DOUBLE_OPEN_MS=N        an open takes N ms (a server being started)
//   SPEECHD_DOUBLE_FAILED_SAYS=N    the first N says fail (a server gone)
//   SPEECHD_DOUBLE_HANG=1           a say never returns (a server stuck)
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

#ifdef SPEECHD_DOUBLE_WHOLE
// How many says have failed so far: the log's own count, so that each
// test's log starts afresh.
long says_failed() {
  long failed = 0;
  if (const char* path = log_path())
    if (std::FILE* log = std::fopen(path, "r")) {
      char line[4096];
      while (std::fgets(line, sizeof line, log))
        if (std::strncmp(line, "failed ", 7) == 0) ++failed;
      std::fclose(log);
    }
  return failed;
}

const char* priority_name(int priority) {
  static const char* const kNames[] = {"?",    "important",    "message",
                                       "text", "notification", "progress"};
  return priority >= 1 && priority <= 5 ? kNames[priority] : "?";
}
#endif

Connection* open_connection(const char* client, const char* connection, int autospawn,
                            char** error) {
  if (const long ms = number_from("SPEECHD_DOUBLE_OPEN_MS"); ms > 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  if (const char* why = std::getenv("SPEECHD_DOUBLE_REFUSE"); why && *why) {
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
  if (number_from("SPEECHD_DOUBLE_HANG") != 0) {
    record(std::string("hanging on ") + text);
    for (;;) pause();
  }
  if (says_failed() < number_from("SPEECHD_DOUBLE_FAILED_SAYS")) {
    record(std::string("failed ") + text);
    return -1;
  }
  record(std::string("say ") + priority_name(priority) + " " + text);
  return 1;
}
#endif

__attribute__((visibility("default"))) int spd_cancel(void* /*connection*/) {
  record("cancel");
  return 0;
}

__attribute__((visibility("default"))) void spd_close(void* connection) {
  record("close");
  delete static_cast<Connection*>(connection);
}

}  // extern "C"
