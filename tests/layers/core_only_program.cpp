// A program on the console's core alone, over a host of its own: it links
// nothing but the core, so whatever the core needs shows in what this
// program needs. It runs a few operations so that they are linked in.
#include <cstdio>
#include <optional>

#include "console/console.h"
#include "console/host/host.h"
#include "console/program.h"

namespace {
using namespace console::host;

class SilentHost final : public Host {
 public:
  void present(const Frame&) override { ++pictures; }
  std::optional<std::chrono::nanoseconds> picture_interval() const override { return {}; }
  std::optional<KeyPress> take_key() override {
    if (key_taken_) return std::nullopt;
    key_taken_ = true;
    return KeyPress{'q', 16};
  }
  Time now() override { return clock_; }
  Time start_time_of_day() const override { return 0; }
  void wait(std::optional<Time> deadline) override { clock_ = deadline.value_or(clock_); }
  void speaker_play(const SoundEntry&) override {}
  void speaker_cut(Time) override {}
  bool closed() const override { return false; }
  void restore_display() override {}
  void show_error(std::string_view) override {}
  void launch(std::string_view, std::span<const Companion>) override {}
  int run(const std::function<int()>& program) override { return program(); }

  int pictures = 0;

 private:
  Time clock_ = 0;
  bool key_taken_ = false;
};
}  // namespace

int main() {
  SilentHost host;
  const int status = console::run_on_host(host, [] {
    console::set_screen_mode(9);
    console::print_text("core");
    console::flood_fill(1, 1, 2, 2);
    console::sound_tone(20000, 2);
    console::wait_for_key();
  });
  std::printf("status %d, %d pictures\n", status, host.pictures);
  return status == 0 && host.pictures > 0 ? 0 : 1;
}
