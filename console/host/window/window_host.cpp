// The window host. SDL's events and all its video calls stay on the
// process's main thread; the program's flow runs on a thread of its own and
// meets the main thread only in three small, locked hand-overs: the latest
// frame, the key queue, and the close flag. The speaker's entries go from
// the program thread to the audio callback's thread through a lock-free
// ring, the spoken lines to speech-dispatcher's worker through its queue.
#include "window_host.h"

#include <SDL.h>
#include <langinfo.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <clocale>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "../ega_colours.h"
#include "../kit/picture_pacing.h"
#include "../remote/error_text.h"
#include "../remote/launch_server.h"
#include "../sound_log.h"
#include "../window_title.h"
#include "audio_device.h"
#include "../kit/clock.h"
#include "../kit/time_of_day.h"
#include "../keys/key_translation.h"
#include "presenter.h"
#include "quiet_libraries.h"
#include "renderer_probe.h"
#include "../kit/scaling.h"
#include "screen_reader.h"
#include "screenshot.h"
#include "speech_dispatcher.h"
#include "user_folders.h"
#include "window_config_file.h"
#include "window_picture.h"

namespace console::host {

namespace {

using SteadyClock = std::chrono::steady_clock;

// Far more than anyone types ahead of a program; a flood beyond it is
// dropped so that memory stays bounded.
constexpr std::size_t kKeyQueueCapacity = 4096;
constexpr Extent kLargestDefaultWindow{1280, 960};
constexpr Extent kSmallestWindow{320, 240};
constexpr int kFallbackRefreshRate = 60;

// Why the main thread was woken: by the program thread, or by the
// screenshot's when it has saved one.
enum Wake : Sint32 { kFrameReady, kHideWindow, kFlowEnded, kScreenshotDone };

constexpr const char* kNoDisplay =
    "no display found (SDL could reach none through DISPLAY or WAYLAND_DISPLAY)";

[[noreturn]] void cannot_open(const std::string& why = SDL_GetError()) {
  throw std::runtime_error("cannot open a window: " + why);
}

// Heard when the player turns speech on, so that it is known to work.
constexpr std::string_view kSpeechOn = "Речь включена";

// KRAVIT_SPEECHD_LIBRARY, for tests: the client library loaded in place of
// speech-dispatcher's, so that a machine that has it can show the game
// without it.
SpeechDispatcher::Options speech_options() {
  SpeechDispatcher::Options options;
  if (const char* library = std::getenv("KRAVIT_SPEECHD_LIBRARY"); library && *library)
    options.library = library;
  return options;
}

bool screen_reader_running() {
  const auto bus =
      session_bus_address(std::getenv("DBUS_SESSION_BUS_ADDRESS"), std::getenv("XDG_RUNTIME_DIR"));
  return bus && screen_reader_enabled(*bus, kScreenReaderQueryWithin);
}

// Xlib converts window titles through the C library's character-type
// locale, and in the "C" locale the Cyrillic of the layout's name is lost.
// Byte classification is alike in "C" and "C.UTF-8", so the program sees
// no difference. Returns whether titles can carry UTF-8 now.
bool let_titles_carry_utf8() {
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  if (current && std::string_view(current) == "C") std::setlocale(LC_CTYPE, "C.UTF-8");
  return std::string_view(nl_langinfo(CODESET)) == "UTF-8";
}

// SDL turns SIGINT and SIGTERM into SDL_QUIT, the window's close; a
// closed terminal's SIGHUP should close it alike (the window remembered,
// the programs ending as on a close). SDL's handler takes only those two,
// so the hangup is passed on as the SIGTERM it takes (raise is safe in a
// handler). A run started under nohup keeps ignoring it, and where SDL
// took no SIGTERM (asked not to) the hangup is left as it was.
void hang_up(int) { ::raise(SIGTERM); }

bool close_on_hangup() {
  struct sigaction term{}, hangup{};
  if (::sigaction(SIGTERM, nullptr, &term) != 0 || ::sigaction(SIGHUP, nullptr, &hangup) != 0)
    return false;
  const bool sdl_took_term = !(term.sa_flags & SA_SIGINFO) && term.sa_handler != SIG_DFL &&
                             term.sa_handler != SIG_IGN;
  if (!sdl_took_term || (hangup.sa_flags & SA_SIGINFO) || hangup.sa_handler != SIG_DFL)
    return false;
  struct sigaction action{};
  action.sa_handler = hang_up;
  sigemptyset(&action.sa_mask);
  return ::sigaction(SIGHUP, &action, nullptr) == 0;
}

void stop_closing_on_hangup() {
  struct sigaction action{};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGHUP, &action, nullptr);
}

// KRAVIT_FRAME_LOG names a file to which a line "SECONDS FRAME_NUMBER" is
// appended whenever a new picture of the program has been presented (not
// for redraws of the same one), in CLOCK_REALTIME seconds, so that a script
// can set it against the moments it started the program or pressed a key.
// Frame 0 is the moment the host's clock started, the zero of the times in
// KRAVIT_SOUND_LOG.
void log_frame(std::FILE* log, std::chrono::system_clock::time_point at, long number) {
  const long long us =
      std::chrono::duration_cast<std::chrono::microseconds>(at.time_since_epoch()).count();
  std::fprintf(log, "%lld.%06lld %ld\n", us / 1000000, us % 1000000, number);
  std::fflush(log);
}

// KRAVIT_FRAME_COLOURS names a file to which a line "FRAME_NUMBER" and the
// number of pixels of each of the 16 colours is appended for every new
// picture presented, so that a test can tell a whole picture from one
// drawn halfway (a tile or a box missing) without the pictures themselves.
void log_colours(std::FILE* log, long number, const FrameCopy& frame) {
  std::array<long, 16> counts{};
  for (const std::uint8_t index : frame.pixels) ++counts[index & 0x0F];
  std::fprintf(log, "%ld", number);
  for (const long count : counts) std::fprintf(log, " %ld", count);
  std::fprintf(log, "\n");
  std::fflush(log);
}

class WindowHost final : public Host {
 public:
  WindowHost(std::string_view program_name, std::optional<Scaling> scaling,
             std::optional<bool> speech);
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
  int run(const std::function<int()>& program) override;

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
  const SteadyClock::time_point start_ = SteadyClock::now();
  const Time start_time_of_day_ = local_time_of_day();

