#include "speech_dispatcher.h"

#include <dlfcn.h>
#include <pthread.h>
#include <signal.h>

#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <utility>

namespace console::host {

namespace {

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

constexpr int kSingleMode = 0;       // SPD_MODE_SINGLE: no thread of the library's own
constexpr int kMessagePriority = 2;  // SPD_MESSAGE
constexpr int kAutospawn = 1;        // start the server when none runs yet

// Far more lines than are ever waiting at once; past it polite ones are
// dropped, so that a server that has stopped reading cannot fill memory.
constexpr std::size_t kMostWaiting = 512;

struct Order {
  enum class Kind { say, cut_in, hush };  // in turn; cancelling first; only cancelling
  Kind kind = Kind::say;
  std::string text;
};

// What the library reports may hold anything; the warning stays one line.
std::string one_line(std::string_view text) {
  constexpr std::size_t kLongest = 200;
  std::string line(text.substr(0, kLongest));
  for (char& c : line)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  return line;
}

// The library and a connection to the server; the worker thread's alone.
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
      cancel_ = reinterpret_cast<Cancel>(dlsym(handle_, "spd_cancel"));
      close_ = reinterpret_cast<Close>(dlsym(handle_, "spd_close"));
    }
    if ((!open_with_address_ && !open_plain_) || !set_language_ || !say_ || !cancel_ || !close_)
      return library + " lacks the functions of speech-dispatcher's client library";
    char* error = nullptr;
    connection_ = open_with_address_ ? open_with_address_(client.c_str(), "main", nullptr,
                                                          kSingleMode, nullptr, kAutospawn, &error)
                                     : open_plain_(client.c_str(), "main", nullptr, kSingleMode);
    std::string why;
    if (!connection_)
      why = "cannot reach speech-dispatcher" + (error ? ": " + one_line(error) : "");
    std::free(error);
    if (connection_) set_language_(connection_, "ru");  // else its default voice reads it
    return why;
  }

  bool perform(const Order& order) {
    switch (order.kind) {
      case Order::Kind::hush:
        return cancel_(connection_) == 0;
      case Order::Kind::cut_in:
        cancel_(connection_);
        break;
      case Order::Kind::say:
        break;
    }
    return say_(connection_, kMessagePriority, order.text.c_str()) >= 0;
  }

  void close() {
    if (connection_) close_(connection_);
    connection_ = nullptr;
  }

 private:
  // Never closed: a library that started threads of its own is not safe to
  // unload, and the process keeps it to its end anyway.
  void* handle_ = nullptr;
  OpenWithAddress open_with_address_ = nullptr;
  OpenPlain open_plain_ = nullptr;
  SetLanguage set_language_ = nullptr;
  Say say_ = nullptr;
  Cancel cancel_ = nullptr;
  Close close_ = nullptr;
  SpdConnection* connection_ = nullptr;
};

}  // namespace

struct SpeechDispatcher::State {
  explicit State(Options o) : options(std::move(o)) {}
  const Options options;
  std::mutex mutex;
  std::condition_variable work;  // an order, or the end
  std::condition_variable done;  // the worker has finished
  std::deque<Order> orders;
  bool on = false;
  bool started = false;  // the worker runs, or has run
  bool failed = false;   // no speech for the rest of the run
  bool stopping = false;
  bool finished = false;

  // The worker's whole life: connect, then read out the orders until the
  // end, or until the server fails for good.
  static void serve(const std::shared_ptr<State>& state) {
    // A server gone away turns a write into SIGPIPE, which would end the
    // game; blocked here, the write fails instead.
    sigset_t broken_pipe;
    sigemptyset(&broken_pipe);
    sigaddset(&broken_pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &broken_pipe, nullptr);

    const Options& options = state->options;
    Client client;
    std::string why = client.open(options.library, options.client);
    while (why.empty()) {
      Order order;
      {
        std::unique_lock lock(state->mutex);
        state->work.wait(lock, [&] { return state->stopping || !state->orders.empty(); });
        // What the program said last before its end is handed over still.
        if (state->orders.empty()) break;
        order = std::move(state->orders.front());
        state->orders.pop_front();
      }
      if (client.perform(order)) continue;
      // The server may have been started again (as players do to mend it):
      // one new connection before giving up.
      client.close();
      why = client.open(options.library, options.client);
      if (why.empty() && !client.perform(order)) why = "speech-dispatcher stopped answering";
    }
    client.close();
    if (!why.empty()) {
      std::fprintf(options.warnings, "%s: no speech: %s\n", options.client.c_str(), why.c_str());
      std::fflush(options.warnings);
    }
    {
      std::lock_guard lock(state->mutex);
      if (!why.empty()) {
        state->failed = true;
        state->orders.clear();
      }
      state->finished = true;
    }
    state->done.notify_all();
  }
};

SpeechDispatcher::SpeechDispatcher(Options options)
    : state_(std::make_shared<State>(std::move(options))) {}

SpeechDispatcher::~SpeechDispatcher() {
  std::unique_lock lock(state_->mutex);
  state_->stopping = true;
  state_->work.notify_one();
  if (!worker_.joinable()) return;
  const bool finished =
      state_->done.wait_for(lock, state_->options.exit_within, [this] { return state_->finished; });
  lock.unlock();
  // Left behind, it keeps the state it shares.
  if (finished)
    worker_.join();
  else
    worker_.detach();
}

void SpeechDispatcher::set_on(bool on) {
  std::lock_guard lock(state_->mutex);
  if (state_->on == on) return;
  state_->on = on;
  if (!on) {
    state_->orders.clear();
    if (state_->started && !state_->failed) state_->orders.push_back({Order::Kind::hush, {}});
  } else if (!state_->started) {
    state_->started = true;
    worker_ = std::thread(State::serve, state_);
  }
  state_->work.notify_one();
}

bool SpeechDispatcher::on() const {
  std::lock_guard lock(state_->mutex);
  return state_->on;
}

void SpeechDispatcher::say(std::string_view text, Urgency urgency) {
  if (text.empty()) return;
  std::lock_guard lock(state_->mutex);
  if (!state_->on || state_->failed) return;
  if (urgency == Urgency::urgent) {
    // What waits would be cancelled anyway.
    state_->orders.clear();
    state_->orders.push_back({Order::Kind::cut_in, std::string(text)});
  } else if (state_->orders.size() < kMostWaiting) {
    state_->orders.push_back({Order::Kind::say, std::string(text)});
  }
  state_->work.notify_one();
}

}  // namespace console::host
