#include "client_host.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <stdexcept>
#include <vector>

#include "../kit/picture_pacing.h"
#include "protocol.h"

namespace console::host::remote {

namespace {
class ClientHost : public Host {
 public:
  explicit ClientHost(int fd) : fd_(fd) {
    auto reply = call(Writer(Request::hello));
    if (!reply) return;
    start_time_of_day_ = reply->get64();
    if (const auto interval = std::chrono::nanoseconds(reply->get64()); interval.count() > 0)
      picture_interval_ = interval;
    pictures_.set_interval(picture_interval_);
  }
  ~ClientHost() override {
    send_unsent_frame();
    ::close(fd_);
  }

  // Pictures go over the socket by the pacing of the host that shows
  // them, whose interval came with its hello.
  void present(const Frame& frame) override {
    width_ = frame.width;
    height_ = frame.height;
    palette_ = frame.palette;
    pixels_.assign(frame.pixels.begin(), frame.pixels.end());
    pictures_.drawn();
  }
  std::optional<std::chrono::nanoseconds> picture_interval() const override {
    return picture_interval_;
  }

  // Keys and time come with every reply; the host is asked on purpose only
  // when its news has grown old, so a key is seen within milliseconds.
  std::optional<KeyPress> take_key() override {
    if (keys_.empty() && stale(kKeysGrowOld)) call(Writer(Request::poll));
    if (keys_.empty()) return std::nullopt;
    const KeyPress key = keys_.front();
    keys_.pop_front();
    return key;
  }

  Time now() override {
    if (stale(kTimeGrowsOld)) call(Writer(Request::poll));
    return now_;
  }
  Time start_time_of_day() const override { return start_time_of_day_; }

  void wait(std::optional<Time> deadline) override {
    send_unsent_frame();
    Writer w(Request::wait);
    w.put8(deadline.has_value());
    w.put64(deadline.value_or(0));
    call(std::move(w));
  }

  // The host decides how long a wait for a key lasts, as it would for its
  // own program.
  void wait_between_polls(Time next_poll) override {
    send_unsent_frame();
    Writer w(Request::wait_between_polls);
    w.put64(next_poll);
    call(std::move(w));
  }

  void speaker_play(const SoundEntry& entry) override {
    Writer w(Request::speaker_play);
    w.put64(entry.start);
    w.put64(entry.length);
    w.put64(std::llround(entry.frequency * kFrequencyUnitsPerHertz));
    if (!w.send(fd_)) closed_ = true;
  }

  void speaker_cut(Time at) override {
    Writer w(Request::speaker_cut);
    w.put64(at);
    if (!w.send(fd_)) closed_ = true;
  }

  bool closed() const override { return closed_; }

  // The display is the launching program's: it keeps what this one left.
  void restore_display() override { send_unsent_frame(); }

  void show_error(std::string_view line) override {
    send_unsent_frame();
    Writer w(Request::show_error);
    w.put_bytes(line);
    if (!w.send(fd_)) closed_ = true;
  }

  // Said in its turn among the pictures: a line about what is shown
  // follows the picture it is about.
  void announce(std::string_view text, Urgency urgency) override {
    send_unsent_frame();
    Writer w(Request::announce);
    w.put8(static_cast<std::uint8_t>(urgency));
    w.put_bytes(text);
    if (!w.send(fd_)) closed_ = true;
  }

  // Only the name goes: the launching program's host looks for it, in the
  // current directory and on the search path.
  void launch(std::string_view name, std::span<const Companion>) override {
    send_unsent_frame();
    Writer w(Request::launch);
    w.put_bytes(name);
    call(std::move(w));
  }

  int run(const std::function<int()>& program) override { return program(); }

  // As the launching program's host last told. Its trapped keys are not
  // told back: the launched programs trap none.
  bool speech_on() const override { return speech_on_; }

 private:
  static constexpr auto kKeysGrowOld = std::chrono::milliseconds(4);
  static constexpr auto kTimeGrowsOld = std::chrono::microseconds(500);

  bool stale(std::chrono::steady_clock::duration age) const {
    return std::chrono::steady_clock::now() - last_contact_ >= age;
  }

  void send_unsent_frame() { pictures_.show_unshown(); }

  void send_frame() {
    if (closed_) return;
    Writer w(Request::present);
    w.put32(static_cast<std::uint32_t>(width_));
    w.put32(static_cast<std::uint32_t>(height_));
    for (const std::uint8_t p : palette_) w.put8(p);
    w.put_bytes({reinterpret_cast<const char*>(pixels_.data()), pixels_.size()});
    if (!w.send(fd_)) closed_ = true;
  }

  // Sends a request and reads its reply, which starts with the closed flag.
  std::optional<Reader> call(Writer request) {
    if (closed_) return std::nullopt;
    std::optional<Reader> reply;
    if (request.send(fd_)) reply = Reader::receive_reply(fd_);
    if (!reply) {
      closed_ = true;  // the launching program has gone
      return std::nullopt;
    }
    last_contact_ = std::chrono::steady_clock::now();
    if (reply->get8()) closed_ = true;
    now_ = reply->get64();
    const std::uint8_t keys = reply->get8();
    for (std::uint8_t i = 0; i < keys; ++i) {
      const std::uint8_t character = reply->get8();
      keys_.push_back({character, reply->get8()});
    }
    speech_on_ = reply->get8() != 0;
    if (!reply->ok()) closed_ = true;
    return reply;
  }

  int fd_;
  bool closed_ = false;
  Time start_time_of_day_ = 0;
  Time now_ = 0;
  std::deque<KeyPress> keys_;
  bool speech_on_ = false;
  std::chrono::steady_clock::time_point last_contact_{};
  int width_ = 0;
  int height_ = 0;
  std::array<std::uint8_t, 16> palette_{};
  std::vector<std::uint8_t> pixels_;
  std::optional<std::chrono::nanoseconds> picture_interval_;
  PacedPictures pictures_{std::nullopt, [this] { send_frame(); }};
};
}  // namespace

std::unique_ptr<Host> make_client_host_from_environment(const Environment& environment) {
  if (!given(environment.kravit_host_socket)) return nullptr;
  const char* value = environment.kravit_host_socket->c_str();
  int fd = -1;
  const auto [end, error] = std::from_chars(value, value + std::strlen(value), fd);
  struct stat st {};
  if (error != std::errc{} || *end != '\0' || fd < 0 || fstat(fd, &st) != 0 ||
      !S_ISSOCK(st.st_mode))
    throw std::runtime_error(std::string(kSocketVariable) + " names no socket");
  // Programs this one starts find their host through their own socket.
  unsetenv(kSocketVariable);
  fcntl(fd, F_SETFD, FD_CLOEXEC);
  return std::make_unique<ClientHost>(fd);
}

}  // namespace console::host::remote
