#include "speech_dispatcher.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <system_error>
#include <utility>

#include "../speech_service/speech_protocol.h"

extern char** environ;

namespace console::host {

namespace {

namespace protocol = speech_protocol;
using Clock = std::chrono::steady_clock;

// Far more lines than the programs hand over at once (a screen's rows);
// past it the oldest polite ones are dropped, so that a flood (a launched
// program's) is not read out for minutes before what comes after it.
constexpr std::size_t kMostWaiting = 64;

struct Order {
  std::string_view word;  // one of the protocol's orders
  std::string text;
};

std::string error_text(int error) {
  return std::error_code(error, std::generic_category()).message();
}

std::string seconds_text(std::chrono::milliseconds time) {
  char text[32];
  std::snprintf(text, sizeof text, "%g s", static_cast<double>(time.count()) / 1000);
  return text;
}

int milliseconds_until(std::optional<Clock::time_point> deadline) {
  if (!deadline) return -1;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now());
  return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

// Writes all of `data` to the non-blocking `fd` by `until`.
bool write_all(int fd, std::string_view data, Clock::time_point until) {
  while (!data.empty()) {
    const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n > 0) {
      data.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
    pollfd out{fd, POLLOUT, 0};
    const int left = milliseconds_until(until);
    if (left == 0 || ::poll(&out, 1, left) <= 0) return false;
  }
  return true;
}

// kravit-speech running, and the game's end of its socket; the worker's
// alone.
class Helper {
 public:
  explicit Helper(const SpeechDispatcher::Options& options)
      : options_(options), name_(std::filesystem::path(options.helper).filename().string()) {}
  ~Helper() { stop(); }
  Helper(const Helper&) = delete;
  Helper& operator=(const Helper&) = delete;

  bool running() const { return fd_ >= 0; }
  // Connected and not busy with an order: the next may go.
  bool idle() const { return ready_ && !busy_; }
  bool ready() const { return ready_; }
  int fd() const { return fd_; }
  std::optional<Clock::time_point> deadline() const { return deadline_; }

  // Empty when started, else why not. Spawned, never forked: the game has
  // threads, and only a new program is safe to run in the child.
  std::string start() {
    int sockets[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0)
      return "no socket for " + name_ + ": " + error_text(errno);
    // Its end moved off the number it is given in the child, where a
    // dup2 onto itself would keep it closing on exec.
    if (sockets[1] == protocol::kSocketFd) {
      const int moved = ::fcntl(sockets[1], F_DUPFD_CLOEXEC, protocol::kSocketFd + 1);
      ::close(sockets[1]);
      if (moved < 0) {
        ::close(sockets[0]);
        return "no socket for " + name_ + ": " + error_text(errno);
      }
      sockets[1] = moved;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, sockets[1], protocol::kSocketFd);
    posix_spawn_file_actions_addclosefrom_np(&actions, protocol::kSocketFd + 1);
    // A group of its own, so that the terminal's Ctrl+C, which closes the
    // window, does not end it first; no signal blocked as this thread may
    // have them.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK);
    std::string game = std::to_string(::getpid());
    std::string program = options_.helper, library = options_.library, client = options_.client;
    char* argv[] = {program.data(), library.data(), client.data(), game.data(), nullptr};
    const int error = ::posix_spawn(&pid_, program.c_str(), &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(sockets[1]);
    if (error != 0) {
      ::close(sockets[0]);
      pid_ = -1;
      return name_ + " cannot be started: " + error_text(error);
    }
    fd_ = sockets[0];
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
    deadline_ = Clock::now() + options_.answer_within;
    return {};
  }

  // Empty when sent.
  std::string send(const Order& order) {
    busy_ = true;
    deadline_ = Clock::now() + options_.answer_within;
    if (!write_all(fd_, protocol::order_line(order.word, order.text), *deadline_))
      return "speech-dispatcher stopped answering";
    return {};
  }

  // What has come from it, taken: empty while all is well, else why it
  // failed.
  std::string take_answers() {
    char chunk[512];
    bool closed = false;
    for (;;) {
      const ssize_t n = ::read(fd_, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
      if (n <= 0) {
        closed = true;
        break;
      }
      answers_.append(chunk, static_cast<std::size_t>(n));
    }
    // Its last words before it ended ("failed WHY", then its exit) may come
    // in the same read as the end: they tell why.
    for (std::size_t end; (end = answers_.find('\n')) != std::string::npos;) {
      const std::string line = answers_.substr(0, end);
      answers_.erase(0, end + 1);
      const auto [word, rest] = protocol::split(line);
      if (word == protocol::kFailed) return std::string(rest);
      if (word == protocol::kReady) ready_ = true;
      if (word == protocol::kOk) busy_ = false;
      if (!busy_) deadline_.reset();
    }
    return closed ? ended() : std::string();
  }

  // Why it has not answered by its deadline, if it has not.
  std::string late() const {
    if (!deadline_ || Clock::now() < *deadline_) return {};
    if (ready_) return "speech-dispatcher stopped answering";
    return "speech-dispatcher did not answer within " + seconds_text(options_.answer_within);
  }

  // The end: what is still to be said, then quit; it is let finish until
  // `until`, then ended.
  void finish(std::string lines, Clock::time_point until) {
    lines += protocol::order_line(protocol::kQuit);
    if (write_all(fd_, lines, until)) {
      ::shutdown(fd_, SHUT_WR);
      // Its end closes as it ends.
      for (char chunk[512];;) {
        pollfd in{fd_, POLLIN, 0};
        if (::poll(&in, 1, milliseconds_until(until)) <= 0) break;
        const ssize_t n = ::read(fd_, chunk, sizeof chunk);
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) break;
      }
    }
    stop();
  }

  // Ended, whatever it was doing.
  void stop() {
    if (pid_ > 0) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) != pid_) {
        ::kill(pid_, SIGKILL);
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
      }
    }
    pid_ = -1;
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    ready_ = busy_ = false;
    deadline_.reset();
    answers_.clear();
  }

