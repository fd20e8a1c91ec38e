#include "console/host/window/window_host.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "console/host/ega_colours.h"
#include "console/host/keys/key_translation.h"
#include "console/host/kit/recording_host.h"
#include "console/host/kit/window_config.h"
#include "console/host/window/audio_device.h"
#include "scoped_environment.h"
#include "support/headless_runner.h"
#include "support/test_files.h"

namespace console::host {
namespace {

using kravit_test::ScopedEnvironment;

// Asked for X11 it fails in SDL; left to choose, SDL would settle on a
// driver nobody can see, which the host refuses.
TEST(WindowHost, WithoutADisplayItThrowsAMessage) {
  for (const char* driver : {"x11", static_cast<const char*>(nullptr)}) {
    SCOPED_TRACE(driver ? driver : "any driver");
    ScopedEnvironment environment;
    environment.set("DISPLAY", nullptr);
    environment.set("WAYLAND_DISPLAY", nullptr);
    environment.set("SDL_VIDEODRIVER", driver);
    try {
      make_window_host("KRAVIT", read_environment());
      ADD_FAILURE() << "a window opened without a display";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()).rfind("cannot open a window: ", 0), 0u) << e.what();
    }
  }
}

// A home of the test's own, so that no window remembers itself or saves a
// screenshot in the user's.
class TestHome {
 public:
  explicit TestHome(ScopedEnvironment& environment)
      : dir_(std::filesystem::temp_directory_path() / "kravit-home-XXXXXX") {
    environment.set("HOME", dir_.path().c_str());
    environment.set("XDG_CONFIG_HOME", nullptr);
  }
  const std::filesystem::path& path() const { return dir_.path(); }
  std::filesystem::path config() const { return path() / ".config" / "kravit" / "window.conf"; }

 private:
  kravit_test::TemporaryDirectory dir_;
};

// A window on the display if there is one, else on SDL's offscreen driver,
// which has everything but a screen; nothing when neither opens. Its
// settings are kept in the test's home, which must outlive it; its
// outputs recorded as the environment says, as every host's are.
std::unique_ptr<Host> window_host_for_test(ScopedEnvironment& environment, const TestHome&,
                                           std::optional<Scaling> scaling = std::nullopt) {
  try {
    const Environment variables = read_environment();
    return recorded(make_window_host("KRAVIT", variables, scaling),
                    Recordings::from_environment(variables));
  } catch (const std::runtime_error&) {
  }
  environment.set("SDL_VIDEODRIVER", "offscreen");
  try {
    const Environment variables = read_environment();
    return recorded(make_window_host("KRAVIT", variables, scaling),
                    Recordings::from_environment(variables));
  } catch (const std::runtime_error&) {
    return nullptr;
  }
}

// SDL's queue takes events from any thread, so the program thread can act
// as the user would.
void push_key(SDL_Scancode scancode, SDL_Keycode keycode, const char* text,
              std::uint16_t modifiers = KMOD_NONE) {
  SDL_Event down{};
  down.type = SDL_KEYDOWN;
  down.key.state = SDL_PRESSED;
  down.key.keysym.scancode = scancode;
  down.key.keysym.sym = keycode;
  down.key.keysym.mod = modifiers;
  SDL_PushEvent(&down);
  if (text) {
    SDL_Event typed{};
    typed.type = SDL_TEXTINPUT;
    SDL_strlcpy(typed.text.text, text, sizeof typed.text.text);
    SDL_PushEvent(&typed);
  }
}

void push_key(SDL_Scancode scancode) {
  push_key(scancode, SDL_GetKeyFromScancode(scancode), nullptr);
}

void push_with_ctrl(SDL_Scancode scancode) {
  push_key(scancode, SDL_GetKeyFromScancode(scancode), nullptr, KMOD_LCTRL);
}

void push_quit() {
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
}

