// The thread sanitizer's suppressions as its run gives them: libdbus's own
// lock order is let pass, and an inversion of the program's own beside it
// still fails the run. Built only with the thread sanitizer.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fake_session_bus.h"
#include "support/shell_tools.h"
#include "support/test_files.h"

namespace {

namespace fs = std::filesystem;

TEST(ThreadSuppressions, LetPassLibdbusOwnLockOrderButNotOurs) {
  if (!kravit_test::have("dbus-daemon")) GTEST_SKIP() << "no dbus-daemon";
  kravit_test::TemporaryDirectory dir(fs::temp_directory_path() / "kravit-locks-XXXXXX");
  kravit_test::FakeSessionBus bus(dir.path(), "");
  ASSERT_NE(bus.address(), "");
  struct Case {
    const char* what;
    const char* probe_argument;
    std::string options;
    bool reported;
  };
  const Case cases[] = {
      {"libdbus's own order", "", "suppressions=" THREAD_SUPPRESSIONS, false},
      {"the same with nothing suppressed", "", "", true},
      {"ours beside it", "ours", "suppressions=" THREAD_SUPPRESSIONS, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string output = kravit_test::output_of(
        "TSAN_OPTIONS='" + c.options + "' DBUS_SESSION_BUS_ADDRESS='" + bus.address() + "' " +
        LOCK_ORDER_PROBE + " " + c.probe_argument + " 2>&1; echo \"exit $?\"");
    const bool reported = output.find("lock-order-inversion") != std::string::npos;
    EXPECT_EQ(reported, c.reported) << output;
    EXPECT_NE(output.find(c.reported ? "exit 66\n" : "exit 0\n"), std::string::npos) << output;
  }
}

}  // namespace