 private:
  // Its end closed: it has ended (or is about to), and says how.
  std::string ended() {
    int status = 0;
    pid_t got = 0;
    for (int i = 0; i < 20 && (got = ::waitpid(pid_, &status, WNOHANG)) == 0; ++i) ::usleep(5000);
    if (got != pid_) return name_ + " stopped answering";  // stop() ends it
    pid_ = -1;
    if (WIFSIGNALED(status)) {
      const char* what = ::sigdescr_np(WTERMSIG(status));
      return name_ + " ended by signal " + std::to_string(WTERMSIG(status)) +
             (what ? std::string(" (") + what + ")" : "");
    }
    return name_ + " ended with status " + std::to_string(WEXITSTATUS(status));
  }

  const SpeechDispatcher::Options& options_;
  const std::string name_;
  pid_t pid_ = -1;
  int fd_ = -1;
  bool ready_ = false;                         // it has said it is connected
  bool busy_ = false;                          // an order is not answered yet
  std::optional<Clock::time_point> deadline_;  // for the answer awaited
  std::string answers_;                        // a line begun
};

}  // namespace

struct SpeechDispatcher::State {
  explicit State(Options o)
      : options(std::move(o)), wake_fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
  ~State() {
    if (wake_fd >= 0) ::close(wake_fd);
  }
  const Options options;
  const int wake_fd;  // the worker's poll ends when something is handed over

  std::mutex mutex;
  std::deque<Order> quick;   // cutting in, cancelling, echoing: before any polite line
  std::deque<Order> polite;  // in turn
  bool on = false;
  bool stopping = false;
  bool wake_posted = false;
  std::string warned;  // the last warning: a retry that fails alike is not told again

  // Under the lock.
  void wake() {
    if (std::exchange(wake_posted, true)) return;
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(wake_fd, &one, sizeof one);
  }
  void clear() {
    quick.clear();
    polite.clear();
  }
  std::optional<Order> take() {
    std::deque<Order>& from = quick.empty() ? polite : quick;
    if (from.empty()) return std::nullopt;
    Order order = std::move(from.front());
    from.pop_front();
    return order;
  }

  void fail(const std::string& why) {
    {
      std::lock_guard lock(mutex);
      on = false;
      clear();
    }
    if (why != warned) {
      std::fprintf(options.warnings, "%s: no speech: %s\n", options.client.c_str(), why.c_str());
      std::fflush(options.warnings);
      warned = why;
    }
    if (options.failed) options.failed();
  }

