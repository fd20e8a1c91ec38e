// Whole games, headless: the turns, the page break, giving up with F10,
// winning, and the programs launched at the ends.
#include <gtest/gtest.h>

#include <cstdio>

#include "city_fixture.h"
#include "console/cp866.h"
#include "menu_model.h"
#include "screen_model.h"
#include "support/cp866_text.h"
#include "support/game_scripts.h"
#include "support/headless_runner.h"

namespace kravit_test {
namespace {
using namespace console::literals;

constexpr int kYellow = 14;

std::string two_digits(int n) {
  char text[3];
  std::snprintf(text, sizeof text, "%02d", n);
  return text;
}

// The а block's cities all end in "а", and so do the player's, so every
// exchange asks for "а" again until the computer has named all 31.
class GameTest : public ::testing::Test {
 protected:
  GameTest() : cities_(run_.directory()) {
    for (int i = 1; i <= 31; ++i) cities_.master_city(i, "а" + two_digits(i) + "а");
    for (int i = 1; i <= 40; ++i) cities_.player_city("аб" + two_digits(i) + "а");
    cities_.player_city("аш");
    cities_.player_city("яш");
    cities_.player_city("аб7");
    cities_.master_city(282, "шуя");
    cities_.write_all();
  }

  Outcome play(const std::string& script, const Environment& environment = {}) {
    return run_.run(KRAVIT_BINARY, kIntoGame + script, environment);
  }
  static std::string answer(int n) { return "type аб" + two_digits(n) + "а\nkey Enter\n"; }

  void install_stand_in(const std::string& as) {
    std::filesystem::copy_file(STAND_IN_PROGRAM, run_.directory() / as);
  }

  static ScreenModel frame() {
    ScreenModel screen(kBlue);
    screen.box(2, 348, 638, 20, kMagenta);
    screen.box(2, 348, 319, 20, kMagenta);
    screen.text(1, 38, "KRAVIT", kYellow);
    return screen;
  }

  void expect_shot(const std::string& name, const ScreenModel& want) {
    const Image got = run_.shot(name);
    EXPECT_TRUE(got == want.image())
        << name << " differs first at " << first_difference(got, want.image());
  }

