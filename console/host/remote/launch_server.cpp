#include "launch_server.h"

#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <vector>

#include "../kit/companions.h"
#include "../kit/own_directory.h"
#include "../screen_modes.h"
#include "error_text.h"
#include "protocol.h"

extern char** environ;

namespace console::host::remote {

namespace {
// The fd a launched program finds its socket on: the first after standard
// input, output and error, which it keeps as they are.
constexpr int kChildSocket = 3;

// How often the child's end and the host's closing are looked at while no
// request comes: soon enough to be within a frame or two, seldom enough
// to cost nothing while a program thinks.
constexpr int kLookMs = 20;

// A program of ours says hello as the first thing it does; one that has
// not within a second never will.
constexpr auto kHelloWithin = std::chrono::seconds(1);

// A message is sent whole, and a reply finds room at once in the socket of
// a program that reads its replies (it waits for each before it asks
// again): one begun and not finished within a second, either way, is as
// broken as a malformed one, and must not hold the host.
constexpr auto kMessageWithin = std::chrono::seconds(1);

// A program of ours sees the closing in its next reply and ends within a
// few of its frames; half a second is ample for that and still too short
// for the user to notice the wait.
constexpr auto kGraceAfterClose = std::chrono::milliseconds(500);

// How far ahead of the host's time a launched program may wait or play:
// a day is far more than any program of ours ever looks ahead, and far
// less than could overflow the host's arithmetic.
constexpr Time kNear = 24 * 3600 * kUnitsPerSecond;

bool is_program(const std::filesystem::path& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

void report(std::string_view name, std::string_view what) {
  std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(name.size()), name.data(),
               static_cast<int>(what.size()), what.data());
  std::fflush(stderr);
}

void put_news(Host& backend, Writer& reply) {
  reply.put8(backend.closed());
  reply.put64(backend.now());
  std::vector<KeyPress> keys;
  while (keys.size() < kKeysPerReply)
    if (const auto key = backend.take_key())
      keys.push_back(*key);
    else
      break;
  reply.put8(static_cast<std::uint8_t>(keys.size()));
  for (const KeyPress& key : keys) reply.put8(key.character), reply.put8(key.scan);
  reply.put8(backend.speech_on());
}

// When the host was first seen closed, shared by the sessions served
// within one another (a launched program that has launched another), so
// that one grace from the close ends them all. Their number is how deep
// the launches are nested.
class Closing {
 public:
  using time_point = std::chrono::steady_clock::time_point;

  explicit Closing(Host& backend) : backend_(backend), outer_(innermost_) {
    if (outer_) closed_at_ = outer_->closed_at_;
    innermost_ = this;
  }
  ~Closing() { innermost_ = outer_; }
  Closing(const Closing&) = delete;
  Closing& operator=(const Closing&) = delete;

  // The grace's end, once the host has been seen closed.
  std::optional<time_point> grace_ends() {
    if (!closed_at_ && backend_.closed())
      for (Closing* c = this; c; c = c->outer_)
        if (!c->closed_at_) c->closed_at_ = std::chrono::steady_clock::now();
    if (!closed_at_) return std::nullopt;
    return *closed_at_ + kGraceAfterClose;
  }
  bool grace_over() {
    const auto ends = grace_ends();
    return ends && std::chrono::steady_clock::now() >= *ends;
  }

  // How many sessions this thread is serving, one within the other.
  static int depth() {
    int n = 0;
    for (const Closing* c = innermost_; c; c = c->outer_) ++n;
    return n;
  }