// The plain keys under the window's chords, and F2 with speech off, are
// the program's; a chord's key the program has trapped is the program's
// too, and the window's use of it gives way until the trap is gone.
TEST(WindowHost, PlainKeysAndTrappedChordsReachTheProgram) {
  ScopedEnvironment environment;
  TestHome home(environment);
  environment.set("SDL_AUDIODRIVER", "dummy");
  auto host = window_host_for_test(environment, home);
  if (!host) GTEST_SKIP() << "SDL cannot open a window here";
  const std::uint8_t f12 = pc_scan_code(SDL_SCANCODE_F12);
  std::vector<KeyPress> got;
  host->run([&] {
    const auto take = [&](std::size_t count) {
      while (got.size() < count) {
        if (const auto key = host->take_key())
          got.push_back(*key);
        else
          host->wait(std::nullopt);
      }
    };
    EXPECT_FALSE(host->speech_on());
    for (const SDL_Scancode key :
         {SDL_SCANCODE_F2, SDL_SCANCODE_F9, SDL_SCANCODE_F11, SDL_SCANCODE_F12})
      push_key(key);
    take(4);
    const std::uint8_t trapped[] = {f12};
    host->keys_trapped(trapped);
    push_with_ctrl(SDL_SCANCODE_F12);
    take(5);
    host->keys_trapped({});
    push_with_ctrl(SDL_SCANCODE_F12);  // the scaling's again: nothing comes
    push_key(SDL_SCANCODE_Q, SDLK_q, "q");
    take(6);
    host->restore_display();
    return 0;
  });
  EXPECT_EQ(
      got,
      (std::vector<KeyPress>{
          {0, 60}, {0, 67}, {0, pc_scan_code(SDL_SCANCODE_F11)}, {0, f12}, {0, f12}, {'q', 16}}));
}

// The whole way from SDL's events to the program thread and back: frames,
// keys waking a wait, a deadline passing, and the close button ending it.
TEST(WindowHost, RunsAProgramBesideTheEventLoop) {
  ScopedEnvironment environment;
  TestHome home(environment);
  const auto host = window_host_for_test(environment, home);
  if (!host) GTEST_SKIP() << "SDL cannot open a window here";

  std::vector<KeyPress> keys;
  bool closed_before = true, closed_after = false;
  Time deadline = 0, after_deadline = 0;
  const int status = host->run([&] {
    std::vector<std::uint8_t> pixels(640 * 350, 1);
    Frame frame{640, 350, pixels, {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63}, {}};
    for (int i = 0; i < 1000; ++i) host->present(frame);  // never blocks on the display

    push_key(SDL_SCANCODE_F10, SDLK_F10, nullptr);
    push_key(SDL_SCANCODE_Q, SDLK_q, "q");
    while (keys.size() < 2) {
      if (const auto key = host->take_key())
        keys.push_back(*key);
      else
        host->wait(std::nullopt);
    }

    deadline = host->now() + kUnitsPerTick;
    while (host->now() < deadline) host->wait(deadline);
    after_deadline = host->now();

    closed_before = host->closed();
    std::thread closer([] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      push_quit();
    });
    while (!host->closed()) host->wait(std::nullopt);
    closer.join();
    closed_after = host->closed();
    host->restore_display();
    return 7;
  });

  EXPECT_EQ(status, 7);
  EXPECT_EQ(keys, (std::vector<KeyPress>{{0, 68}, {'q', 16}}));
  EXPECT_GE(after_deadline, deadline);
  EXPECT_FALSE(closed_before);
  EXPECT_TRUE(closed_after);
}

TEST(WindowHost, ClockStartsAtZeroAndTimeOfDayIsADay) {
  ScopedEnvironment environment;
  TestHome home(environment);
  const auto host = window_host_for_test(environment, home);
  if (!host) GTEST_SKIP() << "SDL cannot open a window here";
  const Time t0 = host->now();
  EXPECT_GE(t0, 0);
  EXPECT_LT(t0, 10 * kUnitsPerSecond);
  EXPECT_GE(host->now(), t0);
  EXPECT_GE(host->start_time_of_day(), 0);
  EXPECT_LT(host->start_time_of_day(), 86400 * kUnitsPerSecond);
}

TEST(WindowHost, AnExceptionFromTheFlowReachesTheCaller) {
  ScopedEnvironment environment;
  TestHome home(environment);
  const auto host = window_host_for_test(environment, home);
  if (!host) GTEST_SKIP() << "SDL cannot open a window here";
  EXPECT_THROW(host->run([]() -> int { throw std::logic_error("flow failed"); }), std::logic_error);
}