  // The worker's whole life: kravit-speech started when speech is on, the
  // orders handed to it one at a time, each answer awaited for a bounded
  // time; at the end what is still waiting is handed over.
  static void serve(State& state) {
    Helper helper(state.options);
    for (;;) {
      bool start = false;
      std::optional<Order> order;
      {
        std::lock_guard lock(state.mutex);
        if (state.stopping) break;
        if (!helper.running())
          start = state.on;
        else if (helper.idle())
          order = state.take();
      }
      std::string why = start ? helper.start() : order ? helper.send(*order) : std::string();
      if (why.empty()) {
        pollfd fds[2] = {{state.wake_fd, POLLIN, 0}, {helper.fd(), POLLIN, 0}};
        ::poll(fds, helper.running() ? 2 : 1, milliseconds_until(helper.deadline()));
        if (fds[0].revents) {
          std::uint64_t count = 0;
          [[maybe_unused]] const ssize_t n = ::read(state.wake_fd, &count, sizeof count);
          std::lock_guard lock(state.mutex);
          state.wake_posted = false;
        }
        if (helper.running() && fds[1].revents) why = helper.take_answers();
        if (why.empty() && helper.running()) why = helper.late();
      }
      if (!why.empty()) {
        helper.stop();
        state.fail(why);
      }
    }
    // What the program said last before its end is handed over still,
    // though it came before kravit-speech had been started.
    std::string lines;
    {
      std::lock_guard lock(state.mutex);
      while (const auto order = state.take())
        lines += protocol::order_line(order->word, order->text);
    }
    if (!helper.running() && (lines.empty() || !helper.start().empty())) return;
    helper.finish(std::move(lines), Clock::now() + state.options.exit_within);
  }
};

SpeechDispatcher::SpeechDispatcher(Options options)
    : state_(std::make_shared<State>(std::move(options))) {}

SpeechDispatcher::~SpeechDispatcher() {
  {
    std::lock_guard lock(state_->mutex);
    state_->stopping = true;
    state_->wake();
  }
  if (worker_.joinable()) worker_.join();
}

void SpeechDispatcher::set_on(bool on, std::string_view last_words) {
  std::lock_guard lock(state_->mutex);
  if (state_->on == on) return;
  state_->on = on;
  if (!on) {
    state_->clear();
    if (worker_.joinable())
      state_->quick.push_back(last_words.empty()
                                  ? Order{protocol::kHush, {}}
                                  : Order{protocol::kUrgent, std::string(last_words)});
  } else if (!worker_.joinable()) {
    worker_ = std::thread([state = state_] { State::serve(*state); });
  }
  state_->wake();
}

bool SpeechDispatcher::on() const {
  std::lock_guard lock(state_->mutex);
  return state_->on;
}

void SpeechDispatcher::say(std::string_view text, Urgency urgency) {
  if (text.empty()) return;
  std::lock_guard lock(state_->mutex);
  if (!state_->on) return;
  if (urgency == Urgency::urgent) {
    // What waits would be cancelled anyway.
    state_->clear();
    state_->quick.push_back({protocol::kUrgent, std::string(text)});
  } else {
    if (state_->polite.size() >= kMostWaiting) state_->polite.pop_front();
    state_->polite.push_back({protocol::kPolite, std::string(text)});
  }
  state_->wake();
}

void SpeechDispatcher::echo(Host::Echo what, std::string_view text) {
  std::lock_guard lock(state_->mutex);
  if (!state_->on || state_->quick.size() >= kMostWaiting) return;
  // speech-dispatcher names the blank a key; any other character it reads.
  // A key with no character (an arrow) leaves a byte 0 in the line: no
  // sound of its own.
  const auto character = [&] {
    if (text == " ")
      state_->quick.push_back({protocol::kKey, "space"});
    else if (!text.empty() && static_cast<unsigned char>(text.front()) >= 0x20)
      state_->quick.push_back({protocol::kChar, std::string(text)});
  };
  switch (what) {
    case Host::Echo::typed:
      character();
      break;
    case Host::Echo::erased:
      state_->quick.push_back({protocol::kKey, "backspace"});
      character();
      break;
    case Host::Echo::cleared:
      // The line the player has lost, so that it can be typed again.
      state_->quick.push_back({protocol::kKey, "escape"});
      if (!text.empty()) state_->quick.push_back({protocol::kEcho, std::string(text)});
      break;
  }
  state_->wake();
}

}  // namespace console::host
