// How a program ends: normally, by a run-time error, by the end of the
// session, or because its host could not start.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "console/host/headless/headless_host.h"
#include "console/program.h"
#include "support/headless_runner.h"

namespace kravit_test {
namespace {

// A headless host that records the order of what the program's end does.
class RecordingHost : public console::host::HeadlessHost {
 public:
  RecordingHost() : HeadlessHost({}, 0, ".") {}
  void restore_display() override { events.push_back("restore"); }
  void show_error(std::string_view line) override { events.push_back("show " + std::string(line)); }
  std::vector<std::string> events;
};

// Mode 9 has 25 rows of 14 pixels, so moving to row 26 raises error 5. That move is the third
// console call in the lambda, matching the 3 in the message. The event list fixes the order: the
// display is restored first, then the error is shown.
TEST(ProgramEnd, RuntimeErrorRestoresTheDisplayThenReportsAndFails) {
  RecordingHost host;
  testing::internal::CaptureStderr();
  const int status = console::run_on_host(host, [] {
    console::clear_screen();
    console::set_screen_mode(9);
    console::move_cursor(26, 1);
    console::print_text("never");
  });
  const std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, console::kExitRuntimeError);
  EXPECT_EQ(printed, "Error 5 at pgm-ctr: 3\n");
  EXPECT_EQ(host.events, (std::vector<std::string>{"restore", "show Error 5 at pgm-ctr: 3"}));
}

// With early false the lambda simply returns; with true it leaves through end_program. Both must
// give status 0 and a single restore, with no error shown.
TEST(ProgramEnd, NormalEndAndEndProgramBothRestoreAndSucceed) {
  for (const bool early : {false, true}) {
    RecordingHost host;
    const int status = console::run_on_host(host, [early] {
      console::set_screen_mode(12);
      if (early) console::end_program();
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(host.events, std::vector<std::string>{"restore"});
  }
}

TEST(ProgramEnd, EndOfScriptClosesAWaitingProgram) {
  RecordingHost host;
  bool got_past = false;
  const int status = console::run_on_host(host, [&] {
    console::set_screen_mode(9);
    // No key ever arrives, so the loop cannot finish by its own condition. The program has to be
    // left from inside the wait, which got_past staying false confirms.
    while (console::poll_key().empty()) {
    }
    got_past = true;
  });
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(got_past);
}

// One way to stop the host from starting: the settings and script to run with, and a piece of text
// that standard error must contain. GoogleTest finds PrintTo by argument-dependent lookup and
// names the case by its message.
struct HostFailure {
  std::vector<std::pair<std::string, std::string>> environment;
  std::string script;
  std::string message;
  friend void PrintTo(const HostFailure& f, std::ostream* os) { *os << f.message; }
};

class HostFailureTest : public testing::TestWithParam<HostFailure> {};

TEST_P(HostFailureTest, GivesAClearMessageAndStatusTwo) {
  HeadlessRunner run;
  const Outcome r = run.run(KRAVIT_BINARY, GetParam().script, GetParam().environment);
  EXPECT_EQ(r.exit_status, console::kExitHostFailure);
  // Only a substring is required, so other text around the message does not matter.
  EXPECT_NE(r.standard_error.find(GetParam().message), std::string::npos) << r.standard_error;
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, HostFailureTest,
    testing::Values(
        HostFailure{{}, "key Enter\nfly away\n", "script line 2: unknown command \"fly\""},
        HostFailure{{}, "key NoSuchKey\n", "script line 1: unknown key \"NoSuchKey\""},
        HostFailure{{}, "wait soon\n", "script line 1: wait needs a number of ticks"},
        HostFailure{{{"KRAVIT_CLOCK", "25:00:00"}}, "", "KRAVIT_CLOCK is \"25:00:00\""},
        HostFailure{{{"KRAVIT_HOST", "teletype"}}, "", "KRAVIT_HOST is \"teletype\""},
        HostFailure{{{"KRAVIT_SCRIPT", "/nonexistent/script"}}, "", "cannot read the script"},
        HostFailure{{{"KRAVIT_HOST", "window"},
                     {"DISPLAY", ""},
                     {"WAYLAND_DISPLAY", ""},
                     {"SDL_VIDEODRIVER", "x11"}},
                    "",
                    "cannot open a window"}));

}  // namespace
}  // namespace kravit_test
