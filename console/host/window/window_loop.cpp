// The window host's main thread: the program's flow started on its own
// thread, then SDL's events until it ends; the window's own keys and what
// its title says of them; the pictures drawn as they come.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "../remote/error_text.h"
#include "window_host_class.h"

namespace console::host::window {

namespace {

// Heard when the player turns speech on, so that it is known to work, and
// as it goes off, so that the silence is known to be meant.
constexpr std::string_view kSpeechOn = "Речь включена";
constexpr std::string_view kSpeechOff = "Речь выключена";

}  // namespace

int WindowHost::run(const std::function<int()>& program) {
  int status = 0;
  std::exception_ptr failure;
  std::thread flow([&] {
    try {
      status = program();
    } catch (...) {
      failure = std::current_exception();
    }
    flow_ended_ = true;
    wake_main_thread(kFlowEnded);
  });
  event_loop();
  flow.join();
  // Requests the flow made just before it ended.
  SDL_Event event;
  while (SDL_PollEvent(&event)) handle(event);

  std::optional<std::string> error;
  {
    std::lock_guard lock(error_mutex_);
    error = error_line_;
  }
  // After the close the line is on standard error only: a box would hold
  // the exit until its OK.
  if (error && !closed_) {
    SDL_HideWindow(window_);
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, name_.c_str(),
                             remote::shown_safely(*error).c_str(), nullptr);
  }
  if (failure) std::rethrow_exception(failure);
  return status;
}

// Sleeps in SDL_WaitEvent until something happens. A new picture is drawn
// at once (the program thread already paces them); redraws the window asks
// for, which come in floods while it is resized, at most once a display
// frame.
void WindowHost::event_loop() {
  while (!flow_ended_) {
    SDL_Event event;
    int got = 0;
    if (!frame_waiting_) {
      // Until the next redraw is due, or the title's message has had its
      // moment, or else for as long as nothing happens.
      std::optional<Uint64> until;
      if (redraw_) until = next_redraw_ms_;
      if (const auto goes = passing_.until()) until = std::min(until.value_or(*goes), *goes);
      const Uint64 now = SDL_GetTicks64();
      if (!until) {
        got = SDL_WaitEvent(&event);
        if (!got) SDL_Delay(10);  // a broken event queue must not make this spin
      } else {
        got = *until > now ? SDL_WaitEventTimeout(&event, static_cast<int>(*until - now))
                           : SDL_PollEvent(&event);
      }
    }
    if (got) {
      handle(event);
      while (SDL_PollEvent(&event)) handle(event);
    }
    if (passing_.expire(SDL_GetTicks64())) update_title();
    if (frame_waiting_ || (redraw_ && SDL_GetTicks64() >= next_redraw_ms_)) render();
  }
}

void WindowHost::handle(const SDL_Event& event) {
  if (event.type == wake_event_) {
    switch (event.user.code) {
      case kFrameReady:
        frame_waiting_ = true;
        break;
      case kHideWindow:
        SDL_HideWindow(window_);
        break;
      case kScreenshotDone:
        take_screenshot_outcome();
        break;
      case kSpeechFailed:
        speech_failed();
        break;
      case kScreenReaderNews:
        follow_screen_reader();
        break;
      default:
        break;
    }
    return;
  }
  switch (event.type) {
    case SDL_QUIT:
      close_window();
      break;
    case SDL_WINDOWEVENT:
      handle_window_event(event.window);
      break;
    case SDL_KEYDOWN: {
      const SDL_Keysym& key = event.key.keysym;
      {
        std::lock_guard lock(key_mutex_);
        translator_.set_trapped(trapped_);
      }
      const auto action =
          translator_.key_down(key.scancode, key.sym, key.mod, event.key.repeat != 0, translated_);
      deliver_translated_keys();
      act(action);
      break;
    }
    case SDL_KEYUP:
      act(translator_.key_up(event.key.keysym.scancode));
      break;
    case SDL_TEXTINPUT:
      translator_.text_input(event.text.text, translated_);
      deliver_translated_keys();
      break;
    case SDL_RENDER_TARGETS_RESET:
      redraw_ = true;
      break;
    case SDL_RENDER_DEVICE_RESET:
      // Every texture is gone; make them again from the frame kept here.
      if (picture_) picture_->textures_lost();
      changed_ = true;
      redraw_ = true;
      break;
    default:
      break;
  }
}

void WindowHost::handle_window_event(const SDL_WindowEvent& event) {
  switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE:
      close_window();
      break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      if (!full_screen_ && !(SDL_GetWindowFlags(window_) &
                             (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MAXIMIZED | SDL_WINDOW_MINIMIZED)))
        windowed_size_ = {event.data1, event.data2};
      redraw_ = true;
      break;
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESTORED:
      redraw_ = true;
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      translator_.focus_lost();
      break;
    default:
      break;
  }
}

