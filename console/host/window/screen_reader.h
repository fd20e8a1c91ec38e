// Whether a screen reader runs on the desktop, watched for as long as the
// window is open, so that the game speaks for a player who cannot see it
// without being asked to, whenever the reader was started.
//
// The desktop says it in two ways. GNOME's switch sets AT-SPI's
// ScreenReaderEnabled on the accessibility bus's launcher (the owner of
// org.a11y.Bus on the session bus). Orca started by hand sets only the
// launcher's IsEnabled, which any assistive tool sets and which stays set
// after Orca has ended; Orca itself owns no name on the bus. So a screen
// reader runs when ScreenReaderEnabled says so, or when IsEnabled does and
// a screen reader's process is on this session's bus.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>

#include "session_bus.h"

namespace console::host {

// The first look at the window's start: a launcher that works answers in
// a millisecond or two.
inline constexpr std::chrono::milliseconds kFirstLookWithin{400};

// Whether a process's command line (/proc/PID/cmdline: its words, each
// ended by NUL) is a screen reader's: orca (a Python program: its
// interpreter's first word may be the interpreter) or odilia.
bool is_screen_reader_command(std::string_view command_line);

struct DesktopSays {
  bool is_enabled = false;
  bool screen_reader_enabled = false;
  bool reader_on_the_bus = false;
};
bool screen_reader_runs(const DesktopSays& says);

// Watches on a thread of its own, over `bus` (a connection of its own,
// taken over), until it is destroyed, which ends it at once. `changed` is
// called on that thread, with the news, whenever `runs` changes.
class ScreenReaderWatch {
 public:
  using Clock = std::chrono::steady_clock;

  // The first look is given until `first_by`.
  ScreenReaderWatch(std::unique_ptr<BusConnection> bus, Clock::time_point first_by,
                    std::function<void(bool runs)> changed);
  ~ScreenReaderWatch();
  ScreenReaderWatch(const ScreenReaderWatch&) = delete;
  ScreenReaderWatch& operator=(const ScreenReaderWatch&) = delete;

  // Waits until the first look is done, or until `deadline`; then `runs`.
  bool first_look(Clock::time_point deadline);
  bool runs() const { return runs_.load(); }

 private:
  class Watcher;
  void watch(Clock::time_point first_by);
  void publish(bool runs);

  std::unique_ptr<BusConnection> bus_;
  const std::function<void(bool)> changed_;
  int stop_[2] = {-1, -1};  // a byte in the pipe ends the watch
  std::atomic<bool> runs_{false};
  std::atomic<bool> stopping_{false};
  std::mutex mutex_;
  std::condition_variable looked_at_;
  bool looked_ = false;
  std::thread thread_;
};

}  // namespace console::host
