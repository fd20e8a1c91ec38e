#include "client_host.h"

#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "protocol.h"

namespace console::host::remote {

namespace {
class ClientHost : public Host {
 public:
  explicit ClientHost(int fd) : fd_(fd) {
    auto reply = call(Writer(Request::hello));
    start_time_of_day_ = reply ? reply->get64() : 0;
  }
  ~ClientHost() override { ::close(fd_); }

  void present(const Frame& frame) override {
    Writer w(Request::present);
    w.put32(static_cast<std::uint32_t>(frame.width));
    w.put32(static_cast<std::uint32_t>(frame.height));
    for (const std::uint8_t p : frame.palette) w.put8(p);
    w.put_bytes({reinterpret_cast<const char*>(frame.pixels.data()), frame.pixels.size()});
    if (!w.send(fd_)) closed_ = true;
  }

  std::optional<KeyPress> take_key() override {
    auto reply = call(Writer(Request::take_key));
    if (!reply || !reply->get8()) return std::nullopt;
    const std::uint8_t character = reply->get8();
    return KeyPress{character, reply->get8()};
  }

  Time now() override {
    auto reply = call(Writer(Request::now));
    if (reply) last_now_ = reply->get64();
    return last_now_;
  }
  Time start_time_of_day() const override { return start_time_of_day_; }

  void wait(std::optional<Time> deadline) override {
    Writer w(Request::wait);
    w.put8(deadline.has_value());
    w.put64(deadline.value_or(0));
    call(std::move(w));
  }

  void speaker_play(const SoundEntry& entry) override {
    Writer w(Request::speaker_play);
    w.put64(entry.start);
    w.put64(entry.length);
    w.put64(std::llround(entry.frequency * 1e6));  // micro-hertz: exact enough, no floats on the wire
    if (!w.send(fd_)) closed_ = true;
  }

  void speaker_cut(Time at) override {
    Writer w(Request::speaker_cut);
    w.put64(at);
    if (!w.send(fd_)) closed_ = true;
  }

  bool closed() const override { return closed_; }

  // The display is the launching program's: it keeps what this one left.
  void restore_display() override {}

  void show_error(std::string_view line) override {
    Writer w(Request::show_error);
    w.put_bytes(line);
    if (!w.send(fd_)) closed_ = true;
  }

  void launch(std::string_view name) override {
    Writer w(Request::launch);
    w.put_bytes(name);
    call(std::move(w));
  }

  int run(const std::function<int()>& program) override { return program(); }

 private:
  // Sends a request and reads its reply, which starts with the closed flag.
  std::optional<Reader> call(Writer request) {
    if (closed_) return std::nullopt;
    std::optional<Reader> reply;
    if (request.send(fd_)) reply = Reader::receive_reply(fd_);
    if (!reply) {
      closed_ = true;  // the launching program has gone
      return std::nullopt;
    }
    if (reply->get8()) closed_ = true;
    return reply;
  }

  int fd_;
  bool closed_ = false;
  Time start_time_of_day_ = 0;
  Time last_now_ = 0;
};
}  // namespace

std::unique_ptr<Host> make_client_host_from_environment() {
  const char* value = std::getenv(kSocketVariable);
  if (!value || !*value) return nullptr;
  int fd = -1;
  const auto [end, error] = std::from_chars(value, value + std::strlen(value), fd);
  struct stat st {};
  if (error != std::errc{} || *end != '\0' || fd < 0 || fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode))
    throw std::runtime_error(std::string(kSocketVariable) + " names no socket");
  // Programs this one starts find their host through their own socket.
  unsetenv(kSocketVariable);
  return std::make_unique<ClientHost>(fd);
}

}  // namespace console::host::remote
