// Variables the headless host cannot use end every program at once with
// status 2 and a message naming the variable.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <tuple>

#include "console/program.h"
#include "support/headless_runner.h"

namespace kravit_test {
namespace {

struct BadVariable {
  std::string name;
  std::string value;
  friend void PrintTo(const BadVariable& v, std::ostream* os) {
    *os << v.name << "=\"" << v.value << '"';
  }
};

// A program, printed (and so named in the test's name) by its file name
// alone: the same from build to build and directory to directory.
struct Program {
  std::string path;
  friend void PrintTo(const Program& p, std::ostream* os) {
    *os << std::filesystem::path(p.path).filename().string();
  }
};

class BadEnvironmentTest : public testing::TestWithParam<std::tuple<Program, BadVariable>> {};

TEST_P(BadEnvironmentTest, EndsWithStatusTwoNamingTheVariable) {
  const auto& [program, variable] = GetParam();
  HeadlessRunner run;
  const Outcome r = run.run(program.path, "key Space\nwait 100\n", {{variable.name, variable.value}});
  EXPECT_EQ(r.exit_status, console::kExitHostFailure) << r.standard_error;
  EXPECT_NE(r.standard_error.find(variable.name), std::string::npos) << r.standard_error;
}

INSTANTIATE_TEST_SUITE_P(
    Variables, BadEnvironmentTest,
    testing::Combine(testing::Values(Program{KRAVIT_BINARY}, Program{START_BINARY},
                                     Program{WIN_BINARY}),
                     testing::Values(BadVariable{"KRAVIT_SCRIPT", "."},
                                     BadVariable{"KRAVIT_SOUND_LOG", "/dev/full"},
                                     BadVariable{"KRAVIT_SOUND_LOG", "."},
                                     BadVariable{"KRAVIT_CLOCK", " 1: 2: 3"},
                                     BadVariable{"KRAVIT_CLOCK", "+1:+1:+1"},
                                     BadVariable{"KRAVIT_CLOCK", "-0:-0:-0"},
                                     BadVariable{"KRAVIT_CLOCK", "1:2:3"},
                                     BadVariable{"KRAVIT_CLOCK", "12:00:00 "})));

}  // namespace
}  // namespace kravit_test
