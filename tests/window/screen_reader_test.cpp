#include "console/host/window/screen_reader.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "fake_session_bus.h"
#include "support/test_files.h"

namespace console::host {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

bool have_dbus_daemon() { return std::system("command -v dbus-daemon >/dev/null 2>&1") == 0; }

// A socket that takes connections into its backlog and never answers: a
// bus that is stuck.
class StuckSocket {
 public:
  explicit StuckSocket(const fs::path& path) : fd_(::socket(AF_UNIX, SOCK_STREAM, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.string().copy(address.sun_path, sizeof address.sun_path - 1);
    if (::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd_, 16) != 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~StuckSocket() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool listening() const { return fd_ >= 0; }

 private:
  int fd_;
};

TEST(SessionBusAddress, TheEnvironmentsOrTheRuntimeFoldersSocket) {
  kravit_test::TemporaryDirectory dir(fs::temp_directory_path() / "kravit-bus-XXXXXX");
  const fs::path with_socket = dir.path() / "with", with_file = dir.path() / "file",
                 empty = dir.path() / "empty";
  for (const fs::path& p : {with_socket, with_file, empty}) fs::create_directories(p);
  StuckSocket socket(with_socket / "bus");
  ASSERT_TRUE(socket.listening());
  kravit_test::write_file(with_file / "bus", "not a socket");
  struct Case {
    const char* what;
    const char* address;
    std::string runtime_dir;
    std::optional<std::string> expected;
  };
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
    EXPECT_EQ(
        session_bus_address(c.address, c.runtime_dir.empty() ? nullptr : c.runtime_dir.c_str()),
        c.expected);
  }
}

// What the desktop says, and that no way of failing costs more than the
// time given: a bus stuck, a launcher that never answers, none at all.
TEST(ScreenReader, AsksTheAccessibilityBusWithinItsTime) {
  if (!have_dbus_daemon()) GTEST_SKIP() << "no dbus-daemon";
  struct Case {
    const char* what;
    const char* answer;  // the launcher's; empty: none on the bus; null: no bus but the socket
    std::chrono::milliseconds within;
    bool expected;
  };
  const Case cases[] = {
      {"a screen reader runs", "true", 5000ms, true},
      {"none runs", "false", 5000ms, false},
      {"no accessibility bus", "", 5000ms, false},
      {"a launcher that never answers", "silent", 300ms, false},
      {"a bus that never answers", nullptr, 300ms, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    kravit_test::TemporaryDirectory dir(fs::temp_directory_path() / "kravit-bus-XXXXXX");
    std::optional<kravit_test::FakeSessionBus> bus;
    std::optional<StuckSocket> stuck;
    std::string address;
    if (c.answer) {
      bus.emplace(dir.path(), c.answer);
      address = bus->address();
      ASSERT_NE(address, "") << "the bus did not start";
    } else {
      stuck.emplace(dir.path() / "stuck");
      ASSERT_TRUE(stuck->listening());
      address = "unix:path=" + (dir.path() / "stuck").string();
    }
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(screen_reader_enabled(address, c.within), c.expected);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, c.within + 200ms);
  }
}

TEST(ScreenReader, NoBusIsNoScreenReader) {
  kravit_test::TemporaryDirectory dir(fs::temp_directory_path() / "kravit-bus-XXXXXX");
  for (const std::string& address :
       {"unix:path=" + (dir.path() / "none").string(), std::string("nonsense"), std::string()}) {
    SCOPED_TRACE(address);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(screen_reader_enabled(address, 5000ms));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
  }
}

}  // namespace
}  // namespace console::host