 private:
  Host& backend_;
  Closing* outer_;
  std::optional<time_point> closed_at_;
  static thread_local Closing* innermost_;
};
thread_local Closing* Closing::innermost_ = nullptr;

// What the launched program does next, as next_event sees it.
enum class Next {
  request,  // its socket has something: a request, or its end or an error, which the read tells
  ended,    // it has ended and has been reaped
  abandon,  // the host has been closed and it goes on regardless
};

// True, and the child reaped, once it has ended. Its socket cannot tell:
// whatever it may have left running in the background holds the socket
// open, but is no longer the program the caller waits for.
bool has_ended(pid_t child) {
  int status = 0;
  return ::waitpid(child, &status, WNOHANG) == child;
}

// Waits until the launched program's socket is readable or the program
// has ended, looking every kLookMs. A program of ours says hello as it
// starts and from then on asks the host for whatever it waits on; one that
// has not said hello and stays silent for kHelloWithin is taken for one
// that is not ours, and the host is waited on here a tick at a time, so
// that time passes (and a headless script goes on) while it runs. Once the
// host has been closed, a program that has not ended within
// kGraceAfterClose of the close is abandoned, whatever it still asks for:
// it may know nothing of the window, or not care, and would go on as long
// as it likes. Without a socket (fd < 0) only the program's end and the
// host are looked at; without a child (0) the socket and the host alone.
Next next_event(Host& backend, int fd, pid_t child, bool ours,
                std::chrono::steady_clock::time_point ticks_from, Closing& closing) {
  using std::chrono::steady_clock;
  for (;;) {
    if (closing.grace_over()) return Next::abandon;
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, kLookMs);
    // A request, or the socket's end or an error, which the read will tell.
    if (ready > 0 || (ready < 0 && errno != EINTR)) return Next::request;
    if (child != 0 && has_ended(child)) return Next::ended;
    if (!backend.closed() && !ours && steady_clock::now() >= ticks_from)
      backend.wait(backend.now() + kUnitsPerTick);
  }
}

// What one request leads to.
enum class Outcome {
  reply,     // the news (and whatever else was put) goes back
  no_reply,  // the program does not wait for an answer
  end,       // malformed or not one of ours: the session is over
};

// One launched program being served from the backend.
struct Session {
  Host& backend;
  int fd;
  pid_t child;
  bool ours = false;                       // until it says hello
  std::vector<std::uint8_t> pixels_ = {};  // the latest frame's, masked
  Closing closing{backend};

  // A time the program may name: not before the host started, and not
  // further ahead of the host's time than kNear.
  bool near(Time t) { return t >= 0 && t <= backend.now() + kNear; }

  // Takes one request and answers it; false when the session is over,
  // with `ours` cleared unless the program closed its socket between two
  // messages.
  bool take_request() {
    char next = 0;
    if (::recv(fd, &next, 1, MSG_PEEK | MSG_DONTWAIT) == 0) return false;
    Request kind{};
    auto request = Reader::receive_request(fd, kind, message_deadline());
    if (!request) return ours = false;
    Writer reply;
    switch (handle(kind, *request, reply)) {
      case Outcome::reply:
        if (reply.send(fd, message_deadline())) return true;
        return ours = false;
      case Outcome::no_reply:
        return true;
      case Outcome::end:
        return ours = false;
    }
    return ours = false;
  }

  // Within kMessageWithin from now, and never past the grace after the
  // host's close.
  Deadline message_deadline() {
    return [this, within = std::chrono::steady_clock::now() + kMessageWithin] {
      const auto grace = closing.grace_ends();
      return grace ? std::min(within, *grace) : within;
    };
  }

  Outcome handle(Request kind, Reader& request, Writer& reply) {
    switch (kind) {
      case Request::hello:
        return on_hello(reply);
      case Request::present:
        return on_present(request);
      case Request::poll:
        return on_poll(reply);
      case Request::wait:
        return on_wait(request, reply);
      case Request::wait_between_polls:
        return on_wait_between_polls(request, reply);
      case Request::show_error:
        return on_show_error(request);
      case Request::speaker_play:
        return on_speaker_play(request);
      case Request::speaker_cut:
        return on_speaker_cut(request);
      case Request::launch:
        return on_launch(request, reply);
      case Request::announce:
        return on_announce(request);
    }
    return Outcome::end;  // not a kind we know
  }