  // Set before the program thread starts, read by both.
  std::chrono::nanoseconds frame_interval_{std::chrono::nanoseconds(std::chrono::seconds(1)) /
                                           kFallbackRefreshRate};

  // The program thread's (and, once it has ended, the main thread's).
  SoundLog sound_log_ = SoundLog::from_environment();
  AudioDevice audio_{start_};
  FrameCopy drawn_;  // the program's latest picture, not yet handed over
  PacedPictures pictures_{std::nullopt, [this] { hand_over(); }};

  // Made before the program thread starts and gone after it has ended;
  // the program thread hands it lines, the main thread turns it on and off.
  std::unique_ptr<SpeechDispatcher> speech_;

  // Main thread only.
  const std::optional<Scaling> asked_scaling_;  // the command line's, for this run only
  Scaling scaling_ = Scaling::sharp;
  const std::optional<bool> asked_speech_;  // the command line's, remembered as F9's is
  bool speech_on_ = false;
  const std::filesystem::path home_ = home_folder();
  std::optional<std::filesystem::path> config_path_;
  WindowConfig remembered_;          // what the file said, and what the player chose since
  bool remember_at_close_ = false;   // the window opened, so there is something to keep
  Extent windowed_size_;             // its size when last neither full screen nor maximised
  bool full_screen_ = false;
  TitleState title_state_;
  PassingTitle passing_;
  std::unique_ptr<Screenshots> screenshots_;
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
  std::FILE* frame_log_ = nullptr;
  std::FILE* colour_log_ = nullptr;
  long frames_shown_ = 0;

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
  std::atomic<bool> closed_{false};

  std::atomic<bool> flow_ended_{false};
  std::mutex error_mutex_;
  std::optional<std::string> error_line_;
};

WindowHost::WindowHost(std::string_view program_name, std::optional<Scaling> scaling,
                       std::optional<bool> speech)
    : name_(program_name), asked_scaling_(scaling), asked_speech_(speech) {
  try {
    open();
  } catch (...) {
    release();
    throw;
  }
}

void WindowHost::open() {
  utf8_titles_ = let_titles_carry_utf8();
  keep_alsa_quiet();
  keep_pulseaudio_quiet();
  // A word game left in its menu should not keep the screen awake.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // With no display SDL falls back to drivers nobody can see or type into;
  // a game there would wait for keys for ever. Named in SDL_VIDEODRIVER
  // (as tests do) they are let through.
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  const bool driver_asked = asked && *asked;
  if (!driver_asked) {
    std::vector<std::string_view> available;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i)
      if (const char* driver = SDL_GetVideoDriver(i)) available.emplace_back(driver);
    const std::string drivers = video_drivers_to_try(available, std::getenv("WAYLAND_DISPLAY"),
                                                     std::getenv("XDG_RUNTIME_DIR"));
    if (drivers.empty()) cannot_open(kNoDisplay);
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
  }
  if (SDL_Init(SDL_INIT_VIDEO) != 0) cannot_open(driver_asked ? SDL_GetError() : kNoDisplay);
  hangup_closes_ = close_on_hangup();
  wake_event_ = SDL_RegisterEvents(1);
  if (wake_event_ == static_cast<Uint32>(-1)) cannot_open("SDL has no user event type left");

