// The session bus asked without ever being waited on past a limit, and the
// screen reader's watch following the desktop while it runs.
#include "console/host/window/screen_reader.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "console/host/window/session_bus.h"
#include "fake_session_bus.h"
#include "support/test_files.h"

namespace console::host {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace std::string_literals;
using Clock = std::chrono::steady_clock;

// `command -v` exits with 0 when PATH has the program, so any other status, a shell that fails
// included, counts as not having it.
bool have_dbus_daemon() { return std::system("command -v dbus-daemon >/dev/null 2>&1") == 0; }

// A socket that keeps connections in its backlog and never takes them;
// with `fill`, a backlog that has no room left.
class StuckSocket {
 public:
  // A failure to make, bind or listen on the socket leaves fd_ at -1, which listening() reports.
  // Callers must ask, as a constructor has no result to give.
  StuckSocket(const fs::path& path, bool fill) : fd_(::socket(AF_UNIX, SOCK_STREAM, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address starts zeroed and the copy stops one byte short of the array, so the path stays
    // terminated. A longer path would be cut.
    path.string().copy(address.sun_path, sizeof address.sun_path - 1);
    if (::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd_, fill ? 0 : 16) != 0) {
      ::close(fd_);
      fd_ = -1;
      return;
    }
    // Takes places in the backlog until a connection is refused. Nothing here accepts, so a place
    // once taken is not given back by the listener.
    while (fill) {
      // Non-blocking, because connecting to a Unix socket with a full backlog otherwise waits for
      // an accept that does not come; here it fails at once and ends the loop.
      const int waiting = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
      if (::connect(waiting, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(waiting);
        break;
      }
      waiting_.push_back(waiting);
    }
  }
  ~StuckSocket() {
    for (const int fd : waiting_) ::close(fd);
    if (fd_ >= 0) ::close(fd_);
  }
  bool listening() const { return fd_ >= 0; }

 private:
  int fd_;
  std::vector<int> waiting_;
};

TEST(SessionBusAddress, TheEnvironmentsOrTheRuntimeFoldersSocket) {
  kravit_test::TemporaryDirectory dir(fs::temp_directory_path() / "kravit-bus-XXXXXX");
  const fs::path with_socket = dir.path() / "with", with_file = dir.path() / "file",
                 empty = dir.path() / "empty";
  for (const fs::path& p : {with_socket, with_file, empty}) fs::create_directories(p);
  // Binding is what puts a socket file in the folder, which sets this folder apart from the one
  // with a plain file named `bus`.
  StuckSocket socket(with_socket / "bus", false);
  ASSERT_TRUE(socket.listening());
  kravit_test::write_file(with_file / "bus", "not a socket");
  struct Case {
    const char* what;
    const char* address;
    std::string runtime_dir;
    std::optional<std::string> expected;
  };
  // An address that is given wins, even with a socket in the runtime folder; an empty one counts
  // as none. After that the folder must be absolute and its `bus` must be a socket, or there is no
  // address.
  const Case cases[] = {
      {"named", "unix:path=/run/user/1000/bus", with_socket.string(),
       "unix:path=/run/user/1000/bus"},
      {"named empty: the runtime folder's", "", with_socket.string(),
       "unix:path=" + (with_socket / "bus").string()},
      {"the runtime folder's", nullptr, with_socket.string(),
       "unix:path=" + (with_socket / "bus").string()},
      {"a file, not a socket", nullptr, with_file.string(), std::nullopt},
      {"no bus in the folder", nullptr, empty.string(), std::nullopt},
      {"a relative folder", nullptr, "run/user", std::nullopt},
      {"neither", nullptr, "", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // An empty folder in the table stands for a variable that is not set and goes in as null.
    EXPECT_EQ(
        session_bus_address(c.address, c.runtime_dir.empty() ? nullptr : c.runtime_dir.c_str()),
        c.expected);
  }
}

// A bus is taken only once it has answered Hello; every way of not
// answering costs no more than the time given.
TEST(SessionBus, IsTakenOnceItAnswersAndGivenUpInItsTime) {
  enum Bus { working, silent, authenticate_only, backlog, backlog_full, missing, nonsense };
  struct Case {
    const char* what;
    Bus bus;
    bool connects;
  };
  const Case cases[] = {
      {"a bus that works", working, true},
      {"one that accepts and never answers", silent, false},
      {"one that authenticates and never answers Hello", authenticate_only, false},
      {"one that never accepts", backlog, false},
      {"one whose backlog is full", backlog_full, false},
      {"no socket", missing, false},
      {"an address of nothing", nonsense, false},
  };
  const auto within = 300ms;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Skips this row alone: the others make their own sockets or none, and need no daemon.
    if (c.bus == working && !have_dbus_daemon()) continue;
    kravit_test::TemporaryDirectory dir(fs::temp_directory_path() / "kravit-bus-XXXXXX");
    const fs::path socket = dir.path() / "socket";
    // Declared outside the switch so that the chosen bus lives through the open below, and after
    // the folder so that it ends before its folder is removed.
    std::optional<kravit_test::FakeSessionBus> real;
    std::optional<kravit_test::UnansweringBus> unanswering;
    std::optional<StuckSocket> stuck;
    // Right for the rows that listen on this path and for the missing one, where nothing has been
    // bound there; the other two replace it.
    std::string address = "unix:path=" + socket.string();
    switch (c.bus) {
      case working:
        real.emplace(dir.path(), "");
        address = real->address();
        break;
      case silent:
        unanswering.emplace(socket, kravit_test::UnansweringBus::silent);
        break;
      case authenticate_only:
        unanswering.emplace(socket, kravit_test::UnansweringBus::authenticate_only);
        break;
      case backlog:
      case backlog_full:
        stuck.emplace(socket, c.bus == backlog_full);
        ASSERT_TRUE(stuck->listening());
        break;
      case missing:
        break;
      case nonsense:
        address = "nonsense";
        break;
    }
    ASSERT_NE(address, "");
    const auto start = Clock::now();
    // The limit is a moment, not a length of time, so connecting, authenticating and Hello share
    // the same 300 ms.
    const auto connection = BusConnection::open(address, start + within);
    const auto took = Clock::now() - start;
    EXPECT_EQ(connection != nullptr, c.connects);
    // The extra 500 ms is room for a slow machine: a row may take up to 800 ms.
    EXPECT_LT(took, within + 500ms);
    // A bus hands out unique names such as `:1.5` in its answer to Hello, so the colon shows that
    // the answer was read.
    if (connection) {
      EXPECT_TRUE(connection->name().starts_with(":")) << connection->name();
    }
  }
}

TEST(ScreenReader, IsKnownByItsCommandLine) {
  struct Case {
    // Laid out as /proc gives it, with a zero byte after each argument. The `s` suffix keeps those
    // bytes, where a plain C string would end at the first.
    std::string command_line;
    bool reader;
  };
  // The last part of the program's path must match whole, so `orcaslicer` fails. Behind a Python
  // interpreter the script's name is judged instead, but after `-c` the word `orca` is a mere
  // argument, and a script run by bash does not count.
  const Case cases[] = {
      {"/usr/bin/python3\0/usr/bin/orca\0"s, true},
      {"/usr/bin/python3.11\0/usr/bin/orca\0--replace\0"s, true},
      {"orca\0"s, true},
      {"/usr/bin/orca\0--replace\0"s, true},
      {"/usr/local/bin/odilia\0"s, true},
      {"/usr/bin/python3\0/usr/bin/meld\0"s, false},
      {"/usr/bin/python3\0-c\0orca\0"s, false},
      {"/usr/bin/orcaslicer\0"s, false},
      {"/usr/bin/bash\0/home/me/orca\0"s, false},
      {"/usr/libexec/at-spi-bus-launcher\0"s, false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command_line);
    EXPECT_EQ(is_screen_reader_command(c.command_line), c.reader);
  }
}

TEST(ScreenReader, RunsWhenTheSwitchSaysSoOrAReaderHasTurnedAccessibilityOn) {
  struct Case {
    DesktopSays says;
    bool runs;
  };
  // The rows fit one rule: the switch is on, or accessibility is enabled and a reader is on the
  // bus. Neither of that last pair is enough alone.
  const Case cases[] = {
      {{false, false, false}, false},
      {{true, false, false}, false},  // another assistive tool, or a reader that has ended
      {{false, false, true}, false},  // a program of that name with accessibility off
      {{true, false, true}, true},    // Orca started by hand
      {{false, true, false}, true},   // GNOME's switch
      {{true, true, true}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.says.is_enabled << c.says.screen_reader_enabled << c.says.reader_on_the_bus);
    EXPECT_EQ(screen_reader_runs(c.says), c.runs);
  }
}

// The watch over a bus of the test's own, and what it told.
class Watching {
 public:
  // A constructor cannot use ASSERT, so a bus that fails to open is recorded as a failure and
  // watch_ stays empty.
  explicit Watching(const std::string& address) {
    auto bus = BusConnection::open(address, Clock::now() + 5s);
    EXPECT_NE(bus, nullptr);
    if (!bus) return;
    // The watch reports while the test's thread goes on, so told_ is touched under the mutex here
    // and in told().
    watch_.emplace(std::move(bus), Clock::now() + 5s, [this](bool runs) {
      std::lock_guard lock(mutex_);
      told_.push_back(runs);
    });
  }
  bool first_look() { return watch_ && watch_->first_look(Clock::now() + 5s); }
  // Waits up to five seconds for the watch to say `runs`.
  bool says(bool runs) {
    // 250 looks 20 ms apart make the five seconds. Without a watch the answer is false for either
    // question, so waiting for `false` cannot pass by accident.
    for (int i = 0; i < 250 && watch_; ++i) {
      if (watch_->runs() == runs) return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }
  bool runs() const { return watch_ && watch_->runs(); }
  std::vector<bool> told() {
    std::lock_guard lock(mutex_);
    return told_;
  }
  void end() { watch_.reset(); }

 private:
  std::mutex mutex_;
  std::vector<bool> told_;
  // Declared last so that it is destroyed first: its callback uses the mutex and the list, which
  // must outlive it.
  std::optional<ScreenReaderWatch> watch_;
};

// A change that must not turn speech on is given time to have been seen.
void let_it_be_seen() { std::this_thread::sleep_for(300ms); }

TEST(ScreenReaderWatch, FollowsTheSwitchTheReaderAndTheLauncher) {
  if (!have_dbus_daemon()) GTEST_SKIP() << "no dbus-daemon";
  kravit_test::TemporaryDirectory dir(fs::temp_directory_path() / "kravit-bus-XXXXXX");
  kravit_test::FakeSessionBus bus(dir.path(), "false");
  ASSERT_NE(bus.address(), "");
  Watching watching(bus.address());
  EXPECT_FALSE(watching.first_look());

  ASSERT_TRUE(bus.tell("ScreenReaderEnabled true"));
  EXPECT_TRUE(watching.says(true)) << "GNOME's switch on";
  ASSERT_TRUE(bus.tell("ScreenReaderEnabled false"));
  EXPECT_TRUE(watching.says(false)) << "and off";

  ASSERT_TRUE(bus.tell("IsEnabled true"));
  // says(false) would return at once here, since the watch already says false; a wrong change
  // shows only after a pause.
  let_it_be_seen();
  EXPECT_FALSE(watching.runs()) << "accessibility on, no reader";
  ASSERT_TRUE(bus.screen_reader(true));
  EXPECT_TRUE(watching.says(true)) << "Orca started by hand";
  ASSERT_TRUE(bus.screen_reader(false));
  EXPECT_TRUE(watching.says(false)) << "Orca ended, accessibility left on";
  ASSERT_TRUE(bus.screen_reader(true));
  EXPECT_TRUE(watching.says(true)) << "Orca started again";
  ASSERT_TRUE(bus.tell("IsEnabled false"));
  EXPECT_TRUE(watching.says(false)) << "accessibility turned off";
  // The reader started above is still on the bus, so turning accessibility on again is enough.
  ASSERT_TRUE(bus.tell("IsEnabled true"));
  EXPECT_TRUE(watching.says(true));
  // The reader stays and accessibility was last on, so the false that follows comes from the
  // launcher's leaving.
  bus.launcher_leaves();
  EXPECT_TRUE(watching.says(false)) << "the launcher gone";
  // One entry for each change waited for above. The first look's false and accessibility turned on
  // without a reader add none.
  EXPECT_EQ(watching.told(),
            (std::vector<bool>{true, false, true, false, true, false, true, false}));
}

// What the first look finds, before the window's first frame.
TEST(ScreenReaderWatch, FirstLook) {
  if (!have_dbus_daemon()) GTEST_SKIP() << "no dbus-daemon";
  struct Case {
    const char* what;
    const char* answer;  // ScreenReaderEnabled; empty: no launcher
    bool is_enabled;
    bool reader;
    bool runs;
  };
  const Case cases[] = {
      {"GNOME's switch on", "true", false, false, true},
      {"nothing on", "false", false, false, false},
      {"Orca started by hand", "false", true, true, true},
      {"accessibility left on", "false", true, false, false},
      {"a program named orca, accessibility off", "false", false, true, false},
      {"no launcher", "", false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new bus for each row, so that no reader or switch is left over from the row before.
    kravit_test::TemporaryDirectory dir(fs::temp_directory_path() / "kravit-bus-XXXXXX");
    kravit_test::FakeSessionBus bus(dir.path(), c.answer, c.is_enabled);
    ASSERT_NE(bus.address(), "");
    // The reader must be there before the watch opens, or it would be found as a later change and
    // not by the first look.
    if (c.reader) {
      ASSERT_TRUE(bus.screen_reader(true));
    }
    Watching watching(bus.address());
    EXPECT_EQ(watching.first_look(), c.runs);
  }
}

// A launcher that never answers costs the first look its time and no
// more; the watch ends at once when it is destroyed, whatever it waits
// for, and tells nothing as it ends.
TEST(ScreenReaderWatch, ASilentLauncherHoldsNeitherTheLookNorTheEnd) {
  if (!have_dbus_daemon()) GTEST_SKIP() << "no dbus-daemon";
  kravit_test::TemporaryDirectory dir(fs::temp_directory_path() / "kravit-bus-XXXXXX");
  kravit_test::FakeSessionBus bus(dir.path(), "silent");
  ASSERT_NE(bus.address(), "");
  // The second round destroys the watch without waiting for its look, while the launcher's answer
  // is still owed.
  for (const bool wait_for_the_look : {true, false}) {
    SCOPED_TRACE(wait_for_the_look);
    auto connection = BusConnection::open(bus.address(), Clock::now() + 5s);
    ASSERT_NE(connection, nullptr);
    // Atomic because the callback may run on another thread, and declared before the watch so that
    // it outlives it.
    std::atomic<int> told = 0;
    auto start = Clock::now();
    std::optional<ScreenReaderWatch> watch;
    watch.emplace(std::move(connection), start + 300ms, [&](bool) { ++told; });
    if (wait_for_the_look) {
      // The call allows five seconds but the watch was given 300 ms, so returning within 800 ms
      // shows that the earlier limit holds.
      EXPECT_FALSE(watch->first_look(start + 5s));
      EXPECT_LT(Clock::now() - start, 800ms);
    }
    // Timed afresh, so that the wait for the look does not count against the end.
    start = Clock::now();
    watch.reset();
    EXPECT_LT(Clock::now() - start, 500ms);
    // Read after the watch is destroyed, so a report made during its end would be counted too.
    EXPECT_EQ(told, 0);
  }
}

// The session's bus gone: no screen reader, and the watch ends by itself.
TEST(ScreenReaderWatch, TheBusGoneIsNoScreenReader) {
  if (!have_dbus_daemon()) GTEST_SKIP() << "no dbus-daemon";
  kravit_test::TemporaryDirectory dir(fs::temp_directory_path() / "kravit-bus-XXXXXX");
  std::optional<kravit_test::FakeSessionBus> bus;
  bus.emplace(dir.path(), "true");
  ASSERT_NE(bus->address(), "");
  Watching watching(bus->address());
  EXPECT_TRUE(watching.first_look());
  // The switch was on and nobody turned it off, so the change to false can come only from losing
  // the bus.
  bus.reset();
  EXPECT_TRUE(watching.says(false));
  watching.end();
}

}  // namespace
}  // namespace console::host