  // The news, then what the program needs once: the time of day the host
  // started at and how often it shows pictures (0 for only when waiting).
  Outcome on_hello(Writer& reply) {
    ours = true;
    put_news(backend, reply);
    reply.put64(backend.start_time_of_day());
    reply.put64(backend.picture_interval().value_or(std::chrono::nanoseconds(0)).count());
    return Outcome::reply;
  }

  // Only the modes the programs draw in and the text state (no pixels);
  // palette entries are EGA colours (0-63) and pixels index the palette,
  // so only their low four bits count.
  Outcome on_present(Reader& request) {
    const std::uint32_t width = request.get32();
    const std::uint32_t height = request.get32();
    Frame frame;
    for (auto& p : frame.palette) p = request.get8();
    const std::string_view pixels = request.rest();
    const bool mode =
        (width == 0 && height == 0) || std::ranges::any_of(kScreenModes, [&](const ScreenMode& m) {
          return static_cast<std::uint32_t>(m.width) == width &&
                 static_cast<std::uint32_t>(m.height) == height;
        });
    if (!request.ok() || !mode || pixels.size() != std::size_t{width} * height ||
        std::ranges::any_of(frame.palette, [](std::uint8_t p) { return p > 63; }))
      return Outcome::end;
    frame.width = static_cast<int>(width);
    frame.height = static_cast<int>(height);
    pixels_.resize(pixels.size());
    std::ranges::transform(pixels, pixels_.begin(),
                           [](char p) { return static_cast<std::uint8_t>(p & 15); });
    frame.pixels = pixels_;
    backend.present(frame);
    return Outcome::no_reply;
  }

  Outcome on_poll(Writer& reply) {
    put_news(backend, reply);
    return Outcome::reply;
  }

  Outcome on_wait(Reader& request, Writer& reply) {
    const bool has_deadline = request.get8() != 0;
    const Time deadline = request.get64();
    if (!request.ok() || (has_deadline && !near(deadline))) return Outcome::end;
    backend.wait(has_deadline ? std::optional<Time>(deadline) : std::nullopt);
    put_news(backend, reply);
    return Outcome::reply;
  }

  Outcome on_wait_between_polls(Reader& request, Writer& reply) {
    const Time next_poll = request.get64();
    if (!request.ok() || !near(next_poll)) return Outcome::end;
    backend.wait_between_polls(next_poll);
    put_news(backend, reply);
    return Outcome::reply;
  }

  // After the close nothing may hold the exit (a message box would, until
  // its OK): the program has printed the line on its standard error, which
  // is ours too.
  Outcome on_show_error(Reader& request) {
    if (!backend.closed()) backend.show_error(request.rest());
    return Outcome::no_reply;
  }

  // A launched program may send any bytes: what reaches the speech is
  // UTF-8 of a bounded length on one line, with nothing in it that only a
  // terminal or a text's layout would take. A line that says nothing is
  // not passed on (an urgent one would cut off what is being said), nor
  // anything once the host has been closed: the player has left.
  Outcome on_announce(Reader& request) {
    const std::uint8_t urgency = request.get8();
    if (!request.ok() || urgency > static_cast<std::uint8_t>(Urgency::urgent)) return Outcome::end;
    if (backend.closed()) return Outcome::no_reply;
    const std::string text = spoken_safely(request.rest());
    if (text.find_first_not_of(' ') != std::string::npos)
      backend.announce(text, static_cast<Urgency>(urgency));
    return Outcome::no_reply;
  }

  Outcome on_speaker_play(Reader& request) {
    SoundEntry entry;
    entry.start = request.get64();
    entry.length = request.get64();
    const std::int64_t frequency = request.get64();
    if (!request.ok() || !near(entry.start) || entry.length < 0 || entry.length > kNear ||
        frequency < 0)
      return Outcome::end;
    entry.frequency = static_cast<double>(frequency) / kFrequencyUnitsPerHertz;
    backend.speaker_play(entry);
    return Outcome::no_reply;
  }

  Outcome on_speaker_cut(Reader& request) {
    const Time at = request.get64();
    if (!request.ok() || !near(at)) return Outcome::end;
    backend.speaker_cut(at);
    return Outcome::no_reply;
  }