  config_path_ = window_config_path(std::getenv("XDG_CONFIG_HOME"), home_);
  if (config_path_) remembered_ = read_window_config(*config_path_, home_, stderr);
  scaling_ = asked_scaling_.value_or(remembered_.scaling.value_or(Scaling::sharp));
  // A player who turned speech off keeps it off though a screen reader
  // runs; one who never chose hears the game where one does. Asked only
  // then, as the question may cost its time limit. A choice on the command
  // line is kept as F9's is: a player who needs speech should not have to
  // ask for it every time.
  if (asked_speech_) remembered_.speech = asked_speech_;
  speech_on_ = remembered_.speech ? *remembered_.speech : screen_reader_running();
  speech_ = std::make_unique<SpeechDispatcher>(speech_options());
  speech_->set_on(speech_on_);  // connecting meanwhile, beside the window's making

  windowed_size_ = first_window_size();
  create_window(windowed_size_);
  choose_presenter();
  SDL_DisplayMode mode;
  if (SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.refresh_rate > 0)
    frame_interval_ = std::chrono::nanoseconds(std::chrono::seconds(1)) / mode.refresh_rate;
  pictures_.set_interval(frame_interval_);

  update_title();
  if (remembered_.fullscreen.value_or(false)) set_full_screen(true);
  render();  // black, so the window never shows what was on the screen before
  SDL_ShowWindow(window_);
  SDL_StartTextInput();
  audio_.open(name_);
  screenshots_ = std::make_unique<Screenshots>([this] { wake_main_thread(kScreenshotDone); });
  remember_at_close_ = true;
  // Last, so that a window that cannot open leaves nothing in the log.
  if (const char* path = std::getenv("KRAVIT_FRAME_LOG"); path && *path) {
    frame_log_ = std::fopen(path, "a");
    if (!frame_log_) throw std::runtime_error(std::string("cannot write the frame log ") + path);
    const auto since_start = SteadyClock::now() - start_;
    log_frame(frame_log_,
              std::chrono::system_clock::now() -
                  std::chrono::duration_cast<std::chrono::system_clock::duration>(since_start),
              0);
  }
  if (const char* path = std::getenv("KRAVIT_FRAME_COLOURS"); path && *path) {
    colour_log_ = std::fopen(path, "a");
    if (!colour_log_)
      throw std::runtime_error(std::string("cannot write the frame colour log ") + path);
  }
}

// The size the player left it at, as far as this display holds it; else
// the largest 4:3 window within nine tenths of the display, up to 1280 x 960.
Extent WindowHost::first_window_size() const {
  SDL_Rect usable{};
  const bool known = SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0;
  if (remembered_.width && remembered_.height) {
    Extent size{*remembered_.width, *remembered_.height};
    if (known) size = {std::min(size.width, usable.w), std::min(size.height, usable.h)};
    return {std::max(size.width, kSmallestWindow.width),
            std::max(size.height, kSmallestWindow.height)};
  }
  Extent size = kLargestDefaultWindow;
  if (known) {
    const Placement fit = fit_four_by_three({usable.w * 9 / 10, usable.h * 9 / 10});
    size.width = std::clamp(fit.width, kSmallestWindow.width, size.width);
    size.height = std::clamp(fit.height, kSmallestWindow.height, size.height);
  }
  return size;
}

