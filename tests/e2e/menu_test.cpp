// The game program's menu and rules page, driven headless through its
// keys and checked pixel for pixel.
#include <gtest/gtest.h>

#include "console/cp866.h"
#include "game/rules.h"
#include "menu_model.h"
#include "screen_model.h"
#include "support/game_scripts.h"
#include "support/headless_runner.h"

namespace kravit_test {
namespace {
using namespace console::literals;

class MenuTest : public ::testing::Test {
 protected:
  Outcome play(const std::string& script) { return run_.run(KRAVIT_BINARY, kSkipIntro + script); }
  void expect_shot(const std::string& name, const ScreenModel& want) {
    const Image got = run_.shot(name);
    EXPECT_TRUE(got == want.image())
        << name << " differs first at " << first_difference(got, want.image());
  }
  HeadlessRunner run_;
};

TEST_F(MenuTest, ShowsWelcomeAndItemsWithTheBoxOnItemOne) {
  const Outcome r = play("shot menu.png\n");
  EXPECT_EQ(r.exit_status, 0) << r.standard_error;
  expect_shot("menu.png", menu_screen());
  // The box's corners in bright white, as the menu places it.
  const Image shot = run_.shot("menu.png");
  EXPECT_EQ(shot.at(230, 152), 0xFFFFFFu);
  EXPECT_EQ(shot.at(350, 166), 0xFFFFFFu);
  EXPECT_EQ(shot.at(229, 152), 0x0000AAu);
}

TEST_F(MenuTest, UpWrapsToExitAndFourDownsComeBack) {
  const Outcome r = play(
      "shot menu.png\nkey Up\nshot up.png\n"
      "key Down\nkey Down\nkey Down\nkey Down\nshot round.png\n"
      "key Down\nshot down.png\n");
  EXPECT_EQ(r.exit_status, 0) << r.standard_error;
  expect_shot("up.png", menu_screen({4}));
  expect_shot("round.png", menu_screen({4, 1, 2, 3, 4}));
  expect_shot("down.png", menu_screen({4, 1, 2, 3, 4, 1}));
  // The box is back where it was; the blue erasing edges have nicked the
  // descenders they cross (the texts are not printed again), nothing else.
  EXPECT_EQ(run_.shot("round.png").at(230, 194), 0xFFFFFFu);
}

TEST_F(MenuTest, OtherKeysDoNothing) {
  const Outcome r = play("type abc 123\nkey Esc\nkey F10\nkey F1\nkey Left\nshot keys.png\n");
  EXPECT_EQ(r.exit_status, 0) << r.standard_error;
  expect_shot("keys.png", menu_screen());
}

TEST_F(MenuTest, RulesPageCoversTheMenuAndAnyKeyGoesBack) {
  const Outcome r = play(
      "key Down\nkey Up\nkey Enter\nshot rules.png\n"
      "key F5\nshot back.png\n");
  EXPECT_EQ(r.exit_status, 0) << r.standard_error;
  ScreenModel rules = menu_screen();
  rules.box(2, 348, 638, 20, kMagenta);
  rules.box(2, 348, 200, 20, kMagenta);
  for (const game::RulesLine& line : game::kRulesLines)
    rules.text(line.row, line.column, line.text, kLightGreen);
  expect_shot("rules.png", rules);
  // Not a pixel of the highlight box is left in white.
  const Image shot = run_.shot("rules.png");
  for (int x = 230; x <= 350; ++x) EXPECT_NE(shot.at(x, 152), 0xFFFFFFu) << x;
  expect_shot("back.png", menu_screen());
}

TEST_F(MenuTest, SameScriptGivesTheSameShotBytes) {
  const std::string script = "key Down\nkey Up\nkey Enter\nshot a.png\n";
  play(script);
  const std::string first = run_.file_bytes("a.png");
  play(script);
  EXPECT_FALSE(first.empty());
  EXPECT_EQ(first, run_.file_bytes("a.png"));
}

}  // namespace
}  // namespace kravit_test
