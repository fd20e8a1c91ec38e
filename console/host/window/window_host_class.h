// The window host's one class, shared by the files that hold its parts:
// window_host.cpp the side the program thread calls, window_setup.cpp the
// opening and closing of the window (video driver, locale, settings,
// speech, presenter), window_loop.cpp the main thread's event loop and the
// window's own keys.
//
// SDL's events and all its video calls stay on the process's main thread;
// the program's flow runs on a thread of its own and meets the main thread
// only in three small, locked hand-overs: the latest frame, the key queue,
// and the close flag. The speaker's entries go from the program thread to
// the audio callback's thread through a lock-free ring, the spoken lines to
// the speech worker through its queue (and on to kravit-speech, the
// program that talks to speech-dispatcher). The screen reader's watch
// only wakes the main thread, which then asks it what it found.
#pragma once

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "../host.h"
#include "../keys/key_translation.h"
#include "../kit/environment.h"
#include "../kit/picture_pacing.h"
#include "../kit/scaling.h"
#include "../kit/scaling_mode.h"
#include "../kit/time_of_day.h"
#include "../kit/window_title.h"
#include "audio_device.h"
#include "screen_reader.h"
#include "screenshot.h"
#include "speech_dispatcher.h"
#include "window_config_file.h"
#include "window_picture.h"

namespace console::host::window {

using SteadyClock = std::chrono::steady_clock;

// Far more than anyone types ahead of a program; a flood beyond it is
// dropped so that memory stays bounded.
constexpr std::size_t kKeyQueueCapacity = 4096;

constexpr Extent kLargestDefaultWindow{1280, 960};

constexpr Extent kSmallestWindow{320, 240};

constexpr int kFallbackRefreshRate = 60;

// Why the main thread was woken: by the program thread, by the
// screenshot's when it has saved one, by speech's when it has failed, or
// by the screen reader's watch.
enum Wake : Sint32 {
  kFrameReady,
  kHideWindow,
  kFlowEnded,
  kScreenshotDone,
  kSpeechFailed,
  kScreenReaderNews
};

class WindowHost final : public Host {
 public:
  WindowHost(std::string_view program_name, const Environment& environment,
             std::optional<Scaling> scaling, std::optional<bool> speech);
  ~WindowHost() override { release(); }
  WindowHost(const WindowHost&) = delete;
  WindowHost& operator=(const WindowHost&) = delete;

  void present(const Frame& frame) override;
  std::optional<std::chrono::nanoseconds> picture_interval() const override {
    return frame_interval_;
  }
  std::optional<KeyPress> take_key() override;
  Time now() override;
  Time start_time_of_day() const override { return start_time_of_day_; }
  void wait(std::optional<Time> deadline) override;
  void speaker_play(const SoundEntry& entry) override;
  void speaker_cut(Time at) override;
  bool closed() const override { return closed_.load(); }
  void restore_display() override;
  void show_error(std::string_view line) override;
  void launch(std::string_view name, std::span<const Companion> companions) override;
  void announce(std::string_view text, Urgency urgency) override;
  void echo(Echo what, std::string_view text) override;
  bool speech_on() const override { return speech_on_.load(); }
  void keys_trapped(std::span<const std::uint8_t> scan_codes) override;
  int run(const std::function<int()>& program) override;
  void serve_launched_through(Host& outer) override { shared_as_ = &outer; }
  void on_picture_shown(PictureShown listener) override { picture_shown_ = std::move(listener); }

 private:
  // Main thread.
  void open();
  void release();
  void event_loop();
  void handle(const SDL_Event& event);
  void handle_window_event(const SDL_WindowEvent& event);
  void act(KeyTranslator::Action action);
  void deliver_translated_keys();
  void close_window();
  void set_full_screen(bool full);
  void show_for_a_moment(PassingMessage message);
  void take_screenshot_outcome();
  void switch_speech();
  void speech_failed();
  void follow_screen_reader();
  void update_title();
  void remember_window();
  Extent first_window_size() const;
  void create_window(Extent size);
  void choose_presenter();
  void open_renderer();
  bool take_latest_frame();
  void render();

  // Program thread.
  void hand_over();

  // Either thread.
  void wake_main_thread(Wake why);

  const std::string name_;
  const Environment environment_;  // as the program started
  const SteadyClock::time_point start_ = SteadyClock::now();
  const Time start_time_of_day_ = local_time_of_day();
  Host* shared_as_ = this;  // what launched programs are served through

  // Set before the program thread starts, read by both.
  std::chrono::nanoseconds frame_interval_{std::chrono::nanoseconds(std::chrono::seconds(1)) /
                                           kFallbackRefreshRate};

  // The program thread's (and, once it has ended, the main thread's).
  AudioDevice audio_{start_};
  FrameCopy drawn_;  // the program's latest picture, not yet handed over
  PacedPictures pictures_{std::nullopt, [this] { hand_over(); }};

  // Made before the program thread starts and gone after it has ended;
  // the program thread hands it lines, the main thread turns it on and off.
  std::unique_ptr<SpeechDispatcher> speech_;

  // Main thread only.
  const std::optional<Scaling> asked_scaling_;  // the command line's, for this run only
  Scaling scaling_ = Scaling::sharp;
  const std::optional<bool> asked_speech_;  // the command line's, remembered as Ctrl+F9's is
  // Switched on the main thread; the program thread's console asks it.
  std::atomic<bool> speech_on_{false};
  const std::filesystem::path home_ = home_folder(environment_.home);
  std::optional<std::filesystem::path> config_path_;
  WindowConfig remembered_;         // what the file said, and what the player chose since
  bool remember_at_close_ = false;  // the window opened, so there is something to keep
  Extent windowed_size_;            // its size when last neither full screen nor maximised
  bool full_screen_ = false;
  TitleState title_state_;
  PassingTitle passing_;
  std::unique_ptr<Screenshots> screenshots_;
  std::unique_ptr<ScreenReaderWatch> screen_reader_;  // none once the player has chosen
  bool utf8_titles_ = false;
  bool hangup_closes_ = false;  // SIGHUP closes the window as SIGTERM does
  Uint32 wake_event_ = 0;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;  // none when the CPU draws the picture
  std::unique_ptr<WindowPicture> picture_;
  Uint64 next_redraw_ms_ = 0;
  bool frame_waiting_ = false;  // a frame was presented and not yet shown
  bool redraw_ = true;          // the window needs drawing again anyway
  bool changed_ = false;        // `shown_` is not the picture drawn last
  FrameCopy shown_;
  KeyTranslator translator_;
  std::vector<KeyPress> translated_;
  PictureShown picture_shown_;  // set before the program thread starts

  // The frame hand-over: `latest_` is swapped in whole by the program thread
  // and out whole by the main thread, so neither sees the other's half-done
  // work.
  std::mutex frame_mutex_;
  FrameCopy latest_;
  bool latest_is_new_ = false;
  bool frame_wake_posted_ = false;  // one wake per frame taken, however many presents

  // Keys and closing; `wait` sleeps on `woken_`.
  std::mutex key_mutex_;
  std::condition_variable woken_;
  std::deque<KeyPress> keys_;
  std::vector<std::uint8_t> trapped_;  // the program's trapped keys, as it told them
  std::atomic<bool> closed_{false};

  std::atomic<bool> flow_ended_{false};
  std::mutex error_mutex_;
  std::optional<std::string> error_line_;
};

}  // namespace console::host::window
