// The window against session buses that do not answer: the real game, a
// process of its own each time (libdbus takes the session bus's address
// once a process), shows its first picture and closes within bounds
// whatever the bus does, with speech asked for or not; and while it runs,
// speech follows a screen reader started or ended, unless the player chose.
#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "console/host/kit/window_config.h"
#include "console/host/window/window_host.h"
#include "ctrl_f9.h"
#include "fake_session_bus.h"
#include "open_window_host.h"
#include "scoped_environment.h"
#include "support/shell_tools.h"
#include "support/test_files.h"

extern char** environ;

namespace console::host {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The game alone in `dir` (its menu at once), on `bus`, its pictures
// logged; how long its first picture took, and its close.
struct Timings {
  std::optional<Clock::duration> first_frame;
  std::optional<Clock::duration> close;
  std::string standard_error;
};

Timings run_game(const fs::path& dir, const std::string& bus,
                 const std::vector<std::string>& args) {
  const fs::path lone = dir / "kravit";
  fs::copy_file(KRAVIT_BINARY, lone, fs::copy_options::overwrite_existing);
  fs::create_directories(dir / "home");
  const fs::path frames = dir / "frames.log";
  std::vector<std::string> variables;
  for (char** e = environ; *e; ++e) {
    const std::string v = *e;
    if (!v.starts_with("KRAVIT_") && !v.starts_with("XDG_") && !v.starts_with("DBUS_") &&
        !v.starts_with("SDL_") && !v.starts_with("HOME="))
      variables.push_back(v);
  }
  for (const std::string& v :
       {"HOME=" + (dir / "home").string(), std::string("KRAVIT_HOST=window"),
        "KRAVIT_FRAME_LOG=" + frames.string(), std::string("SDL_AUDIODRIVER=dummy"),
        std::string("KRAVIT_SPEECHD_LIBRARY=libkravit-no-such-speechd.so.2"),
        "DBUS_SESSION_BUS_ADDRESS=" + bus})
    variables.push_back(v);
  std::vector<char*> envp;
  for (auto& v : variables) envp.push_back(v.data());
  envp.push_back(nullptr);
  std::string path = lone.string();
  std::vector<std::string> words = args;
  std::vector<char*> argv{path.data()};
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, (dir / "stderr").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  Timings timings;
  const auto start = Clock::now();
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return timings;
  int status = 0;
  bool ended = false;
  while (Clock::now() - start < 10s) {
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      ended = true;
      break;
    }
    if (fs::exists(frames) && fs::file_size(frames) > 0) {
      timings.first_frame = Clock::now() - start;
      break;
    }
    std::this_thread::sleep_for(2ms);
  }
  // SIGTERM is the window's close, as SDL takes it.
  const auto closing = Clock::now();
  if (!ended) ::kill(pid, SIGTERM);
  while (!ended && Clock::now() - closing < 10s) {
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      ended = true;
      timings.close = Clock::now() - closing;
    }
    std::this_thread::sleep_for(2ms);
  }
  if (!ended) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
  }
  timings.standard_error = kravit_test::file_bytes(dir / "stderr");
  return timings;
}

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Each bus costs at most the time its question is given (0.4 s); the
// bounds are a second past a game on no bus at all, which sets the pace
// of the machine.
TEST(SessionBusAttacks, TheWindowOpensAndClosesWhateverTheBusDoes) {
  if (!kravit_test::have_display()) GTEST_SKIP() << "no display";
  if (!kravit_test::have("dbus-daemon")) GTEST_SKIP() << "no dbus-daemon";
  enum Bus { none, silent, authenticate_only, silent_launcher, screen_reader };
  struct Case {
    const char* what;
    Bus bus;
  };
  const Case cases[] = {
      {"no bus: its socket is not there", none},
      {"a bus that accepts and never answers", silent},
      {"one that authenticates and never answers Hello", authenticate_only},
      {"one that answers Hello, its launcher never", silent_launcher},
      {"a bus that works, a screen reader on", screen_reader},
  };
  std::optional<Clock::duration> pace;
  for (const Case& c : cases) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, std::vector<std::string>{"--no-speech"}}) {
      const std::string trace = std::string(c.what) + (args.empty() ? "" : ", --no-speech");
      SCOPED_TRACE(trace);
      kravit_test::TemporaryDirectory dir(fs::temp_directory_path() / "kravit-attack-XXXXXX");
      const fs::path socket = dir.path() / "bus-socket";
      std::optional<kravit_test::UnansweringBus> unanswering;
      std::optional<kravit_test::FakeSessionBus> fake;
      std::string address = "unix:path=" + socket.string();
      if (c.bus == silent || c.bus == authenticate_only)
        address =
            unanswering
                .emplace(socket, c.bus == silent ? kravit_test::UnansweringBus::silent
                                                 : kravit_test::UnansweringBus::authenticate_only)
                .address();
      if (c.bus == silent_launcher || c.bus == screen_reader) {
        fs::create_directories(dir.path() / "bus");
        address = fake.emplace(dir.path() / "bus", c.bus == silent_launcher ? "silent" : "true")
                      .address();
      }
      ASSERT_NE(address, "");
      const Timings t = run_game(dir.path(), address, args);
      ASSERT_TRUE(t.first_frame) << "no picture; standard error: " << t.standard_error;
      ASSERT_TRUE(t.close) << "did not end; standard error: " << t.standard_error;
      std::printf("[ figures  ] %s: first frame %.0f ms, closed in %.0f ms\n", trace.c_str(),
                  ms(*t.first_frame), ms(*t.close));
      if (!pace) pace = t.first_frame;
      EXPECT_LT(*t.first_frame, *pace + 1s);
      EXPECT_LT(*t.close, 1s);
    }
  }
}

