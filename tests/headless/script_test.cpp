// Scripts whose waits would carry the virtual clock past what it can hold.
#include "console/host/headless/script.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "console/program.h"
#include "support/headless_runner.h"

namespace kravit_test {
namespace {

using console::host::parse_script;

// A script and the part of the error text that names the offending line.
struct LongWait {
  std::string script;
  std::string message;
  friend void PrintTo(const LongWait& w, std::ostream* os) { *os << w.message; }
};

class LongWaitTest : public testing::TestWithParam<LongWait> {};

// A parse that succeeds reaches FAIL. Only the line prefix is searched for, so the rest of the
// message may change freely.
TEST_P(LongWaitTest, IsABadScriptLine) {
  try {
    parse_script(GetParam().script);
    FAIL() << "parsed";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find(GetParam().message), std::string::npos) << e.what();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Waits, LongWaitTest,
    testing::Values(LongWait{"wait 6400000000000\n", "script line 1: "},
                    LongWait{"wait 9223372036854775807\n", "script line 1: "},
                    LongWait{"key Space\nwait 1000000000000\nwait 1\n", "script line 3: "},
                    LongWait{"wait 600000000000\nkey Space\nwait 600000000000\n",
                             "script line 3: "}));

// A wait past the clock's range once wrapped it and was skipped.
TEST(LongWait, EndsTheProgramWithStatusTwo) {
  for (const char* script : {"wait 6400000000000\n", "key Space\nwait 9223372036854775807\n"}) {
    HeadlessRunner run;
    const Outcome r = run.run(KRAVIT_BINARY, script);
    EXPECT_EQ(r.exit_status, console::kExitHostFailure) << script;
    EXPECT_NE(r.standard_error.find("wait"), std::string::npos) << r.standard_error;
  }
}

// 400000000000 + 600000000000 makes exactly 1000000000000, the largest total allowed. The size of
// 3 counts the key command along with both waits.
TEST(LongWait, TheLongestTotalIsAccepted) {
  EXPECT_EQ(parse_script("wait 400000000000\nkey Space\nwait 600000000000\n").size(), 3u);
}

}  // namespace
}  // namespace kravit_test
