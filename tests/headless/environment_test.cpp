// Variables the headless host cannot use end every program at once with
// status 2 and a message naming the variable.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <tuple>

#include "console/program.h"
#include "support/headless_runner.h"

namespace kravit_test {
namespace {

// A variable and a value the host must refuse. The printer puts the value in quotes so that
// leading and trailing blanks show in a failure.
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
  const Outcome r =
      run.run(program.path, "key Space\nwait 100\n", {{variable.name, variable.value}});
  EXPECT_EQ(r.exit_status, console::kExitHostFailure) << r.standard_error;
  EXPECT_NE(r.standard_error.find(variable.name), std::string::npos) << r.standard_error;
}

INSTANTIATE_TEST_SUITE_P(
    Variables, BadEnvironmentTest,
    testing::Combine(
        testing::Values(Program{KRAVIT_BINARY}, Program{START_BINARY}, Program{WIN_BINARY}),
        testing::Values(
            BadVariable{"KRAVIT_SCRIPT", "."}, BadVariable{"KRAVIT_SOUND_LOG", "/dev/full"},
            BadVariable{"KRAVIT_SOUND_LOG", "."}, BadVariable{"KRAVIT_CLOCK", " 1: 2: 3"},
            BadVariable{"KRAVIT_CLOCK", "+1:+1:+1"}, BadVariable{"KRAVIT_CLOCK", "-0:-0:-0"},
            BadVariable{"KRAVIT_CLOCK", "1:2:3"}, BadVariable{"KRAVIT_CLOCK", "12:00:00 "})));

// A log must be a file of its own (or a terminal): what else a path may
// name is refused at once, naming the variable. A FIFO without a reader
// would hold the start for ever, one with a reader or a device would take
// the log away from the file a test reads.
TEST(LogVariables, WhatIsNotARegularFileIsRefusedAtOnce) {
  struct Case {
    const char* what;
    std::function<std::string(const std::filesystem::path&)> make;  // the path, from a folder
  };
  int reader = -1;
  const Case cases[] = {
      {"a directory", [](const std::filesystem::path& folder) { return folder.string(); }},
      {"a FIFO without a reader",
       [](const std::filesystem::path& folder) {
         const auto fifo = folder / "fifo";
         EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
         return fifo.string();
       }},
      {"a FIFO with a reader",
       [&](const std::filesystem::path& folder) {
         const auto fifo = folder / "fifo";
         EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
         reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
         EXPECT_GE(reader, 0);
         return fifo.string();
       }},
      {"a device", [](const std::filesystem::path&) { return std::string("/dev/null"); }},
  };
  for (const char* variable : {"KRAVIT_SOUND_LOG", "KRAVIT_SPEECH_LOG"})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(variable) + ", " + c.what);
      HeadlessRunner run;
      const std::string path = c.make(run.io());
      const auto start = std::chrono::steady_clock::now();
      const Outcome r = run.run(KRAVIT_BINARY, "wait 100\n", {{variable, path}});
      EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
      EXPECT_EQ(r.exit_status, console::kExitHostFailure) << r.standard_error;
      EXPECT_EQ(r.standard_error.rfind("kravit: cannot write the ", 0), 0u) << r.standard_error;
      EXPECT_NE(r.standard_error.find(path + " (" + variable + "): "), std::string::npos)
          << r.standard_error;
      if (reader >= 0) ::close(reader), reader = -1;
    }
}

// A log that cannot take its next line (a full disk; here a file-size
// limit) ends the run with status 2 and says so; the log holds whole
// lines only, the last one written before.
TEST(LogVariables, ALogThatFillsUpFailsTheRunAndKeepsWholeLines) {
  struct Case {
    const char* variable;
    const char* what;
    int fields;  // of each line
  };
  const Case cases[] = {
      {"KRAVIT_SOUND_LOG", "sound log", 3},
      {"KRAVIT_SPEECH_LOG", "speech log", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.variable);
    HeadlessRunner run;
    Launch launch;
    launch.program = KRAVIT_BINARY;
    launch.script = "wait 400\nkey Space\nwait 400\n";
    // The other log named too (empty: none), so that the suite's speech
    // log does not meet the limit first.
    launch.environment = {{"KRAVIT_SPEECH_LOG", ""}, {c.variable, "test.log"}};
    launch.file_size_limit = 100;
    const Outcome r = run.run(launch);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exit_status, console::kExitHostFailure) << r.standard_error;
    const std::string said = std::string("cannot write the ") + c.what + " test.log (" +
                             c.variable + "): File too large\n";
    EXPECT_EQ(r.standard_error.rfind("kravit: ", 0), 0u) << r.standard_error;
    EXPECT_NE(r.standard_error.find(said), std::string::npos) << r.standard_error;
    const std::string log = run.file_bytes("test.log");
    EXPECT_LE(log.size(), 100u);
    if (!log.empty()) {
      EXPECT_EQ(log.back(), '\n') << log;
    }
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
      std::istringstream fields(line);
      int count = 0;
      for (std::string field; fields >> field;) ++count;
      EXPECT_GE(count, c.fields) << line;
    }
  }
}

}  // namespace
}  // namespace kravit_test
