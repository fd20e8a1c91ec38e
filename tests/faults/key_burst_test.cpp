// Bursts of ten thousand keys in the menu and in the line editor: the game
// keeps up, keeps its memory, and answers the next ordinary keys.
#include <gtest/gtest.h>

#include "e2e/menu_model.h"
#include "fault_fixture.h"

namespace kravit_fault {
namespace {

using kravit_test::first_difference;
using kravit_test::menu_screen;

constexpr int kBurst = 10000;
constexpr long kMemoryBoundKb = 200 * 1024;

void expect_screen(const GameDirectory& dir, const std::string& shot,
                   const kravit_test::ScreenModel& want) {
  const Image got = dir.shot(shot);
  EXPECT_TRUE(got == want.image())
      << shot << " differs first at " << first_difference(got, want.image());
}

TEST(KeyBurst, TenThousandDownsInTheMenu) {
  GameDirectory dir;
  dir.install_shipped_files();
  std::string script = kSkipIntro;
  for (int i = 0; i < kBurst; ++i) script += "key Down\n";
  script += "shot " + dir.shot_path("burst.png") + "\nkey Up\nshot " + dir.shot_path("up.png") +
            "\nkey Down\nkey Down\nkey Enter\nshot " + dir.shot_path("game.png") + "\n";
  const Outcome o = dir.run(script);
  EXPECT_EQ(o.exit_status, 0) << o.standard_error;
  EXPECT_LT(o.max_rss_kb, kMemoryBoundKb);
  // 10000 moves are whole rounds of four; every round leaves the same pixels.
  expect_screen(dir, "burst.png", menu_screen({2, 3, 4, 1}));
  expect_screen(dir, "up.png", menu_screen({2, 3, 4, 1, 4}));
  EXPECT_EQ(inverted_rows(dir.shot("game.png"), 45), std::vector<int>{3});
}

// "а" and then letters and digits round and round, one key each: which 255
// keys the editor kept shows in the file.
const std::vector<std::string> kRound = {"б", "в", "г", "д", "е", "ж", "з", "и", "й", "0",
                                         "1", "2", "3", "4", "5", "6", "7", "8", "9"};
std::string keys(int count) {
  std::string line = "а";
  for (int i = 1; i < count; ++i) line += kRound[i % kRound.size()];
  return line;
}

TEST(KeyBurst, TenThousandCharactersTypedOnTheAddingScreen) {
  GameDirectory dir;
  dir.install_shipped_files();
  const std::string original = dir.read(letter_file("а"));
  const Outcome o = dir.run(kIntoAdding + "type " + keys(kBurst) + "\nkey Enter\n" + typed("н") +
                            "shot " + dir.shot_path("menu.png") + "\n");
  EXPECT_EQ(o.exit_status, 0) << o.standard_error;
  EXPECT_LT(o.max_rss_kb, kMemoryBoundKb);
  // Only the first 255 keys fit the line; the rest are dropped.
  EXPECT_EQ(dir.read(letter_file("а")), original + cp866(keys(255)) + "\r\n");
  expect_screen(dir, "menu.png", menu_screen());
}

// Down is an ordinary key on the adding screen: 255 bytes 0 fill the line,
// which no initial letter matches, and the next city goes in as usual.
TEST(KeyBurst, TenThousandDownsOnTheAddingScreen) {
  GameDirectory dir;
  dir.install_shipped_files();
  const std::string original = dir.read(letter_file("а"));
  std::string script = kIntoAdding;
  for (int i = 0; i < kBurst; ++i) script += "key Down\n";
  const Outcome o = dir.run(script + "key Enter\n" + typed("азимутск") + typed("н") + "shot " +
                            dir.shot_path("menu.png") + "\n");
  EXPECT_EQ(o.exit_status, 0) << o.standard_error;
  EXPECT_LT(o.max_rss_kb, kMemoryBoundKb);
  EXPECT_EQ(dir.read(letter_file("а")), original + cp866("азимутск\r\n"));
  expect_screen(dir, "menu.png", menu_screen());
}

TEST(KeyBurst, TenThousandCharactersTypedInAGame) {
  GameDirectory dir;
  dir.install_shipped_files();
  const Outcome o = dir.run(kIntoGame + "type " + keys(kBurst) + "\nkey Enter\nshot " +
                            dir.shot_path("refused.png") + "\n" + typed("абакан") + "shot " +
                            dir.shot_path("accepted.png") + "\n");
  EXPECT_EQ(o.exit_status, 0) << o.standard_error;
  EXPECT_LT(o.max_rss_kb, kMemoryBoundKb);
  EXPECT_EQ(inverted_rows(dir.shot("refused.png"), 45), std::vector<int>{3});
  EXPECT_EQ(inverted_rows(dir.shot("accepted.png"), 45), std::vector<int>{4});
}

}  // namespace
}  // namespace kravit_fault
