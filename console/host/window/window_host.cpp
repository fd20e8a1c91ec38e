// The window host's side that the program thread calls: it hands the
// main thread its pictures and takes the keys the main thread has queued.
#include "window_host.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <utility>

#include "../kit/clock.h"
#include "../remote/launch_server.h"
#include "window_host_class.h"

namespace console::host {

namespace window {

void WindowHost::wake_main_thread(Wake why) {
  SDL_Event event{};
  event.type = wake_event_;
  event.user.code = why;
  SDL_PushEvent(&event);  // thread-safe; ends the main thread's SDL_WaitEvent
}

void WindowHost::present(const Frame& frame) {
  drawn_.width = frame.width;
  drawn_.height = frame.height;
  drawn_.pixels.assign(frame.pixels.begin(), frame.pixels.end());
  drawn_.palette = frame.palette;
  pictures_.drawn();
}

void WindowHost::hand_over() {
  bool post = false;
  {
    std::lock_guard lock(frame_mutex_);
    // `drawn_` is written whole by the next present; what it holds after
    // the swap does not matter.
    std::swap(latest_, drawn_);
    latest_is_new_ = true;
    post = !std::exchange(frame_wake_posted_, true);
  }
  if (post) wake_main_thread(kFrameReady);
}

std::optional<KeyPress> WindowHost::take_key() {
  std::lock_guard lock(key_mutex_);
  if (keys_.empty()) return std::nullopt;
  const KeyPress key = keys_.front();
  keys_.pop_front();
  return key;
}

void WindowHost::keys_trapped(std::span<const std::uint8_t> scan_codes) {
  std::lock_guard lock(key_mutex_);
  trapped_.assign(scan_codes.begin(), scan_codes.end());
}

Time WindowHost::now() {
  const auto elapsed =
      std::chrono::duration_cast<std::chrono::nanoseconds>(SteadyClock::now() - start_);
  return units_from_nanoseconds(elapsed.count());
}

void WindowHost::wait(std::optional<Time> deadline) {
  pictures_.show_unshown();
  {
    std::unique_lock lock(key_mutex_);
    const auto ready = [this] { return closed_.load() || !keys_.empty(); };
    if (deadline) {
      const auto until = start_ + std::chrono::nanoseconds(nanoseconds_from_units(*deadline));
      woken_.wait_until(lock, until, ready);
    } else {
      woken_.wait(lock, ready);
    }
  }
}

void WindowHost::speaker_play(const SoundEntry& entry) { audio_.play(entry); }

void WindowHost::speaker_cut(Time at) { audio_.cut(at); }

void WindowHost::restore_display() {
  pictures_.show_unshown();
  wake_main_thread(kHideWindow);
}

void WindowHost::launch(std::string_view name, std::span<const Companion> companions) {
  pictures_.show_unshown();  // the launched program draws on from this picture
  remote::launch_and_serve(*shared_as_, name, companions, environment_.path);
}

void WindowHost::announce(std::string_view text, Urgency urgency) {
  if (speech_) speech_->say(text, urgency);
}

void WindowHost::echo(Echo what, std::string_view text) {
  if (speech_) speech_->echo(what, text);
}

void WindowHost::show_error(std::string_view line) {
  std::lock_guard lock(error_mutex_);
  error_line_ = std::string(line);
}

}  // namespace window

std::unique_ptr<Host> make_window_host(std::string_view program_name,
                                       const Environment& environment,
                                       std::optional<Scaling> scaling, std::optional<bool> speech) {
  return std::make_unique<window::WindowHost>(program_name, environment, scaling, speech);
}

}  // namespace console::host
