// kravit-speech: speaks for the window. The window starts it when speech
// is first wanted and talks to it over the socket on fd 3 (see
// speech_protocol.h); it loads speech-dispatcher's client library, which
// the game itself never loads: a library whose start blocks would hold the
// dynamic loader's lock that the game's own loading (SDL's) waits on, and
// one that crashes would take the game with it. It ends when the game's
// end of the socket closes, or when the game's thread that started it
// ends (PR_SET_PDEATHSIG), whatever the library is doing then.
//
//   kravit-speech LIBRARY CLIENT GAME_PID
#include <dlfcn.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "speech_protocol.h"

namespace {

namespace protocol = console::host::speech_protocol;

// The few functions of libspeechd's documented C API that are used, as it
// declares them; its enumerations are ints.
struct SpdConnection;
using OpenWithAddress = SpdConnection* (*)(const char* client, const char* connection,
                                           const char* user, int mode, void* address, int autospawn,
                                           char** error);
using OpenPlain = SpdConnection* (*)(const char* client, const char* connection, const char* user,
                                     int mode);
using SetLanguage = int (*)(SpdConnection*, const char* language);
using Say = int (*)(SpdConnection*, int priority, const char* text);
using Cancel = int (*)(SpdConnection*);
using Close = void (*)(SpdConnection*);

constexpr int kSingleMode = 0;         // SPD_MODE_SINGLE: no thread of the library's own
constexpr int kImportantPriority = 1;  // SPD_IMPORTANT: at once, never cut off
constexpr int kMessagePriority = 2;    // SPD_MESSAGE: in turn
constexpr int kAutospawn = 1;          // start the server when none runs yet

// The library and a connection to the server.
class Client {
 public:
  // Loads the library (once) and connects; empty when connected, else why
  // not.
  std::string open(const std::string& library, const std::string& client) {
    if (!handle_) {
      handle_ = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
      if (!handle_) return library + " cannot be loaded (install speech-dispatcher)";
      open_with_address_ = reinterpret_cast<OpenWithAddress>(dlsym(handle_, "spd_open2"));
      open_plain_ = reinterpret_cast<OpenPlain>(dlsym(handle_, "spd_open"));
      set_language_ = reinterpret_cast<SetLanguage>(dlsym(handle_, "spd_set_language"));
      say_ = reinterpret_cast<Say>(dlsym(handle_, "spd_say"));
      char_ = reinterpret_cast<Say>(dlsym(handle_, "spd_char"));
      key_ = reinterpret_cast<Say>(dlsym(handle_, "spd_key"));
      cancel_ = reinterpret_cast<Cancel>(dlsym(handle_, "spd_cancel"));
      close_ = reinterpret_cast<Close>(dlsym(handle_, "spd_close"));
    }
    if ((!open_with_address_ && !open_plain_) || !set_language_ || !say_ || !char_ || !key_ ||
        !cancel_ || !close_)
      return library + " lacks the functions of speech-dispatcher's client library";
    char* error = nullptr;
    connection_ = open_with_address_ ? open_with_address_(client.c_str(), "main", nullptr,
                                                          kSingleMode, nullptr, kAutospawn, &error)
                                     : open_plain_(client.c_str(), "main", nullptr, kSingleMode);
    std::string why;
    if (!connection_)
      why = "cannot reach speech-dispatcher" + (error ? ": " + protocol::one_line(error, 200) : "");
    std::free(error);
    if (connection_) set_language_(connection_, "ru");  // else its default voice reads it
    return why;
  }

  // One order of the protocol; false when the server failed it.
  bool perform(std::string_view word, const std::string& text) {
    if (word == protocol::kHush) return cancel_(connection_) == 0;
    if (word == protocol::kUrgent) cancel_(connection_);
    if (word == protocol::kPolite || word == protocol::kUrgent)
      return say_(connection_, kMessagePriority, text.c_str()) >= 0;
    if (word == protocol::kChar) return char_(connection_, kImportantPriority, text.c_str()) == 0;
    if (word == protocol::kKey) return key_(connection_, kImportantPriority, text.c_str()) == 0;
    if (word == protocol::kEcho) return say_(connection_, kImportantPriority, text.c_str()) >= 0;
    return true;  // an order of a later game: nothing to do
  }

  void close() {
    if (connection_) close_(connection_);
    connection_ = nullptr;
  }

 private:
  // Never closed: the process ends with it.
  void* handle_ = nullptr;
  OpenWithAddress open_with_address_ = nullptr;
  OpenPlain open_plain_ = nullptr;
  SetLanguage set_language_ = nullptr;
  Say say_ = nullptr;
  Say char_ = nullptr;
  Say key_ = nullptr;
  Cancel cancel_ = nullptr;
  Close close_ = nullptr;
  SpdConnection* connection_ = nullptr;
};

// Answers to the game; a game gone away is no failure of ours.
void answer(std::string_view word, std::string_view text = {}) {
  const std::string line = protocol::order_line(word, text);
  for (std::size_t sent = 0; sent < line.size();) {
    const ssize_t n =
        ::send(protocol::kSocketFd, line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    sent += static_cast<std::size_t>(n);
  }
}

// The game's orders, a line at a time; nothing once its end has closed.
class Orders {
 public:
  std::optional<std::string> next() {
    for (;;) {
      if (const std::size_t end = buffer_.find('\n'); end != std::string::npos) {
        std::string line = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        return line;
      }
      char chunk[4096];
      const ssize_t n = ::read(protocol::kSocketFd, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return std::nullopt;
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }

 private:
  std::string buffer_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: kravit-speech LIBRARY CLIENT GAME_PID (started by the game)\n");
    return 2;
  }
  // Ended with the game's thread that started it, though stuck in the
  // library; a game gone before this was set is seen here.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != static_cast<pid_t>(std::strtol(argv[3], nullptr, 10))) return 0;
  const std::string library = argv[1], client_name = argv[2];

  Client client;
  std::string why = client.open(library, client_name);
  if (!why.empty()) {
    answer(protocol::kFailed, why);
    return 0;
  }
  answer(protocol::kReady);
  Orders orders;
  while (const auto line = orders.next()) {
    const auto [word, rest] = protocol::split(*line);
    if (word == protocol::kQuit) break;
    const std::string text(rest);
    if (!client.perform(word, text)) {
      // The server may have been started again (as players do to mend it):
      // one new connection before giving up.
      client.close();
      why = client.open(library, client_name);
      if (why.empty() && !client.perform(word, text)) why = "speech-dispatcher stopped answering";
      if (!why.empty()) {
        client.close();
        answer(protocol::kFailed, why);
        return 0;
      }
    }
    answer(protocol::kOk);
  }
  client.close();
  return 0;
}