void WindowHost::create_window(Extent size) {
  window_ = SDL_CreateWindow(name_.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             size.width, size.height,
                             SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
  if (!window_) cannot_open();
  SDL_SetWindowMinimumSize(window_, kSmallestWindow.width, kSmallestWindow.height);
}

// The GPU through SDL's renderer, unless that renderer rasterises on the
// CPU itself (or KRAVIT_PRESENTER says cpu): then one pass on the CPU into
// the window's surface costs a fraction of its two GL passes. The renderer
// is asked of a copy of the program, so that a window drawn on the CPU
// never loads OpenGL; only when the copy cannot tell is it asked here.
void WindowHost::choose_presenter() {
  const char* asked = std::getenv("KRAVIT_PRESENTER");
  const auto choice = presenter_asked(asked);
  if (!choice)
    cannot_open(std::string("KRAVIT_PRESENTER is \"") + asked + "\"; it must be cpu or gpu");
  bool cpu = *choice == PresenterChoice::cpu;
  if (*choice == PresenterChoice::by_renderer) {
    const char* driver = SDL_GetCurrentVideoDriver();
    std::optional<RendererNames> names = probe_renderer(driver ? driver : "");
    if (!names) {
      open_renderer();
      names = names_of(renderer_);
    }
    cpu = is_software_rasteriser(names->sdl, names->gl);
  }
  if (!cpu) {
    if (!renderer_) open_renderer();
    picture_ = make_gpu_picture(renderer_);
    return;
  }
  if (renderer_) {
    // A window that has had a renderer keeps its GL; the surface wants a
    // plain one.
    int width = 0, height = 0;
    SDL_GetWindowSize(window_, &width, &height);
    SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
    SDL_DestroyWindow(window_);
    window_ = nullptr;
    create_window({width, height});
  }
  picture_ = make_cpu_picture(window_);
  if (picture_) return;
  renderer_ = SDL_CreateRenderer(window_, -1, 0);  // no surface: the GPU path after all
  if (!renderer_) cannot_open();
  picture_ = make_gpu_picture(renderer_);
}

void WindowHost::open_renderer() {
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_PRESENTVSYNC);
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (!renderer_) cannot_open();
}

void WindowHost::release() {
  // A screenshot being written is let finish while SDL can still take its
  // wake-up.
  screenshots_.reset();
  speech_.reset();
  remember_window();
  // The console has waited for what it wants heard; the device still holds
  // its latency's worth, which close lets play out.
  audio_.close();
  sound_log_.finish();
  picture_.reset();
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  if (frame_log_) std::fclose(frame_log_);
  if (colour_log_) std::fclose(colour_log_);
  frame_log_ = colour_log_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
  if (std::exchange(hangup_closes_, false)) stop_closing_on_hangup();
  SDL_Quit();
}

void WindowHost::wake_main_thread(Wake why) {
  SDL_Event event{};
  event.type = wake_event_;
  event.user.code = why;
  SDL_PushEvent(&event);  // thread-safe; ends the main thread's SDL_WaitEvent
}

// --- the program thread's side ---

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
  sound_log_.played_until(now());
}

void WindowHost::speaker_play(const SoundEntry& entry) {
  sound_log_.played_until(now());
  sound_log_.play(entry);
  audio_.play(entry);
}

void WindowHost::speaker_cut(Time at) {
  sound_log_.cut(at);
  audio_.cut(at);
}

void WindowHost::restore_display() {
  pictures_.show_unshown();
  wake_main_thread(kHideWindow);
}

void WindowHost::launch(std::string_view name, std::span<const Companion> companions) {
  pictures_.show_unshown();  // the launched program draws on from this picture
  remote::launch_and_serve(*this, name, companions);
}

void WindowHost::announce(std::string_view text, Urgency urgency) {
  if (speech_) speech_->say(text, urgency);
}

void WindowHost::show_error(std::string_view line) {
  std::lock_guard lock(error_mutex_);
  error_line_ = std::string(line);
}

// --- the main thread's side ---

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

// F9: the choice is the player's from now on, and remembered.
void WindowHost::switch_speech() {
  speech_on_ = !speech_on_;
  remembered_.speech = speech_on_;
  speech_->set_on(speech_on_);
  if (speech_on_) speech_->say(kSpeechOn, Urgency::urgent);
  show_for_a_moment(speech_switched(speech_on_));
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

// Written whenever a window that opened closes, so that the next start
// finds it as it was left; the command line's scaling was for this run.
void WindowHost::remember_window() {
  if (!remember_at_close_ || !config_path_) return;
  remember_at_close_ = false;
  WindowConfig kept;
  kept.width = windowed_size_.width;
  kept.height = windowed_size_.height;
  kept.fullscreen = full_screen_;
  kept.scaling = remembered_.scaling.value_or(Scaling::sharp);
  kept.speech = remembered_.speech;  // only a choice the player made
  write_window_config(*config_path_, kept, home_, stderr);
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
  SDL_SetWindowTitle(window_, window_title(name_, title_state_, passing_.message(), utf8_titles_).c_str());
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
  ++frames_shown_;
  if (frame_log_) log_frame(frame_log_, std::chrono::system_clock::now(), frames_shown_);
  if (colour_log_) log_colours(colour_log_, frames_shown_, shown_);
}

}  // namespace

std::unique_ptr<Host> make_window_host(std::string_view program_name,
                                       std::optional<Scaling> scaling, std::optional<bool> speech) {
  return std::make_unique<WindowHost>(program_name, scaling, speech);
}

}  // namespace console::host
