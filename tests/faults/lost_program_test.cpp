// The program run when the computer wins is not ours: one that crashes,
// cannot be executed, is a directory or names a missing interpreter must
// not stop the game from showing its message and going back to the menu.
#include <gtest/gtest.h>

#include <fstream>

#include "console/cp866.h"
#include "e2e/menu_model.h"
#include "fault_fixture.h"

namespace kravit_fault {
namespace {

namespace fs = std::filesystem;
using namespace console::literals;

struct LostProgram {
  std::string name;
  std::string script;  // the file's text; empty: a directory
  fs::perms perms;
};
void PrintTo(const LostProgram& l, std::ostream* os) { *os << l.name; }

constexpr fs::perms kExecutable = fs::perms::owner_all | fs::perms::group_read |
                                  fs::perms::group_exec | fs::perms::others_read |
                                  fs::perms::others_exec;
constexpr fs::perms kPlain =
    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read;

class LostProgramTest : public ::testing::TestWithParam<LostProgram> {};

TEST_P(LostProgramTest, GivingUpStillEndsInTheComputersMessage) {
  GameDirectory dir;
  dir.install_shipped_files();
  const fs::path lost = dir.game() / "lost.exe";
  if (GetParam().script.empty()) {
    fs::create_directory(lost);
  } else {
    std::ofstream(lost, std::ios::binary) << GetParam().script;
    fs::permissions(lost, GetParam().perms);
  }
  const auto before = dir.snapshot();
  // F10 takes effect once the line being typed is ended.
  const Outcome o = dir.run(kIntoGame + "key F10\nkey Enter\nshot " + dir.shot_path("lost.png") +
                            "\nkey Space\nshot " + dir.shot_path("menu.png") + "\n");
  EXPECT_EQ(o.exit_status, 0) << o.standard_error;
  kravit_test::ScreenModel won(kravit_test::kBlue);
  won.text(12, 30, "Компьютер выиграл!!!!!"_866, 14);
  EXPECT_TRUE(dir.shot("lost.png") == won.image())
      << "differs first at " << kravit_test::first_difference(dir.shot("lost.png"), won.image());
  EXPECT_TRUE(dir.shot("menu.png") == kravit_test::menu_screen().image());
  EXPECT_EQ(changed_files(before, dir.snapshot()), kNoFile);
}

INSTANTIATE_TEST_SUITE_P(
    Programs, LostProgramTest,
    ::testing::Values(LostProgram{"Crashes", "#!/bin/sh\nkill -SEGV $$\n", kExecutable},
                      LostProgram{"NotExecutable", "#!/bin/sh\nexit 0\n", kPlain},
                      LostProgram{"ADirectory", "", kExecutable},
                      LostProgram{"MissingInterpreter", "#!/nonexistent/sh\n", kExecutable},
                      LostProgram{"NotAProgram",
                                  "\x7F"
                                  "ELF garbage",
                                  kExecutable}),
    [](const auto& info) { return info.param.name; });

// The game waits for lost.exe itself, not for what lost.exe leaves running
// in the background when it ends (here: a sleep of 10 s at most).
TEST(LostProgramLeavesAHelper, TheGameGoesOnOnceLostExeHasEnded) {
  GameDirectory dir;
  dir.install_shipped_files();
  const auto pid_file = dir.io() / "helper.pid";
  std::ofstream(dir.game() / "lost.exe")
      << "#!/bin/sh\nsleep 10 2>/dev/null &\necho $! > '" << pid_file.string() << "'\nexit 0\n";
  fs::permissions(dir.game() / "lost.exe", kExecutable);
  const Outcome o = dir.run(kIntoGame + "key F10\nkey Enter\nkey Space\nshot " +
                            dir.shot_path("menu.png") + "\n");
  EXPECT_EQ(o.exit_status, 0) << o.standard_error;
  EXPECT_TRUE(dir.shot("menu.png") == kravit_test::menu_screen().image());

  const RecordedProcess helper = end_recorded_process(pid_file);
  ASSERT_TRUE(helper.ran) << "lost.exe never ran";
  EXPECT_TRUE(helper.was_running) << "the game waited for the helper lost.exe left behind";
}

// A lost.exe that ends at once, leaving behind a process that holds its
// socket and asks the host for its news (kind 3, empty) over and over,
// never reading one reply: the game must not stay stuck sending them, but
// reap lost.exe and go back to its menu.
TEST(LostProgramLeavesAHelper, ThatAsksWithoutReadingAndTheGameGoesOn) {
  GameDirectory dir;
  dir.install_shipped_files();
  const auto pid_file = dir.io() / "helper.pid";
  std::ofstream(dir.game() / "lost.exe")
      << "#!/bin/sh\n(while printf '\\003\\000\\000\\000\\000\\000\\000\\000'; do :; done)"
         " >&3 2>/dev/null &\necho $! > '"
      << pid_file.string() << "'\nexit 0\n";
  fs::permissions(dir.game() / "lost.exe", kExecutable);
  const Outcome o = dir.run(kIntoGame + "key F10\nkey Enter\nkey Space\nshot " +
                            dir.shot_path("menu.png") + "\n");
  EXPECT_EQ(o.exit_status, 0) << o.standard_error;
  EXPECT_TRUE(dir.shot("menu.png") == kravit_test::menu_screen().image());

  ASSERT_TRUE(end_recorded_process(pid_file).ran) << "lost.exe never ran";
}

}  // namespace
}  // namespace kravit_fault