void WindowHost::act(KeyTranslator::Action action) {
  using Action = KeyTranslator::Action;
  switch (action) {
    case Action::kToggleFullScreen:
      set_full_screen(!full_screen_);
      break;
    case Action::kLayoutChanged:
      title_state_.layout_switched = true;
      passing_.layout_switched();
      update_title();
      break;
    case Action::kScreenshot:
      // The screen as it is shown; one at a time (a press while one is
      // written is dropped).
      screenshots_->take(shown_);
      break;
    case Action::kToggleMute:
      title_state_.muted = !title_state_.muted;
      audio_.set_muted(title_state_.muted);
      update_title();
      break;
    case Action::kCycleScaling:
      scaling_ = next_scaling(scaling_);
      remembered_.scaling = scaling_;
      redraw_ = true;
      show_for_a_moment(scaling_chosen(scaling_));
      break;
    case Action::kToggleSpeech:
      switch_speech();
      break;
    case Action::kSpeechRequest:  // handed to the program's console as a press
    case Action::kNone:
      break;
  }
}

// Ctrl+F9: the choice is the player's from now on, and remembered. On, a
// speech that failed tries again.
void WindowHost::switch_speech() {
  const bool on = !speech_on_.load();
  speech_on_ = on;
  remembered_.speech = on;
  speech_->set_on(on, kSpeechOff);
  if (on) speech_->say(kSpeechOn, Urgency::urgent);
  show_for_a_moment(speech_switched(on));
}

// Speech has turned itself off (its warning written): the title says so,
// and F2-F4 are the program's again. Unless the player has switched it
// since.
void WindowHost::speech_failed() {
  if (!speech_on_ || speech_->on()) return;
  speech_on_ = false;
  show_for_a_moment(speech_unavailable());
}

// A screen reader started or ended: speech follows it, for a player who
// has not chosen (whose choice the watch never changes).
void WindowHost::follow_screen_reader() {
  if (!screen_reader_ || remembered_.speech) return;
  const bool on = screen_reader_->runs();
  if (on == speech_on_.load()) return;
  speech_on_ = on;
  speech_->set_on(on, kSpeechOff);
  if (on) speech_->say(kSpeechOn, Urgency::urgent);
  show_for_a_moment(speech_switched(on));
}

void WindowHost::show_for_a_moment(PassingMessage message) {
  passing_.show(std::move(message), SDL_GetTicks64());
  update_title();
}

void WindowHost::take_screenshot_outcome() {
  const auto outcome = screenshots_ ? screenshots_->outcome() : std::nullopt;
  if (!outcome) return;
  if (!outcome->saved)
    std::fprintf(stderr, "kravit: screenshot not saved: %s\n", outcome->text.c_str());
  show_for_a_moment(outcome->saved ? screenshot_saved(outcome->text)
                                   : screenshot_failed(outcome->text));
}

void WindowHost::deliver_translated_keys() {
  if (translated_.empty()) return;
  if (passing_.typed(translated_, translator_.russian(), SDL_GetTicks64())) update_title();
  {
    std::lock_guard lock(key_mutex_);
    for (const KeyPress& key : translated_)
      if (keys_.size() < kKeyQueueCapacity) keys_.push_back(key);
  }
  translated_.clear();
  woken_.notify_all();
}

void WindowHost::close_window() {
  {
    // Under the lock, so that a `wait` about to sleep cannot miss it.
    std::lock_guard lock(key_mutex_);
    closed_ = true;
  }
  woken_.notify_all();
  SDL_HideWindow(window_);
}

void WindowHost::set_full_screen(bool full) {
  if (SDL_SetWindowFullscreen(window_, full ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) return;
  full_screen_ = full;
  SDL_ShowCursor(full ? SDL_DISABLE : SDL_ENABLE);
  redraw_ = true;
}

void WindowHost::update_title() {
  title_state_.russian = translator_.russian();
  SDL_SetWindowTitle(window_,
                     window_title(name_, title_state_, passing_.message(), utf8_titles_).c_str());
}

bool WindowHost::take_latest_frame() {
  std::lock_guard lock(frame_mutex_);
  frame_wake_posted_ = false;
  if (!latest_is_new_) return false;
  std::swap(shown_, latest_);
  latest_is_new_ = false;
  return true;
}

void WindowHost::render() {
  const bool new_picture = take_latest_frame();
  if (new_picture) changed_ = true;
  frame_waiting_ = false;
  redraw_ = false;
  next_redraw_ms_ =
      SDL_GetTicks64() +
      static_cast<Uint64>(
          std::chrono::duration_cast<std::chrono::milliseconds>(frame_interval_).count());
  const bool drawn = picture_->draw(shown_, changed_, scaling_);
  if (drawn) changed_ = false;
  if (!drawn || !new_picture) return;
  if (picture_shown_) picture_shown_(std::chrono::system_clock::now(), shown_.pixels);
}

}  // namespace console::host::window