  HeadlessRunner run_;
  CityFixture cities_;
};

TEST_F(GameTest, OpensWithMoscowAndRefusesWhatDoesNotFit) {
  const Outcome r = play(
      "shot opening.png\n"
      "type яш\nkey Enter\n"     // in its file, but the wrong letter
      "type абв\nkey Enter\n"    // right letter, in no file
      "type Аб01а\nkey Enter\n"  // a capital: no initial letter
      "shot refused.png\n");
  EXPECT_EQ(r.exit_status, 0) << r.standard_error;
  ScreenModel opening = frame();
  opening.text(3, 5, "Москва"_866, kYellow);
  opening.invert(3, 45);
  expect_shot("opening.png", opening);
  // Nothing typed is left, nothing is said: only the waiting cursor cell.
  expect_shot("refused.png", opening);
}

TEST_F(GameTest, TheComputerAnswersOnTheNextRowAndANamedCityIsRefused) {
  const Outcome r = play(
      "type аб01а\nkey Enter\nshot answered.png\n"
      "type аб01а\nkey Enter\n"  // named already
      "key Enter\n"              // an empty line
      "shot refused.png\n");
  EXPECT_EQ(r.exit_status, 0) << r.standard_error;
  // The answer is one of the а block's cities, at column 5 of row 4.
  const Image answered = run_.shot("answered.png");
  int matches = 0;
  for (int i = 1; i <= 31; ++i) {
    ScreenModel want = frame();
    want.text(3, 5, "Москва"_866, kYellow);
    want.text(3, 45, cp866("аб01а"), kYellow);
    want.text(4, 5, cp866("а" + two_digits(i) + "а"), kYellow);
    want.invert(4, 45);
    matches += answered == want.image();
  }
  EXPECT_EQ(matches, 1);
  EXPECT_TRUE(run_.shot("refused.png") == answered);
}

TEST_F(GameTest, TwentyFirstExchangeStartsAFreshPage) {
  std::string script;
  for (int i = 1; i <= 21; ++i) script += answer(i);
  const Outcome r = play(script + "shot page.png\n");
  EXPECT_EQ(r.exit_status, 0) << r.standard_error;
  const Image page = run_.shot("page.png");
  // The frame is drawn afresh, the computer's answer stands on row 3 and
  // rows 4 to 23 are empty.
  const ScreenModel empty = frame();
  const Image want = empty.image();
  int differing_rows_3 = 0;
  for (int y = 28; y < 42; ++y)
    for (int x = 32; x < 80; ++x) differing_rows_3 += page.at(x, y) != want.at(x, y);
  EXPECT_GT(differing_rows_3, 0) << "no city on row 3";
  // Rows 4 to 23 are as the bare frame has them, apart from the cursor
  // cell waiting on row 3.
  for (int y = 42; y < 23 * 14; ++y)
    for (int x = 0; x < 640; ++x) ASSERT_EQ(page.at(x, y), want.at(x, y)) << x << "," << y;
}

ScreenModel player_won() {
  ScreenModel screen(kBlue);
  screen.text(10, 30, "Вы выиграли!"_866, kYellow);
  screen.text(12, 30, "Поздравляем."_866, kYellow);
  return screen;
}

TEST_F(GameTest, ComputerOutOfCitiesLosesAndF10IsThenAnOrdinaryKey) {
  std::string script;
  for (int i = 1; i <= 32; ++i) script += answer(i);
  const Outcome r = play(script + kSkipCat + "shot won.png\nkey F10\nshot menu.png\n");
  EXPECT_EQ(r.exit_status, 0) << r.standard_error;
  expect_shot("won.png", player_won());
  expect_shot("menu.png", menu_screen());
}

TEST_F(GameTest, ABlockOfOneCityIsSpentAfterItsFirstAnswer) {
  const Outcome r =
      play(std::string("type аш\nkey Enter\ntype яш\nkey Enter\n") + kSkipCat + "shot won.png\n");
  EXPECT_EQ(r.exit_status, 0) << r.standard_error;
  expect_shot("won.png", player_won());
}

TEST_F(GameTest, ALetterWithoutABlockLetsThePlayerWin) {
  const Outcome r = play(std::string("type аб7\nkey Enter\n") + kSkipCat + "shot won.png\n");
  EXPECT_EQ(r.exit_status, 0) << r.standard_error;
  expect_shot("won.png", player_won());
}

ScreenModel computer_won() {
  ScreenModel screen(kBlue);
  screen.text(12, 30, "Компьютер выиграл!!!!!"_866, kYellow);
  return screen;
}

TEST_F(GameTest, F10WaitsForTheEndOfTheLineThenTheComputerWins) {
  const Outcome r = play(
      "type аб\nkey F10\nshot typing.png\n"
      "type 01а\nkey Enter\nshot lost.png\n"
      "key F10\nshot still.png\nkey Up\nshot menu.png\n"
      "key Down\nkey Enter\nkey F10\nkey Enter\nshot again.png\n");
  EXPECT_EQ(r.exit_status, 0) << r.standard_error;
  EXPECT_NE(r.standard_error.find("lost.exe: not found"), std::string::npos) << r.standard_error;
  // F10 is neither echoed nor stored: the cursor waits right after "аб".
  ScreenModel typing = frame();
  typing.text(3, 5, "Москва"_866, kYellow);
  typing.text(3, 45, "аб"_866, kYellow);
  typing.invert(3, 47);
  expect_shot("typing.png", typing);
  expect_shot("lost.png", computer_won());
  expect_shot("still.png", computer_won());
  expect_shot("menu.png", menu_screen());
  expect_shot("again.png", computer_won());
}

TEST_F(GameTest, LaunchedProgramDrawsInTheSameScreenAndTakesItsKeys) {
  install_stand_in("lost.exe");
  const Outcome r =
      play("key F10\nkey Enter\nshot in_lost.png\nkey x\nshot after.png\nkey y\nshot menu.png\n");
  EXPECT_EQ(r.exit_status, 0) << r.standard_error;
  const Image in_lost = run_.shot("in_lost.png");
  EXPECT_EQ(in_lost.at(150, 150), 0xAA0000u);  // the stand-in's red square
  EXPECT_EQ(in_lost.at(50, 50), 0x000000u);    // on its own black mode 9 screen
  // The key that ended the stand-in was its own: the message still waits.
  expect_shot("after.png", computer_won());
  expect_shot("menu.png", menu_screen());
}

TEST_F(GameTest, ALaunchedProgramThatCrashesLeavesTheGameGoingOn) {
  install_stand_in("lost.exe");
  const Outcome r = play("key F10\nkey Enter\nshot after.png\n", {{"KRAVIT_STAND_IN_CRASH", "1"}});
  EXPECT_EQ(r.exit_status, 0) << r.standard_error;
  expect_shot("after.png", computer_won());
}

// With the shipped city files, the same script and clock give the same
// game, screen for screen.
TEST(ShippedGame, SameScriptAndClockReplayTheGame) {
  const std::string script = std::string(kSkipIntro) +
                             "key Down\nkey Enter\ntype абакан\nkey Enter\nshot a.png\n"
                             "type москва\nkey Enter\nshot b.png\nkey F10\nkey Enter\nshot c.png\n";
  std::vector<std::string> shots;
  for (int run = 0; run < 2; ++run) {
    HeadlessRunner headless;
    for (const auto& entry : std::filesystem::directory_iterator(KRAVIT_DATA_DIR))
      if (entry.is_regular_file() && entry.path().extension() == ".dat")
        std::filesystem::copy_file(entry.path(), headless.directory() / entry.path().filename());
    const Outcome r = headless.run(KRAVIT_BINARY, script, {{"KRAVIT_CLOCK", "09:30:15"}});
    ASSERT_EQ(r.exit_status, 0) << r.standard_error;
    std::string bytes;
    for (const char* name : {"a.png", "b.png", "c.png"}) bytes += headless.file_bytes(name);
    shots.push_back(bytes);
  }
  EXPECT_EQ(shots[0], shots[1]);
}

}  // namespace
}  // namespace kravit_test
