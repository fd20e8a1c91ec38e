// The adding screen, driven headless over a small set of city files.
#include <gtest/gtest.h>

#include <map>

#include "console/cp866.h"
#include "game/city_lists.h"
#include "menu_model.h"
#include "screen_model.h"
#include "support/cp866_text.h"
#include "support/game_scripts.h"
#include "support/headless_runner.h"
#include "support/test_files.h"

namespace kravit_test {
namespace {
using namespace console::literals;

// GoogleTest builds a new fixture for each test, so cities added in one are not seen by another.
class AddCitiesTest : public ::testing::Test {
 protected:
  AddCitiesTest() {
    std::string letters;
    for (const game::LetterBlock& block : game::letter_blocks) {
      letters += std::string(block.letter) + "\r\n";
      write(utf8(game::letter_file_name(block.letter)), "");
    }
    write("letter.dat", letters);
    // This has to follow the loop, which leaves each letter's file empty.
    write(utf8(game::letter_file_name("а"_866)), cp866("абакан\r\nанапа\r\n"));
  }

  void write(const std::string& name, const std::string& bytes) {
    write_file(run_.directory() / name, bytes);
  }
  // Only .dat files are gathered, so screenshots do not count as changes. Keying by name means
  // that a file created or removed shows up as well as one altered.
  std::map<std::string, std::string> all_files() const {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(run_.directory())) {
      const std::string name = entry.path().filename().string();
      if (name.ends_with(".dat")) files[name] = run_.file_bytes(name);
    }
    return files;
  }
  Outcome play(const std::string& script) { return run_.run(KRAVIT_BINARY, kIntoAdding + script); }

  HeadlessRunner run_;
};

TEST_F(AddCitiesTest, AddsNewCitiesAndOnlyThose) {
  auto before = all_files();
  // An accepted city is followed by a question that "д" answers with yes, while a refused one
  // leads back to the prompt without it. That is why "абакан" needs just a key and "Бийск" nothing
  // before the next name.
  const Outcome r = play(
      "type ачинск\nkey Enter\n"  // new
      "type д\nkey Enter\n"       // another
      "type абакан\nkey Enter\n"  // listed already
      "shot listed.png\nkey Space\nshot wiped.png\n"
      "type Бийск\nkey Enter\n"  // capital: refused silently
      "shot refused.png\n"
      "type   бийск, алтайский край\nkey Enter\n"  // the first field only
      "type н\nkey Enter\n"
      "shot menu.png\n");
  EXPECT_EQ(r.exit_status, 0) << r.standard_error;

  auto after = all_files();
  const std::string a = utf8(game::letter_file_name("а"_866));
  const std::string b = utf8(game::letter_file_name("б"_866));
  // New names go at the end, not in alphabetical order. The exact match also proves that "абакан"
  // was not written a second time.
  EXPECT_EQ(after[a], before[a] + cp866("ачинск\r\n"));
  EXPECT_EQ(after[b], before[b] + cp866("бийск\r\n"));
  // With the two files that should change taken out, the rest, letter.dat included, must match
  // byte for byte.
  before.erase(a), before.erase(b), after.erase(a), after.erase(b);
  EXPECT_EQ(after, before);

  ScreenModel listed(1);
  listed.text(10, 30, "введите город? абакан"_866, 10);
  listed.text(12, 30, "Такой город в списке есть."_866, 10);
  EXPECT_TRUE(run_.shot("listed.png") == listed.image())
      << first_difference(run_.shot("listed.png"), listed.image());

  // After the key only the prompt is left, waiting with its cursor cell.
  ScreenModel wiped(1);
  wiped.text(10, 30, "введите город? "_866, 10);
  const Image shot = run_.shot("wiped.png");
  // The prompt is 15 characters from column 30, so it fills columns 30 to 44. Cells are 8 x 14
  // pixels and count from 1, which puts row 10, column 45 at x = 8 * 44, y = 9 * 14.
  EXPECT_EQ(shot.at(8 * 44, 9 * 14), 0xFFFFFFu);  // the inverted cell at column 45
  EXPECT_TRUE(run_.shot("refused.png") == shot);
}

TEST_F(AddCitiesTest, OnlyALowerCaseEnEndsTheDialogue) {
  // The capital, the whole word, the Latin letter and an empty answer must each go on to another
  // city; had one ended the dialogue, the names after it would be absent from the file.
  const Outcome r = play(
      "type ачинск\nkey Enter\ntype Н\nkey Enter\n"
      "type азов\nkey Enter\ntype нет\nkey Enter\n"
      "type аксай\nkey Enter\ntype n\nkey Enter\n"
      "type алушта\nkey Enter\nkey Enter\n"
      "type апатиты\nkey Enter\ntype н\nkey Enter\n"
      "shot menu.png\n");
  EXPECT_EQ(r.exit_status, 0) << r.standard_error;
  EXPECT_EQ(run_.file_bytes(utf8(game::letter_file_name("а"_866))),
            cp866("абакан\r\nанапа\r\nачинск\r\nазов\r\nаксай\r\nалушта\r\nапатиты\r\n"));
  EXPECT_TRUE(run_.shot("menu.png") == menu_screen().image());
}

TEST_F(AddCitiesTest, MissingLetterFileIsErrorFiftyThree) {
  // The file must go before the program starts; "вологда" then leads to the one letter whose file
  // is gone.
  std::filesystem::remove(run_.directory() / utf8(game::letter_file_name("в"_866)));
  const Outcome r = play("type вологда\nkey Enter\n");
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_NE(r.standard_error.find("Error 53 at pgm-ctr: "), std::string::npos) << r.standard_error;
}

}  // namespace
}  // namespace kravit_test
