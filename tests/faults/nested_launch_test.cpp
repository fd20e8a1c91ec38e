// A lost.exe that asks the game's host to launch lost.exe again, then ends.
// The launches must nest no deeper than the host's limit, the one past it
// failing as a missing program does, and the game must go on to the
// computer's message, not fill the machine with processes.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "console/cp866.h"
#include "console/host/remote/launch_server.h"
#include "e2e/menu_model.h"
#include "fault_fixture.h"

namespace kravit_fault {
namespace {

namespace fs = std::filesystem;
using namespace console::literals;

int count(const std::string& text, const std::string& part) {
  int n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(LostProgramLaunchesItself, NestsNoDeeperThanTheLimit) {
  GameDirectory dir;
  dir.install_shipped_files();
  const auto pids = dir.io() / "lost.pids";
  // A launch request (kind 6) of the 8 bytes "lost.exe", on the socket's fd 3.
  std::ofstream(dir.game() / "lost.exe")
      << "#!/bin/sh\necho $$ >> '" << pids.string() << "'\n"
      << "printf '\\006\\000\\000\\000\\010\\000\\000\\000lost.exe' >&3\n";
  fs::permissions(dir.game() / "lost.exe", fs::perms::owner_all);
  const Outcome o = dir.run(kIntoGame + "key F10\nkey Enter\nshot " + dir.shot_path("lost.png") +
                            "\nkey Space\nshot " + dir.shot_path("menu.png") + "\n");
  EXPECT_EQ(o.exit_status, 0) << o.standard_error;
  EXPECT_EQ(count(file_bytes(pids), "\n"), console::host::remote::kDeepestLaunch);
  EXPECT_EQ(count(o.standard_error, "lost.exe: not found\n"), 1) << o.standard_error;

  kravit_test::ScreenModel won(kravit_test::kBlue);
  won.text(12, 30, "Компьютер выиграл!!!!!"_866, 14);
  EXPECT_TRUE(dir.shot("lost.png") == won.image());
  EXPECT_TRUE(dir.shot("menu.png") == kravit_test::menu_screen().image());
}

}  // namespace
}  // namespace kravit_fault
