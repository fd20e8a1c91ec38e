// The letter rule, the record of named cities and the computer's choice.
#include <gtest/gtest.h>

#include <string>

#include "console/console_core.h"
#include "console/cp866.h"
#include "console/host/headless/headless_host.h"
#include "game/city_lists.h"
#include "game/computer_reply.h"
#include "game/game_state.h"
#include "support/cp866_text.h"

namespace {
using kravit_test::cp866;
using namespace console::literals;

// The letter the next city must begin with. A new string moved in, where
// assigning the literal would do, keeps GCC 12 from taking the short copy
// for an overlapping one (a false -Wrestrict).
void require_letter(std::string_view letter) { game::required_letter = std::string(letter); }

TEST(LetterRule, SkipsTheFourLettersThatNoCityBeginsWith) {
  struct Case {
    const char* city;
    const char* letter;
  };
  for (const Case c : {Case{"москва", "а"}, Case{"казань", "н"}, Case{"грозный", "й"},
                       Case{"кызылъ", "л"}, Case{"ёлкиё", "и"}, Case{"бьёъ", "б"},
                       Case{"ъыьё", "ъ"}, Case{"чита1", "1"}, Case{"нью-йорк ", " "}}) {
    require_letter("x");
    game::last_letter(cp866(c.city));
    EXPECT_EQ(game::required_letter, cp866(c.letter)) << c.city;
  }
  require_letter("x");
  game::last_letter("");
  EXPECT_EQ(game::required_letter, "x");  // an empty city changes nothing
}

TEST(NamedCities, AreComparedByteForByte) {
  game::used_count = 1;
  game::used_cities[1] = "Москва"_866;
  EXPECT_TRUE(game::is_used("Москва"_866));
  EXPECT_FALSE(game::is_used("москва"_866));
  game::record_used("орёл"_866);
  EXPECT_EQ(game::used_count, 2);
  EXPECT_TRUE(game::is_used("орёл"_866));
  for (const char* other : {"орел", "орёл ", " орёл", "Орёл", "орё"})
    EXPECT_FALSE(game::is_used(cp866(other))) << other;
}

// The computer draws one city of the block at random, then walks the
// block from its first city; with a seed the answers are always the same.
class ComputerReplyTest : public ::testing::Test {
 protected:
  ComputerReplyTest() : host_(script(), 0, "."), console_(host_), active_(console_) {
    console_.set_screen_mode(9);
    for (int i = 1; i <= game::kMasterListSize; ++i)
      game::master_list[static_cast<std::size_t>(i)] = "";
    const game::LetterBlock& block = *game::block_of("б"_866);
    for (int i = 0; i < block.count; ++i)
      game::master_list[static_cast<std::size_t>(block.first + i)] =
          std::string("б"_866) + std::to_string(i) + std::string("а"_866);
    game::used_count = 1;
    game::used_cities[1] = "Москва"_866;
    require_letter("б"_866);
    game::turn_row = 3;
  }
  static std::vector<console::host::Command> script() {
    return console::host::parse_script("wait 1000\n");
  }
  std::string answer() {
    game::computer_reply();
    return game::used_cities[static_cast<std::size_t>(game::used_count)];
  }

  console::host::HeadlessHost host_;
  console::Console console_;
  console::Console::Activation active_;
};

TEST_F(ComputerReplyTest, TheSameSeedGivesTheSameAnswersAndEachIsNew) {
  console_.seed_random(12345.0f);
  std::vector<std::string> first;
  for (int i = 0; i < 5; ++i) {
    require_letter("б"_866);
    first.push_back(answer());
  }
  // Named cities are never named again, and each answer hands on "а".
  for (std::size_t i = 0; i < first.size(); ++i)
    for (std::size_t j = i + 1; j < first.size(); ++j) EXPECT_NE(first[i], first[j]);
  EXPECT_EQ(game::required_letter, "а"_866);

  game::used_count = 1;
  console_.seed_random(12345.0f);
  for (int i = 0; i < 5; ++i) {
    require_letter("б"_866);
    EXPECT_EQ(answer(), first[static_cast<std::size_t>(i)]);
  }
}

TEST_F(ComputerReplyTest, AUsedDrawFallsBackToTheFirstFreeCityOfTheBlock) {
  const game::LetterBlock& block = *game::block_of("б"_866);
  // Everything named but the block's 6th and 20th cities: the draw lands
  // on a named one far more often than not, and then the walk finds the 6th.
  for (int i = 0; i < block.count; ++i)
    if (i != 5 && i != 19)
      game::record_used(game::master_list[static_cast<std::size_t>(block.first + i)]);
  console_.seed_random(1.0f);
  const int drawn = static_cast<int>(console_.random_unit() * block.count);
  console_.seed_random(1.0f);
  const std::string expected =
      game::master_list[static_cast<std::size_t>(block.first + (drawn == 19 ? 19 : 5))];
  EXPECT_EQ(answer(), expected);
}

}  // namespace
