// The window's speech: the lines the program announces reach
// speech-dispatcher's library (its stand-in, found on LD_LIBRARY_PATH), F9
// turns speech off and on and the window remembers the choice, and whether
// it speaks at the start follows the command line, then the choice last
// made, then a screen reader on the session bus.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "console/host/kit/window_config.h"
#include "console/host/window/window_host.h"
#include "ctrl_f9.h"
#include "fake_session_bus.h"
#include "open_window_host.h"
#include "scoped_environment.h"
#include "support/test_files.h"

namespace console::host {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Lines = std::vector<std::string>;

Lines lines_of(const fs::path& path) {
  return kravit_test::lines_of_text(kravit_test::file_bytes(path));
}

// A home, a log for the library's stand-in and no session bus, unless a
// test gives one; a window on the display, else on SDL's offscreen driver.
class WindowSpeech : public ::testing::Test {
 protected:
  WindowSpeech() {
    environment_.set("HOME", dir_.path().c_str());
    environment_.set("XDG_CONFIG_HOME", nullptr);
    environment_.set("XDG_RUNTIME_DIR", nullptr);
    environment_.set("DBUS_SESSION_BUS_ADDRESS", nullptr);
    environment_.set("KRAVIT_SPEECHD_LIBRARY", nullptr);
    environment_.set("KRAVIT_SPEECH_HELPER", SPEECH_HELPER);  // none beside a test binary
    environment_.set("SDL_AUDIODRIVER", "dummy");
    environment_.set("SPEECHD_DOUBLE_LOG", log().c_str());
  }
  fs::path folder() const { return dir_.path(); }
  fs::path log() const { return dir_.path() / "speechd.log"; }
  fs::path config() const { return dir_.path() / ".config" / "kravit" / "window.conf"; }
  kravit_test::ScopedEnvironment& environment() { return environment_; }

  std::unique_ptr<Host> open(std::optional<bool> speech) {
    return kravit_test::open_window_host(environment_, speech);
  }

  // Waits on the host's clock, so that its events go on, until the log
  // holds `line`; at most five seconds.
  bool said(Host& host, const std::string& line) {
    for (int i = 0; i < 100; ++i) {
      const Lines lines = lines_of(log());
      if (std::find(lines.begin(), lines.end(), line) != lines.end()) return true;
      host.wait(host.now() + kUnitsPerSecond / 20);
    }
    return false;
  }