  // A launched program's own companions would be beside it, not here;
  // ours start none. Once the host has been closed nothing more starts.
  Outcome on_launch(Reader& request, Writer& reply) {
    if (!backend.closed()) backend.launch(request.rest(), {});
    put_news(backend, reply);
    return Outcome::reply;
  }
};

}  // namespace

void serve_connection(Host& backend, int fd, pid_t child) {
  using std::chrono::steady_clock;
  Session session{backend, fd, child};
  const auto started = steady_clock::now();
  Next next = Next::request;
  while (next == Next::request) {
    next = next_event(backend, fd, child, session.ours, started + kHelloWithin, session.closing);
    if (next == Next::request && !session.take_request()) break;
  }
  // The session is over and the program may live on: its socket is closed,
  // and one that broke the protocol (or never was ours) is treated as one
  // that is not ours, with the host's time going on at once.
  if (next == Next::request) {
    ::shutdown(fd, SHUT_RDWR);
    if (child == 0) return;
    next = next_event(backend, -1, child, session.ours, started, session.closing);
  }
  if (child == 0) return;
  if (next == Next::abandon) ::kill(child, SIGKILL);
  int status = 0;
  while (next != Next::ended && ::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
}

std::optional<std::string> find_program(std::string_view name,
                                        std::span<const Companion> companions,
                                        const std::optional<std::string>& search_path) {
  return find_program(name, companions, own_directory(), search_path);
}

std::optional<std::string> find_program(std::string_view name,
                                        std::span<const Companion> companions,
                                        const std::filesystem::path& beside,
                                        const std::optional<std::string>& search_path) {
  if (name.empty() || name.find('/') != std::string_view::npos) return std::nullopt;
  if (const Companion* companion = companion_named(companions, name)) {
    const auto path = beside / companion->file_name;
    if (is_program(path)) return path.string();
  }
  // Any other name only as itself: dropping its ".exe" would find system
  // commands ("lost" for "lost.exe") and run them with the socket on fd 3.
  std::vector<std::filesystem::path> directories{"."};
  if (search_path) {
    std::string_view rest = *search_path;
    while (true) {
      const std::size_t colon = rest.find(':');
      const std::string_view entry = rest.substr(0, colon);
      directories.emplace_back(entry.empty() ? "." : std::string(entry));
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
  }
  for (const auto& directory : directories)
    if (is_program(directory / name)) return (directory / name).string();
  return std::nullopt;
}

void launch_and_serve(Host& backend, std::string_view name, std::span<const Companion> companions,
                      const std::optional<std::string>& search_path) {
  if (backend.closed()) return;
  // A program launched too deep is as one that is not there: a program
  // that launches itself again must not fill the machine with processes.
  const auto path = Closing::depth() < kDeepestLaunch ? find_program(name, companions, search_path)
                                                      : std::nullopt;
  if (!path) return report(name, "not found");

  int sockets[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0)
    return report(name, std::strerror(errno));

  // The environment as it is, with the socket's number added.
  std::vector<std::string> variables;
  const std::string prefix = std::string(kSocketVariable) + "=";
  for (char** e = environ; *e; ++e)
    if (!std::string_view(*e).starts_with(prefix)) variables.emplace_back(*e);
  variables.push_back(prefix + std::to_string(kChildSocket));
  std::vector<char*> envp;
  for (auto& v : variables) envp.push_back(v.data());
  envp.push_back(nullptr);
  std::string program = *path;
  std::array<char*, 2> argv{program.data(), nullptr};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, sockets[1], kChildSocket);
  pid_t child = 0;
  const int spawned =
      posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(sockets[1]);
  if (spawned != 0) {
    ::close(sockets[0]);
    return report(name, std::strerror(spawned));
  }
  serve_connection(backend, sockets[0], child);
  ::close(sockets[0]);
  // Keys typed for the launched program are not the caller's.
  while (backend.take_key()) {
  }
}

}  // namespace console::host::remote
