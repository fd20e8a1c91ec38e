/*
 * Checks how a program's arguments become an action with optional scaling and speech choices, and
 * the texts that answer a usage error, --help and --version. The parser is run both with the
 * player's options and without them, the latter for programs that accept no argument. The parsing
 * cases are plain tables, each line parsed afresh, so none depends on another.
 */
#include "console/host/kit/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace console::host {
namespace {

using Action = CommandLine::Action;

// Takes a vector so that the tests can pass a braced list. With player_options false, even --help
// is refused.
CommandLine parse(const std::vector<std::string_view>& arguments, bool player_options = true) {
  return parse_command_line(arguments, player_options);
}

TEST(CommandLine, TheGamesOptions) {
  struct Case {
    std::vector<std::string_view> arguments;
    CommandLine expected;
  };
  // A speech left out of the expected value means unset, which differs from the false of
  // --no-speech. "--scaling" takes the next word as its value whatever it is, so "--scaling
  // --help" is an error and not a call for help. Reading goes on after --help, which is why
  // "--help extra" fails too.
  const Case cases[] = {
      {{}, {Action::run, std::nullopt}},
      {{"--help"}, {Action::help, std::nullopt}},
      {{"--version"}, {Action::version, std::nullopt}},
      {{"--version", "--help"}, {Action::version, std::nullopt}},  // the first is answered
      {{"--scaling=sharp"}, {Action::run, Scaling::sharp}},
      {{"--scaling=pixel-perfect"}, {Action::run, Scaling::pixel_perfect}},
      {{"--scaling=smooth"}, {Action::run, Scaling::smooth}},
      {{"--scaling", "smooth"}, {Action::run, Scaling::smooth}},
      {{"--scaling=smooth", "--scaling", "sharp"}, {Action::run, Scaling::sharp}},  // the last
      {{"--scaling=smooth", "--help"}, {Action::help, Scaling::smooth}},
      {{"--speech"}, {Action::run, std::nullopt, true}},
      {{"--no-speech"}, {Action::run, std::nullopt, false}},
      {{"--speech", "--no-speech"}, {Action::run, std::nullopt, false}},  // the last
      {{"--no-speech", "--scaling=crt", "--speech"}, {Action::run, Scaling::crt, true}},
      // Wrong: whatever else the line holds.
      {{"--scaling"}, {Action::usage_error, std::nullopt}},
      {{"--scaling="}, {Action::usage_error, std::nullopt}},
      {{"--scaling=blurry"}, {Action::usage_error, std::nullopt}},
      {{"--scaling=Sharp"}, {Action::usage_error, std::nullopt}},
      {{"--scaling", "--help"}, {Action::usage_error, std::nullopt}},
      {{"--scalingsmooth"}, {Action::usage_error, std::nullopt}},
      {{"--speech=yes"}, {Action::usage_error, std::nullopt}},
      {{"--speech", "yes"}, {Action::usage_error, std::nullopt}},
      {{"--Speech"}, {Action::usage_error, std::nullopt}},
      {{"--help", "extra"}, {Action::usage_error, std::nullopt}},
      {{"-h"}, {Action::usage_error, std::nullopt}},
      {{"--HELP"}, {Action::usage_error, std::nullopt}},
      {{""}, {Action::usage_error, std::nullopt}},
      {{"-"}, {Action::usage_error, std::nullopt}},
      {{"--"}, {Action::usage_error, std::nullopt}},
  };
  for (const Case& c : cases) {
    std::string shown;
    // The brackets make an empty argument visible, as "[]", and show where one ends and the next
    // begins.
    for (const auto a : c.arguments) shown += "[" + std::string(a) + "]";
    SCOPED_TRACE(shown);
    const CommandLine got = parse(c.arguments);
    EXPECT_EQ(got.action, c.expected.action);
    // After a usage error only the action is checked; what scaling and speech then hold is left
    // open.
    if (got.action != Action::usage_error) {
      EXPECT_EQ(got.scaling, c.expected.scaling);
      EXPECT_EQ(got.speech, c.expected.speech);
    }
  }
}

// The animations are started with no argument; any is a usage error.
TEST(CommandLine, AProgramWithoutOptionsTakesNoArgument) {
  EXPECT_EQ(parse({}, false).action, Action::run);
  // The empty string counts as an argument as well, unlike an empty list, which runs the program.
  for (const std::string_view argument :
       {"--help", "--version", "--scaling=sharp", "--speech", "--no-speech", "x", ""})
    EXPECT_EQ(parse({argument}, false).action, Action::usage_error) << argument;
}

TEST(CommandLine, UsageIsOneLineNamingEveryOption) {
  EXPECT_EQ(usage_line("kravit", true),
            "usage: kravit [--help | --version | --scaling=sharp|pixel-perfect|smooth|crt]"
            " [--speech | --no-speech]");
  EXPECT_EQ(usage_line("win", false), "usage: win");
  EXPECT_EQ(version_line(), "kravit " KRAVIT_VERSION);
  const std::string help = help_text("kravit");
  // rfind from position 0 can match only at the start, so the help must open with the usage line
  // and a line break.
  EXPECT_EQ(help.rfind(usage_line("kravit", true) + "\n", 0), 0u);
  // Only the presence of these words is required, so the help can be reworded freely around them.
  for (const char* mentioned :
       {"--scaling", "pixel-perfect", "--speech", "--no-speech", "speech-dispatcher",
        "Print Screen", "Pause", "F12", "F9", "Alt+Enter", "Right Ctrl", "window.conf"})
    EXPECT_NE(help.find(mentioned), std::string::npos) << mentioned;
}

}  // namespace
}  // namespace console::host