// A machine without sound, or with a device that fails, takes the same
// entries and cuts as one with sound, and closes without waiting for ever.
TEST(AudioDevice, TakesTheSpeakerWithOrWithoutADevice) {
  for (const char* driver : {"dummy", "no such driver"}) {
    SCOPED_TRACE(driver);
    ScopedEnvironment environment;
    environment.set("SDL_AUDIODRIVER", driver);
    const auto start = std::chrono::steady_clock::now();
    AudioDevice device(start);
    device.open("KRAVIT");
    EXPECT_EQ(device.is_open(), std::string(driver) == "dummy");
    Time t = 0;
    for (int i = 0; i < 3000; ++i, t += kUnitsPerTick / 100)
      device.play({t, kUnitsPerTick / 100, 200.0 + i % 500});
    device.cut(kUnitsPerTick);
    device.play({kUnitsPerTick, kUnitsPerTick, 25000});
    device.close();
    EXPECT_FALSE(device.is_open());
  }
}

// What the program's speaker plays reaches the sound log in host time; a
// cut shortens what it stops and drops what comes after.
TEST(WindowHost, WritesWhatTheSpeakerPlaysToTheSoundLog) {
  ScopedEnvironment environment;
  TestHome home(environment);
  // In the test's own folder: the same test of another build may run beside.
  const std::string log = (home.path() / "sound.log").string();
  environment.set("KRAVIT_SOUND_LOG", log.c_str());
  environment.set("SDL_AUDIODRIVER", "dummy");
  auto host = window_host_for_test(environment, home);
  if (!host) GTEST_SKIP() << "SDL cannot open a window here";

  const Time tick = kUnitsPerTick;
  Time start = 0;
  host->run([&] {
    start = host->now();
    host->speaker_play({start, tick, 440});
    host->speaker_play({start + tick, 2 * tick, 25000});
    host->speaker_play({start + 3 * tick, 10 * tick, 1193182.0 / 3013});
    host->speaker_play({start + 13 * tick, tick, 660});
    host->speaker_cut(start + 4 * tick);
    host->restore_display();
    return 0;
  });
  host.reset();

  std::ifstream in(log);
  std::vector<std::vector<double>> lines;
  for (double s, l, f; in >> s >> l >> f;) lines.push_back({s, l, f});
  const auto seconds = [](Time t) { return static_cast<double>(t) / kUnitsPerSecond; };
  const std::vector<std::vector<double>> expected = {
      {seconds(start), seconds(tick), 440},
      {seconds(start + tick), seconds(2 * tick), 25000},
      {seconds(start + 3 * tick), seconds(tick), 1193182.0 / 3013}};
  ASSERT_EQ(lines.size(), expected.size());
  for (std::size_t i = 0; i < lines.size(); ++i)
    for (std::size_t j = 0; j < 3; ++j) EXPECT_NEAR(lines[i][j], expected[i][j], 1e-6) << i;
}

// Lines "SECONDS FRAME_NUMBER" in the order written.
std::vector<std::pair<double, long>> read_frame_log(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::pair<double, long>> lines;
  double seconds = 0;
  for (long number = 0; in >> seconds >> number;) lines.emplace_back(seconds, number);
  return lines;
}

// The frame log starts with the host's start as frame 0 and numbers the
// pictures that reach the window, in wall-clock seconds.
// Both ways of drawing the picture: the GPU's and the CPU's.
class Pictures : public ::testing::TestWithParam<const char*> {};

