// The window host's opening and closing: the video driver, the locale its
// titles need, the settings file, speech, the way of drawing the picture,
// the terminal's hangup; and the window remembered as it closes.
#include <SDL.h>
#include <langinfo.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "../kit/own_directory.h"
#include "presenter.h"
#include "quiet_libraries.h"
#include "renderer_probe.h"
#include "screen_reader.h"
#include "session_bus.h"
#include "user_folders.h"
#include "window_host_class.h"

namespace console::host::window {

namespace {

constexpr const char* kNoDisplay =
    "no display found (SDL could reach none through DISPLAY or WAYLAND_DISPLAY)";

[[noreturn]] void cannot_open(const std::string& why = SDL_GetError()) {
  throw std::runtime_error("cannot open a window: " + why);
}

// kravit-speech beside the program, as the companions are, or for tests
// KRAVIT_SPEECH_HELPER's. KRAVIT_SPEECHD_LIBRARY, for tests: the client
// library loaded in place of speech-dispatcher's, so that a machine that
// has it can show the game without it.
SpeechDispatcher::Options speech_options(const Environment& environment) {
  SpeechDispatcher::Options options;
  options.helper = given(environment.kravit_speech_helper)
                       ? *environment.kravit_speech_helper
                       : (own_directory() / "kravit-speech").string();
  if (given(environment.kravit_speechd_library))
    options.library = *environment.kravit_speechd_library;
  return options;
}

// A private connection to the session bus, when one answers in time.
// Asked before SDL_Init: SDL's own connection, made there, would wait for a
// stuck bus without limit, so it is kept off a bus that does not answer.
std::unique_ptr<BusConnection> answering_session_bus(const Environment& environment,
                                                     SteadyClock::time_point by) {
  const auto address = session_bus_address(c_string(environment.dbus_session_bus_address),
                                           c_string(environment.xdg_runtime_dir));
  auto bus = address ? BusConnection::open(*address, by) : nullptr;
  if (!bus) keep_libdbus_off_the_session_bus();
  return bus;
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
  struct sigaction term {
  }, hangup{};
  if (::sigaction(SIGTERM, nullptr, &term) != 0 || ::sigaction(SIGHUP, nullptr, &hangup) != 0)
    return false;
  const bool sdl_took_term =
      !(term.sa_flags & SA_SIGINFO) && term.sa_handler != SIG_DFL && term.sa_handler != SIG_IGN;
  if (!sdl_took_term || (hangup.sa_flags & SA_SIGINFO) || hangup.sa_handler != SIG_DFL)
    return false;
  struct sigaction action {};
  action.sa_handler = hang_up;
  sigemptyset(&action.sa_mask);
  return ::sigaction(SIGHUP, &action, nullptr) == 0;
}

void stop_closing_on_hangup() {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGHUP, &action, nullptr);
}

}  // namespace

WindowHost::WindowHost(std::string_view program_name, const Environment& environment,
                       std::optional<Scaling> scaling, std::optional<bool> speech)
    : name_(program_name),
      environment_(environment),
      asked_scaling_(scaling),
      asked_speech_(speech) {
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
  keep_pulseaudio_quiet(environment_);
  // A word game left in its menu should not keep the screen awake.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // With no display SDL falls back to drivers nobody can see or type into;
  // a game there would wait for keys for ever. Named in SDL_VIDEODRIVER
  // (as tests do) they are let through.
  const bool driver_asked = given(environment_.sdl_videodriver);
  if (!driver_asked) {
    std::vector<std::string_view> available;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i)
      if (const char* driver = SDL_GetVideoDriver(i)) available.emplace_back(driver);
    const std::string drivers = video_drivers_to_try(
        available, c_string(environment_.wayland_display), c_string(environment_.xdg_runtime_dir));
    if (drivers.empty()) cannot_open(kNoDisplay);
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
  }
  std::unique_ptr<BusConnection> bus =
      answering_session_bus(environment_, SteadyClock::now() + kSessionBusWithin);
  if (SDL_Init(SDL_INIT_VIDEO) != 0) cannot_open(driver_asked ? SDL_GetError() : kNoDisplay);
  hangup_closes_ = close_on_hangup();
  wake_event_ = SDL_RegisterEvents(1);
  if (wake_event_ == static_cast<Uint32>(-1)) cannot_open("SDL has no user event type left");

  config_path_ = window_config_path(c_string(environment_.xdg_config_home), home_);
  if (config_path_) remembered_ = read_window_config(*config_path_, home_, stderr);
  scaling_ = asked_scaling_.value_or(remembered_.scaling.value_or(Scaling::sharp));
  // A player who turned speech off keeps it off though a screen reader
  // runs; one who never chose hears the game while one does, watched for
  // only then. A choice on the command line is kept as Ctrl+F9's is: a
  // player who needs speech should not have to ask for it every time.
  if (asked_speech_) remembered_.speech = asked_speech_;
  if (!remembered_.speech && bus) {
    const auto first_by = SteadyClock::now() + kFirstLookWithin;
    screen_reader_ = std::make_unique<ScreenReaderWatch>(
        std::move(bus), first_by, [this](bool) { wake_main_thread(kScreenReaderNews); });
    speech_on_ = screen_reader_->first_look(first_by);
  } else {
    speech_on_ = remembered_.speech.value_or(false);
  }
  auto speaking = speech_options(environment_);
  speaking.failed = [this] { wake_main_thread(kSpeechFailed); };
  speech_ = std::make_unique<SpeechDispatcher>(std::move(speaking));
  speech_->set_on(speech_on_.load());  // connecting meanwhile, beside the window's making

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
  screenshots_ =
      std::make_unique<Screenshots>(home_, [this] { wake_main_thread(kScreenshotDone); });
  remember_at_close_ = true;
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
  const char* asked = c_string(environment_.kravit_presenter);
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
  // Kept first, so that nothing after can lose it.
  remember_window();
  // A screenshot being written is let finish while SDL can still take its
  // wake-up, as can speech that fails meanwhile; speech hands over its last
  // lines within its short bound.
  screenshots_.reset();
  screen_reader_.reset();  // it wakes the main thread through SDL too
  speech_.reset();
  // The console has waited for what it wants heard; the device still holds
  // its latency's worth, which close lets play out.
  audio_.close();
  picture_.reset();
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  renderer_ = nullptr;
  window_ = nullptr;
  if (std::exchange(hangup_closes_, false)) stop_closing_on_hangup();
  SDL_Quit();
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

}  // namespace console::host::window
