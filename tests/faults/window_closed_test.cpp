// The window closed at awkward moments: the program ends at once with
// status 0 and leaves every file whole, as it was or with whole added lines.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "e2e/city_fixture.h"
#include "fault_fixture.h"

namespace kravit_fault {
namespace {

constexpr double kTick = 65536.0 / 1193182.0;  // seconds

enum class Files { shipped, quickly_won };

struct Closing {
  std::string name;
  std::string script;            // ends by closing
  std::string may_add;           // a city (UTF-8) that may have reached the а file
  std::optional<int> closed_at;  // ticks since start, when sound must stop
  Files files = Files::shipped;
};
void PrintTo(const Closing& c, std::ostream* os) { *os << c.name; }

// A game the player wins with "аш", "яш": "шуя" is the one ш city.
void install_quickly_won(const GameDirectory& dir) {
  kravit_test::CityFixture cities(dir.game());
  cities.master_city(282, "шуя");
  cities.player_city("аш");
  cities.player_city("яш");
  cities.write_all();
}

// The latest moment, in seconds, any sound of the log still played.
double sound_end(const std::string& log) {
  std::istringstream lines(log);
  double start = 0, length = 0, frequency = 0, latest = 0;
  while (lines >> start >> length >> frequency) latest = std::max(latest, start + length);
  return latest;
}

class WindowClosed : public ::testing::TestWithParam<Closing> {};

TEST_P(WindowClosed, EndsAtOnceAndLeavesNoHalfFile) {
  GameDirectory dir;
  if (GetParam().files == Files::shipped)
    dir.install_shipped_files();
  else
    install_quickly_won(dir);
  auto before = dir.snapshot();
  const std::string log = (dir.io() / "sound.log").string();
  Launch launch;
  launch.script = GetParam().script;
  launch.environment = {{"KRAVIT_SOUND_LOG", log}};
  const Outcome o = dir.run(launch);
  EXPECT_EQ(o.exit_status, 0) << o.standard_error;
  EXPECT_EQ(o.standard_error.find("Error"), std::string::npos) << o.standard_error;

  auto after = dir.snapshot();
  const std::string a = letter_file("а");
  if (!GetParam().may_add.empty() && after[a] != before[a]) {
    EXPECT_EQ(after[a], before[a] + cp866(GetParam().may_add) + "\r\n");
  }
  before.erase(a), after.erase(a);
  EXPECT_EQ(changed_files(before, after), kNoFile);

  if (GetParam().closed_at) {
    const std::string played = file_bytes(log);
    EXPECT_GT(sound_end(played), 0) << "nothing was heard at all";
    EXPECT_LE(sound_end(played), *GetParam().closed_at * kTick + 1e-6)
        << "sound went on after the window was closed";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Moments, WindowClosed,
    ::testing::Values(
        Closing{"WhileTypingACity", kIntoGame + "type абак\nend\n", "", {}},
        Closing{"RightAfterAnAcceptedCity", kIntoGame + typed("абакан") + "end\n", "", {}},
        Closing{"WhileTypingACityToAdd", kIntoAdding + "type азиму\nend\n", "", {}},
        Closing{
            "RightAfterACityIsAdded", kIntoAdding + typed("азимутск") + "end\n", "азимутск", {}},
        Closing{"WhileTheAnswerIsTyped",
                kIntoAdding + typed("азимутск") + "type д\nend\n",
                "азимутск",
                {}},
        Closing{"AtTheEndOfTheScript", kIntoAdding + typed("азимутск"), "азимутск", {}},
        // The title letters are still flying at tick 100.
        Closing{"DuringTheTitleFlight", "wait 100\nend\n", "", 100},
        // The menu waits from tick 481; the farewell melody would last about 62 ticks.
        Closing{"DuringTheFarewellMelody",
                std::string(kSkipIntro) + "key Up\nkey Enter\nwait 5\nend\n", "", 481 + 5},
        // The cat animation starts at once on the won game and lasts 546 ticks.
        Closing{"DuringTheCatAnimation", kIntoGame + typed("аш") + typed("яш") + "wait 100\nend\n",
                "", 481 + 100, Files::quickly_won}),
    [](const auto& info) { return info.param.name; });

// A program the game runs that is not ours knows nothing of the window.
// Closing the window while it runs must still end the game at once, not
// when that program ends by itself (here: after 10 s of sleep), which
// would leave its mark.
TEST(WindowClosedDuringLostProgram, EndsTheGameWithoutWaitingForIt) {
  GameDirectory dir;
  dir.install_shipped_files();
  const auto pid_file = dir.io() / "lost.pid";
  const auto sleep_pid_file = dir.io() / "sleep.pid";
  // The game kills lost.exe, not the sleep it waits for: that one is
  // recorded before lost.exe says it runs, so that the test ends it too,
  // and it holds none of the test's descriptors, so that nothing waits on
  // it meanwhile (the test's output reaches CTest through a pipe).
  std::ofstream(dir.game() / "lost.exe")
      << "#!/bin/sh\nexec </dev/null >/dev/null 2>&1\nsleep 10 &\necho $! > '"
      << sleep_pid_file.string() << "'\necho $$ > '" << pid_file.string() << "'\nwait $!\ntouch '"
      << (dir.io() / "lost.done").string() << "'\n";
  std::filesystem::permissions(dir.game() / "lost.exe", std::filesystem::perms::owner_all);
  const Outcome o = dir.run(kIntoGame + "key F10\nkey Enter\nend\n");
  EXPECT_EQ(o.exit_status, 0) << o.standard_error;

  const bool ran = end_recorded_process(pid_file).ran;
  end_recorded_process(sleep_pid_file);
  ASSERT_TRUE(ran) << "lost.exe never ran";
  EXPECT_FALSE(std::filesystem::exists(dir.io() / "lost.done"))
      << "the game waited for lost.exe to end after the window was closed";
}

}  // namespace
}  // namespace kravit_fault