// The window's own host in this process, on a bus of the test's own with
// the launcher's stand-in, the speech library's stand-in logging.
class FollowingTheScreenReader : public ::testing::Test {
 protected:
  FollowingTheScreenReader() {
    environment_.set("HOME", dir_.path().c_str());
    environment_.set("XDG_CONFIG_HOME", nullptr);
    environment_.set("XDG_RUNTIME_DIR", nullptr);
    environment_.set("KRAVIT_SPEECHD_LIBRARY", nullptr);
    environment_.set("KRAVIT_SPEECH_HELPER", SPEECH_HELPER);  // none beside a test binary
    environment_.set("SDL_AUDIODRIVER", "dummy");
    environment_.set("SPEECHD_DOUBLE_LOG", (dir_.path() / "speechd.log").c_str());
    fs::create_directories(dir_.path() / "bus");
    bus_.emplace(dir_.path() / "bus", "false");
    environment_.set("DBUS_SESSION_BUS_ADDRESS", bus_->address());
  }
  kravit_test::FakeSessionBus& bus() { return *bus_; }
  fs::path config() const { return dir_.path() / ".config" / "kravit" / "window.conf"; }

  std::unique_ptr<Host> open(std::optional<bool> speech) {
    if (bus_->address().empty()) return nullptr;
    return kravit_test::open_window_host(environment_, speech);
  }

  // Waits on the host's clock, so that its events go on, until speech is
  // `on`; at most five seconds.
  static bool speech_becomes(Host& host, bool on) {
    for (int i = 0; i < 100; ++i) {
      if (host.speech_on() == on) return true;
      host.wait(host.now() + kUnitsPerSecond / 20);
    }
    return false;
  }
  // A change that must not switch speech is given time to be seen.
  static void let_it_be_seen(Host& host) { host.wait(host.now() + kUnitsPerSecond * 3 / 10); }

  std::vector<std::string> spoken() const {
    return kravit_test::lines_of_text(kravit_test::file_bytes(dir_.path() / "speechd.log"));
  }

 private:
  kravit_test::TemporaryDirectory dir_{fs::temp_directory_path() / "kravit-follow-XXXXXX"};
  kravit_test::ScopedEnvironment environment_;
  std::optional<kravit_test::FakeSessionBus> bus_;
};

// GNOME's switch, then Orca by hand: speech comes and goes with them, says
// it has come, and is not remembered as a choice.
TEST_F(FollowingTheScreenReader, SpeechComesAndGoesWithTheReader) {
  if (!kravit_test::have("dbus-daemon")) GTEST_SKIP() << "no dbus-daemon";
  auto host = open(std::nullopt);
  if (!host) GTEST_SKIP() << "SDL cannot open a window here";
  host->run([&] {
    EXPECT_FALSE(host->speech_on());
    EXPECT_TRUE(bus().tell("ScreenReaderEnabled true"));
    EXPECT_TRUE(speech_becomes(*host, true)) << "GNOME's switch on";
    EXPECT_TRUE(bus().tell("ScreenReaderEnabled false"));
    EXPECT_TRUE(speech_becomes(*host, false)) << "and off";
    EXPECT_TRUE(bus().tell("IsEnabled true"));
    let_it_be_seen(*host);
    EXPECT_FALSE(host->speech_on()) << "accessibility alone";
    EXPECT_TRUE(bus().screen_reader(true));
    EXPECT_TRUE(speech_becomes(*host, true)) << "Orca by hand";
    EXPECT_TRUE(bus().screen_reader(false));
    EXPECT_TRUE(speech_becomes(*host, false)) << "Orca ended";
    host->restore_display();
    return 0;
  });
  host.reset();
  const auto lines = spoken();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "say message Речь включена"), 2)
      << ::testing::PrintToString(lines);
  EXPECT_EQ(parse_window_config(kravit_test::file_bytes(config())).config.speech, std::nullopt);
}

// A choice made (in the file, on the command line, with Ctrl+F9 while it
// runs) is kept whatever the desktop says.
TEST_F(FollowingTheScreenReader, TheChoiceWins) {
  if (!kravit_test::have("dbus-daemon")) GTEST_SKIP() << "no dbus-daemon";
  struct Case {
    const char* what;
    const char* remembered;  // the file's speech line; null: none
    std::optional<bool> asked;
    bool ctrl_f9;  // pressed once running, before the desktop changes
    bool speaks;
  };
  const Case cases[] = {
      {"speech=no in the file", "no", std::nullopt, false, false},
      {"--no-speech", nullptr, false, false, false},
      {"--speech", nullptr, true, false, true},
      {"Ctrl+F9 on, then the reader comes and goes", nullptr, std::nullopt, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(config());
    if (c.remembered) {
      fs::create_directories(config().parent_path());
      kravit_test::write_file(config(), std::string("speech=") + c.remembered + "\n");
    }
    ASSERT_TRUE(bus().tell("IsEnabled false"));
    ASSERT_TRUE(bus().tell("ScreenReaderEnabled false"));
    auto host = open(c.asked);
    if (!host) GTEST_SKIP() << "SDL cannot open a window here";
    host->run([&] {
      if (c.ctrl_f9) {
        kravit_test::press_ctrl_f9();
        EXPECT_TRUE(speech_becomes(*host, true));
      }
      EXPECT_TRUE(bus().tell("ScreenReaderEnabled true"));
      let_it_be_seen(*host);
      EXPECT_EQ(host->speech_on(), c.speaks);
      EXPECT_TRUE(bus().tell("ScreenReaderEnabled false"));
      let_it_be_seen(*host);
      EXPECT_EQ(host->speech_on(), c.speaks);
      host->restore_display();
      return 0;
    });
  }
}

}  // namespace
}  // namespace console::host