TEST_P(Pictures, WritesEveryPictureShownToTheFrameLog) {
  ScopedEnvironment environment;
  TestHome home(environment);
  const std::string log = (home.path() / "frames.log").string();
  environment.set("KRAVIT_FRAME_LOG", log.c_str());
  environment.set("KRAVIT_PRESENTER", GetParam());
  const double before =
      std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  auto host = window_host_for_test(environment, home);
  if (!host) GTEST_SKIP() << "SDL cannot open a window here";

  host->run([&] {
    std::vector<std::uint8_t> pixels(640 * 350, 1);
    for (std::size_t shown = 1; shown <= 2; ++shown) {
      pixels[shown] = 2;
      host->present(
          {640, 350, pixels, {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63}, {}});
      // Until the main thread has shown it; bounded, so a broken log fails
      // the checks below instead of hanging.
      for (int i = 0; i < 400 && read_frame_log(log).size() <= shown; ++i)
        host->wait(host->now() + kUnitsPerTick / 4);
    }
    host->restore_display();
    return 0;
  });
  host.reset();
  const double after =
      std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();

  const auto lines = read_frame_log(log);
  ASSERT_EQ(lines.size(), 3u);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].second, static_cast<long>(i));
    EXPECT_GE(lines[i].first, before - 1e-3) << i;
    EXPECT_LE(lines[i].first, after + 1e-3) << i;
    if (i > 0) {
      EXPECT_GE(lines[i].first, lines[i - 1].first) << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(WindowHost, Pictures, ::testing::Values("cpu", "gpu"),
                         [](const auto& info) { return std::string(info.param); });

// Waits (on the host's clock, so that its events go on) until `done`, for at
// most five seconds.
template <typename Condition>
bool wait_until(Host& host, Condition done) {
  for (int i = 0; i < 100 && !done(); ++i) host.wait(host.now() + kUnitsPerSecond / 20);
  return done();
}

// Print Screen (or F11), Pause and F12 act in the window and never reach
// the program: a key typed after them is the first it takes. Either
// screenshot key saves the picture shown in ~/Pictures in its exact
// colours; Ctrl+F12 turns the scaling to the next, which the window
// remembers.
TEST(WindowHost, ItsOwnKeysActAndReachNoProgram) {
  for (const SDL_Scancode screenshot_key : {SDL_SCANCODE_PRINTSCREEN, SDL_SCANCODE_F11}) {
    SCOPED_TRACE(SDL_GetScancodeName(screenshot_key));
    ScopedEnvironment environment;
    TestHome home(environment);
    const std::string frames = (home.path() / "frames").string();
    environment.set("KRAVIT_FRAME_LOG", frames.c_str());
    environment.set("SDL_AUDIODRIVER", "dummy");
    auto host = window_host_for_test(environment, home);
    if (!host) GTEST_SKIP() << "SDL cannot open a window here";

    const std::filesystem::path pictures = home.path() / "Pictures";
    std::vector<std::uint8_t> pixels(640 * 480);
    for (std::size_t i = 0; i < pixels.size(); ++i)
      pixels[i] = static_cast<std::uint8_t>(i % 640 / 40);
    const std::array<std::uint8_t, 16> palette = {0,  1,  2,  3,  4,  5,  20, 7,
                                                  56, 57, 58, 59, 60, 61, 62, 9};
    std::optional<KeyPress> first;
    bool saved = false;
    host->run([&] {
      host->present({640, 480, pixels, palette, {}});
      // Until the window shows it, so that the screenshot is of it.
      wait_until(*host, [&] { return read_frame_log(frames).size() >= 2; });
      if (screenshot_key == SDL_SCANCODE_F11)
        push_with_ctrl(screenshot_key);
      else
        push_key(screenshot_key);
      push_key(SDL_SCANCODE_PAUSE);
      push_with_ctrl(SDL_SCANCODE_F12);
      push_key(SDL_SCANCODE_PAUSE);
      push_key(SDL_SCANCODE_Q, SDLK_q, "q");
      while (!(first = host->take_key())) host->wait(std::nullopt);
      saved = wait_until(*host, [&] {
        return std::filesystem::is_directory(pictures) && !std::filesystem::is_empty(pictures);
      });
      host->restore_display();
      return 0;
    });
    host.reset();

    EXPECT_EQ(first, (KeyPress{'q', 16}));
    ASSERT_TRUE(saved) << "no screenshot in " << pictures;
    const auto shot = *std::filesystem::directory_iterator(pictures);
    const std::string name = shot.path().filename().string();
    EXPECT_TRUE(name.starts_with("kravit-") && name.ends_with(".png") && name.size() == 30) << name;
    const auto image = kravit_test::read_png(shot.path());
    ASSERT_EQ(image.width, 640);
    ASSERT_EQ(image.height, 480);
    for (int x = 0; x < 640; x += 40) {
      const Rgb c = ega_rgb(palette[static_cast<std::size_t>(x / 40)]);
      EXPECT_EQ(image.at(x, 240), std::uint32_t(c.r) << 16 | c.g << 8 | c.b) << x;
    }
    const auto remembered = parse_window_config(kravit_test::file_bytes(home.config()));
    EXPECT_TRUE(remembered.problems.empty());
    EXPECT_EQ(remembered.config.scaling, Scaling::pixel_perfect);
  }
}

// The window comes back as it was left: with no file the defaults (and
// the file written at the end), with one its values, with a damaged one a
// line on standard error, and the file left as the player wrote it. The
// command line's scaling is for its run only.
TEST(WindowHost, RemembersItselfBetweenRuns) {
  struct Case {
    const char* what;
    std::optional<std::string> file;
    std::optional<Scaling> asked;
    std::string warning_start;         // empty: no warning
    std::optional<WindowConfig> kept;  // nothing: the defaults, whatever size they have
  };
  const Case cases[] = {
      {"fresh", std::nullopt, std::nullopt, "", std::nullopt},
      {"written", "width=800\nheight=600\nfullscreen=no\nscaling=smooth\n", std::nullopt, "",
       WindowConfig{800, 600, false, Scaling::smooth}},
      {"full screen", "width=800\nheight=600\nfullscreen=yes\nscaling=pixel-perfect\n",
       std::nullopt, "", WindowConfig{800, 600, true, Scaling::pixel_perfect}},
      {"asked on the command line", "width=640\nheight=480\nscaling=pixel-perfect\n",
       Scaling::smooth, "", WindowConfig{640, 480, false, Scaling::pixel_perfect}},
      {"damaged", "width=800\nheight=600\nscaling=blurry\n", std::nullopt,
       "kravit: ignoring ~/.config/kravit/window.conf: line 3: scaling must be", std::nullopt},
      {"binary",
       std::string("\x7f"
                   "ELF\x02\x01\x01\0\0\0",
                   10),
       std::nullopt, "kravit: ignoring ~/.config/kravit/window.conf: line 1: ", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedEnvironment environment;
    TestHome home(environment);
    environment.set("SDL_AUDIODRIVER", "dummy");
    if (c.file) {
      std::filesystem::create_directories(home.config().parent_path());
      kravit_test::write_file(home.config(), *c.file);
    }
    testing::internal::CaptureStderr();
    auto host = window_host_for_test(environment, home, c.asked);
    const std::string warnings = testing::internal::GetCapturedStderr();
    if (!host) GTEST_SKIP() << "SDL cannot open a window here";
    host->run([&] {
      host->restore_display();
      return 0;
    });
    host.reset();

    if (c.warning_start.empty()) {
      EXPECT_EQ(warnings, "");
    } else {
      EXPECT_EQ(warnings.rfind(c.warning_start, 0), 0u) << warnings;
      EXPECT_EQ(std::count(warnings.begin(), warnings.end(), '\n'), 1) << warnings;
    }
    if (!c.warning_start.empty()) {
      EXPECT_EQ(kravit_test::file_bytes(home.config()), *c.file);
      continue;
    }
    const auto kept = parse_window_config(kravit_test::file_bytes(home.config()));
    ASSERT_TRUE(kept.problems.empty());
    if (c.kept) {
      EXPECT_EQ(kept.config, *c.kept);
    } else {
      EXPECT_GE(kept.config.width.value_or(0), 320);
      EXPECT_GE(kept.config.height.value_or(0), 240);
      EXPECT_EQ(kept.config.fullscreen, false);
      EXPECT_EQ(kept.config.scaling, Scaling::sharp);
    }
  }
}

TEST(WindowHost, RefusesAPresenterItDoesNotKnow) {
  ScopedEnvironment environment;
  TestHome home(environment);
  environment.set("KRAVIT_PRESENTER", "vulkan");
  try {
    make_window_host("KRAVIT", read_environment());
    ADD_FAILURE() << "a window opened with an unknown presenter";
  } catch (const std::runtime_error& e) {
    const std::string what = e.what();
    if (what.find("KRAVIT_PRESENTER") == std::string::npos) GTEST_SKIP() << what;  // no display
    EXPECT_EQ(what, "cannot open a window: KRAVIT_PRESENTER is \"vulkan\"; it must be cpu or gpu");
  }
}

}  // namespace
}  // namespace console::host
