#include "console/host/window/window_host.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "console/host/window/audio_device.h"

namespace console::host {
namespace {

// Sets environment variables for one test and puts them back after it.
class ScopedEnvironment {
 public:
  ~ScopedEnvironment() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second)
        setenv(it->first.c_str(), it->second->c_str(), 1);
      else
        unsetenv(it->first.c_str());
    }
  }
  void set(const std::string& name, const char* value) {
    const char* old = std::getenv(name.c_str());
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    if (value)
      setenv(name.c_str(), value, 1);
    else
      unsetenv(name.c_str());
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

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
      make_window_host("KRAVIT");
      ADD_FAILURE() << "a window opened without a display";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()).rfind("cannot open a window: ", 0), 0u) << e.what();
    }
  }
}

// A window on the display if there is one, else on SDL's offscreen driver,
// which has everything but a screen; nothing when neither opens.
std::unique_ptr<Host> window_host_for_test(ScopedEnvironment& environment) {
  try {
    return make_window_host("KRAVIT");
  } catch (const std::runtime_error&) {
  }
  environment.set("SDL_VIDEODRIVER", "offscreen");
  try {
    return make_window_host("KRAVIT");
  } catch (const std::runtime_error&) {
    return nullptr;
  }
}

// SDL's queue takes events from any thread, so the program thread can act
// as the user would.
void push_key(SDL_Scancode scancode, SDL_Keycode keycode, const char* text) {
  SDL_Event down{};
  down.type = SDL_KEYDOWN;
  down.key.state = SDL_PRESSED;
  down.key.keysym.scancode = scancode;
  down.key.keysym.sym = keycode;
  SDL_PushEvent(&down);
  if (text) {
    SDL_Event typed{};
    typed.type = SDL_TEXTINPUT;
    SDL_strlcpy(typed.text.text, text, sizeof typed.text.text);
    SDL_PushEvent(&typed);
  }
}

void push_quit() {
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
}

// The whole way from SDL's events to the program thread and back: frames,
// keys waking a wait, a deadline passing, and the close button ending it.
TEST(WindowHost, RunsAProgramBesideTheEventLoop) {
  ScopedEnvironment environment;
  const auto host = window_host_for_test(environment);
  if (!host) GTEST_SKIP() << "SDL cannot open a window here";

  std::vector<KeyPress> keys;
  bool closed_before = true, closed_after = false;
  Time deadline = 0, after_deadline = 0;
  const int status = host->run([&] {
    std::vector<std::uint8_t> pixels(640 * 350, 1);
    Frame frame{640, 350, pixels, {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63}};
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
  const auto host = window_host_for_test(environment);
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
  const auto host = window_host_for_test(environment);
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
  const std::string log = testing::TempDir() + "window_host_sound.log";
  environment.set("KRAVIT_SOUND_LOG", log.c_str());
  environment.set("SDL_AUDIODRIVER", "dummy");
  auto host = window_host_for_test(environment);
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
  const std::string log = testing::TempDir() + "window_host_frames_" + GetParam() + ".log";
  std::remove(log.c_str());
  environment.set("KRAVIT_FRAME_LOG", log.c_str());
  environment.set("KRAVIT_PRESENTER", GetParam());
  const double before =
      std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  auto host = window_host_for_test(environment);
  if (!host) GTEST_SKIP() << "SDL cannot open a window here";

  host->run([&] {
    std::vector<std::uint8_t> pixels(640 * 350, 1);
    for (std::size_t shown = 1; shown <= 2; ++shown) {
      pixels[shown] = 2;
      host->present({640, 350, pixels, {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63}});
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

TEST(WindowHost, RefusesAPresenterItDoesNotKnow) {
  ScopedEnvironment environment;
  environment.set("KRAVIT_PRESENTER", "vulkan");
  try {
    make_window_host("KRAVIT");
    ADD_FAILURE() << "a window opened with an unknown presenter";
  } catch (const std::runtime_error& e) {
    const std::string what = e.what();
    if (what.find("KRAVIT_PRESENTER") == std::string::npos) GTEST_SKIP() << what;  // no display
    EXPECT_EQ(what, "cannot open a window: KRAVIT_PRESENTER is \"vulkan\"; it must be cpu or gpu");
  }
}

}  // namespace
}  // namespace console::host
