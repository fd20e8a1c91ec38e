// Arbitrary bytes served by the launch server as what a launched program
// sent, with no process behind them. The server may end the session at
// any point, but whatever it hands the host must be in range: a frame of a
// real mode whose pixels fill it, EGA palette entries, pixels of four
// bits, times between the host's start and a day past its time, finite
// non-negative lengths and frequencies. The host aborts on anything else.
#include "fuzz/serve_input.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "console/host/remote/launch_server.h"

namespace {

using namespace console::host;

constexpr Time kDay = 24 * 3600 * kUnitsPerSecond;

void require(bool condition) {
  if (!condition) std::abort();
}

bool near(Time t, Time now) { return t >= 0 && t <= now + kDay; }

// A host whose clock moves a tick every time it is read.
class CheckingHost : public Host {
 public:
  void present(const Frame& frame) override {
    const bool mode = (frame.width == 0 && frame.height == 0) ||
                      (frame.width == 640 && (frame.height == 350 || frame.height == 480));
    require(mode);
    require(frame.pixels.size() == static_cast<std::size_t>(frame.width) * frame.height);
    for (const std::uint8_t p : frame.palette) require(p <= 63);
    for (const std::uint8_t p : frame.pixels) require(p <= 15);
  }
  std::optional<std::chrono::nanoseconds> picture_interval() const override { return {}; }
  std::optional<KeyPress> take_key() override {
    if (keys_ == 0) return {};
    --keys_;
    return KeyPress{'a', 0x1E};
  }
  Time now() override { return now_ += kUnitsPerTick; }
  Time start_time_of_day() const override { return 0; }
  void wait(std::optional<Time> deadline) override {
    if (deadline) require(near(*deadline, now_));
    keys_ = 3;  // a few keys arrive while waiting
  }
  void speaker_play(const SoundEntry& e) override {
    require(near(e.start, now_));
    require(e.length >= 0 && e.length <= kDay);
    require(std::isfinite(e.frequency) && e.frequency >= 0);
  }
  void speaker_cut(Time at) override { require(near(at, now_)); }
  bool closed() const override { return false; }
  void restore_display() override {}
  void show_error(std::string_view) override {}
  void launch(std::string_view, std::span<const Companion> companions) override {
    require(companions.empty());
  }
  int run(const std::function<int()>& program) override { return program(); }

 private:
  Time now_ = 0;
  int keys_ = 0;
};

// Sends the bytes and then ends the sending side, while taking whatever
// the server replies, until the server has closed its end.
void play_program(int fd, const std::uint8_t* data, std::size_t size) {
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  bool sending = true;
  if (size == 0) ::shutdown(fd, SHUT_WR), sending = false;
  for (;;) {
    pollfd p{fd, static_cast<short>(POLLIN | (sending ? POLLOUT : 0)), 0};
    if (::poll(&p, 1, -1) < 0) continue;
    if (p.revents & POLLIN || p.revents & (POLLHUP | POLLERR)) {
      char reply[4096];
      const ssize_t n = ::recv(fd, reply, sizeof reply, 0);
      if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return;
    }
    if (sending && p.revents & POLLOUT) {
      const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
      if (n > 0) data += n, size -= static_cast<std::size_t>(n);
      if (size == 0 || (n < 0 && errno != EAGAIN && errno != EINTR))
        ::shutdown(fd, SHUT_WR), sending = false;
    }
  }
}

}  // namespace

void fuzz_serve_input(const std::uint8_t* data, std::size_t size) {
  int sockets[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) std::abort();
  std::thread program(play_program, sockets[1], data, size);
  CheckingHost host;
  remote::serve_connection(host, sockets[0], 0);
  ::close(sockets[0]);
  program.join();
  ::close(sockets[1]);
}