 private:
  kravit_test::TemporaryDirectory dir_{fs::temp_directory_path() / "kravit-speech-XXXXXX"};
  kravit_test::ScopedEnvironment environment_;
};

// F9 off: the window says so, cutting off what is being read, and what
// comes is not read. F9 on: the window says so, cutting in, and reads on.
// The choice is remembered; the key never reaches the program.
TEST_F(WindowSpeech, CtrlF9TurnsItOffAndOnAndTheWindowRemembersIt) {
  auto host = open(true);
  if (!host) GTEST_SKIP() << "SDL cannot open a window here";
  std::optional<KeyPress> key;
  host->run([&] {
    host->announce("Правила, 1 из 4", Urgency::polite);
    EXPECT_TRUE(said(*host, "say message Правила, 1 из 4"));
    kravit_test::press_ctrl_f9();
    EXPECT_TRUE(said(*host, "say message Речь выключена"));
    host->announce("Игра, 2 из 4", Urgency::urgent);
    host->announce("Выход, 4 из 4", Urgency::polite);
    kravit_test::press_ctrl_f9();
    EXPECT_TRUE(said(*host, "say message Речь включена"));
    host->announce("Добавить город, 3 из 4", Urgency::urgent);
    EXPECT_TRUE(said(*host, "say message Добавить город, 3 из 4"));
    key = host->take_key();
    host->restore_display();
    return 0;
  });
  host.reset();
  EXPECT_EQ(lines_of(log()),
            (Lines{"open kravit main autospawn=1", "language ru", "say message Правила, 1 из 4",
                   "cancel", "say message Речь выключена", "cancel", "say message Речь включена",
                   "cancel", "say message Добавить город, 3 из 4", "close"}));
  EXPECT_EQ(key, std::nullopt);
  EXPECT_EQ(parse_window_config(kravit_test::file_bytes(config())).config.speech, true);
}

// The typing at a line input is read only while speech is on; a speech
// that failed has turned itself off (the program's F2-F4 are its own
// again), and Ctrl+F9 tries afresh.
TEST_F(WindowSpeech, TheTypingIsHeardWhileOnAndCtrlF9MendsAFailedSpeech) {
  environment().set("SPEECHD_DOUBLE_REFUSE_OPENS", "1");
  auto host = open(true);
  if (!host) GTEST_SKIP() << "SDL cannot open a window here";
  host->run([&] {
    for (int i = 0; i < 100 && host->speech_on(); ++i)
      host->wait(host->now() + kUnitsPerSecond / 20);
    EXPECT_FALSE(host->speech_on()) << "a refused connection left speech on";
    host->echo(Host::Echo::typed, "к");
    kravit_test::press_ctrl_f9();
    EXPECT_TRUE(said(*host, "say message Речь включена"));
    EXPECT_TRUE(host->speech_on());
    host->echo(Host::Echo::typed, "м");
    EXPECT_TRUE(said(*host, "char important м"));
    host->restore_display();
    return 0;
  });
  host.reset();
  EXPECT_EQ(lines_of(log()),
            (Lines{"refused", "open kravit main autospawn=1", "language ru", "cancel",
                   "say message Речь включена", "char important м", "close"}));
}

// Whether the window speaks from its start: as the command line says; else
// as the player left it with F9; else, for a player who never chose,
// whether a screen reader runs. The command line's choice is kept as F9's
// is; what the screen reader decided is not.
TEST_F(WindowSpeech, WhetherItSpeaksFromTheStart) {
  const bool bus_runs = std::system("command -v dbus-daemon >/dev/null 2>&1") == 0;
  struct Case {
    const char* what;
    std::optional<bool> asked;
    std::optional<bool> remembered;
    const char* screen_reader;  // the bus's answer; null: no bus
    bool speaks;
  };
  const Case cases[] = {
      {"a fresh start", std::nullopt, std::nullopt, nullptr, false},
      {"a screen reader runs", std::nullopt, std::nullopt, "true", true},
      {"none runs", std::nullopt, std::nullopt, "false", false},
      {"turned off with F9, a screen reader running", std::nullopt, false, "true", false},
      {"left on with F9", std::nullopt, true, nullptr, true},
      {"--no-speech, left on", false, true, nullptr, false},
      {"--no-speech, a screen reader running", false, std::nullopt, "true", false},
      {"--speech, turned off, none running", true, false, "false", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.screen_reader && !bus_runs) continue;
    kravit_test::ScopedEnvironment environment;
    kravit_test::TemporaryDirectory bus_folder(fs::temp_directory_path() / "kravit-bus-XXXXXX");
    std::optional<kravit_test::FakeSessionBus> bus;
    if (c.screen_reader) {
      bus.emplace(bus_folder.path(), c.screen_reader);
      ASSERT_NE(bus->address(), "") << "the bus did not start";
      environment.set("DBUS_SESSION_BUS_ADDRESS", bus->address());
    }
    fs::remove(log());
    fs::remove(config());
    if (c.remembered) {
      fs::create_directories(config().parent_path());
      kravit_test::write_file(config(),
                              std::string("speech=") + (*c.remembered ? "yes" : "no") + "\n");
    }
    auto host = open(c.asked);
    if (!host) GTEST_SKIP() << "SDL cannot open a window here";
    bool heard = false;
    host->run([&] {
      host->announce("Правила, 1 из 4", Urgency::polite);
      if (c.speaks) heard = said(*host, "say message Правила, 1 из 4");
      host->restore_display();
      return 0;
    });
    host.reset();
    if (c.speaks) {
      EXPECT_TRUE(heard);
    } else {
      EXPECT_FALSE(fs::exists(log())) << kravit_test::file_bytes(log());
    }
    EXPECT_EQ(parse_window_config(kravit_test::file_bytes(config())).config.speech,
              c.asked ? c.asked : c.remembered);
  }
}

}  // namespace
}  // namespace console::host
