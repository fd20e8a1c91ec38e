// The city list files as the game reads and extends them, on small files
// in a fresh directory, through an active console.
#include "game/city_lists.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "console/console.h"
#include "console_fixture.h"
#include "files/file_fixture.h"
#include "support/cp866_text.h"

namespace kravit_test {
namespace {

// The 29 initial letters, one a line, in the order of the block table.
std::string letters(std::size_t count = 29) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i)
    text += std::string(game::letter_blocks[i].letter) + "\r\n";
  return text;
}

class CityLists : public ConsoleTest {
 protected:
  CityLists() { game::master_list.fill("unset"); }

  // Channel 1 is free again: the operation closed its file.
  void expect_channel_free() {
    EXPECT_EQ(error_of([] { console::at_end(1); }), console::kBadChannel);
  }

  WorkingDirectory dir_;
  console::Console::Activation active_{console_};
};

// --- The initial letters -------------------------------------------------

struct LetterCase {
  const char* name;
  std::string letter_dat;
  std::string letter;
  int outcome;  // 1 true, 0 false, otherwise the error number
};
void PrintTo(const LetterCase& c, std::ostream* os) { *os << c.name; }

const std::string kA(game::letter_blocks[0].letter);
const std::string kB(game::letter_blocks[1].letter);
const std::string kYa(game::letter_blocks[28].letter);

const LetterCase kLetterCases[] = {
    {"FirstLetter", letters(), kA, 1},
    {"LastLetter", letters(), kYa, 1},
    {"EmptyStringMatchesNothing", letters(), "", 0},
    {"LetterWithoutBlock", letters(), cp866("ё"), 0},
    {"UpperCaseIsAnotherLetter", letters(), cp866("А"), 0},
    {"LatinLookalikeIsAnotherLetter", letters(), "a", 0},
    // Reading stops at the match: the short file is never read past.
    {"StopsAtTheMatch", kA + "\r\n" + kB + "\r\n", kB, 1},
    {"ReadsExactly29Items", letters() + cp866("ё") + "\r\n", cp866("ё"), 0},
    {"Only28ItemsAndNoMatch", letters(28), kYa, console::kInputPastEnd},
    {"ItemsMayShareALine", kA + "," + kB + "\r\n", kB, 1},
};

class InitialLetter : public CityLists, public ::testing::WithParamInterface<LetterCase> {};

TEST_P(InitialLetter, MatchesOnlyTheFirst29Items) {
  const LetterCase& c = GetParam();
  write_file("letter.dat", c.letter_dat);
  const int outcome = [&] {
    try {
      return game::is_initial_letter(c.letter) ? 1 : 0;
    } catch (const console::RuntimeError& e) {
      return e.code();
    }
  }();
  EXPECT_EQ(outcome, c.outcome);
  if (outcome <= 1) expect_channel_free();
}

INSTANTIATE_TEST_SUITE_P(Files, InitialLetter, ::testing::ValuesIn(kLetterCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CityLists, MissingLetterFile) {
  EXPECT_EQ(error_of([] { game::is_initial_letter(kA); }), console::kFileNotFound);
}

// --- The per-letter files --------------------------------------------------

TEST_F(CityLists, LetterFileNameIsTheLetterAndLatinPDat) {
  EXPECT_EQ(game::letter_file_name(kA), std::string("\xA0p.dat"));
  EXPECT_EQ(game::letter_file_name(kYa), std::string("\xEFp.dat"));
}

TEST_F(CityLists, ContainsWholeLinesOnly) {
  const std::string m(game::letter_blocks[12].letter);
  write_file(utf8(game::letter_file_name(m)),
             cp866("Москва\r\nНижний Новгород\r\nРостов-на-Дону, юг\r\n\"Тверь\"\r\n"));
  const struct {
    const char* city;
    bool found;
  } cases[] = {
      {"Москва", true},
      {"москва", false},   // another case
      {"Москва ", false},  // a trailing blank counts
      {"Нижний Новгород", true},
      {"Нижний", false},
      {"Ростов-на-Дону, юг", true},  // a comma belongs to the line
      {"Ростов-на-Дону", false},
      {"\"Тверь\"", true},  // so do quotes
      {"Тверь", false},
      {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(game::letter_file_contains(m, cp866(c.city)), c.found) << c.city;
    expect_channel_free();
  }
}

// A match on the first line reads the rest of the file all the same: as
// many operations as a search that finds nothing. The unclosed quote would
// swallow the last line if lines were read as items.
TEST_F(CityLists, ContainsReadsToTheEndAfterAMatch) {
  write_file(utf8(game::letter_file_name(kA)), cp866("абакан\r\n\"unclosed\r\nанапа\r\nачинск"));
  const long start = console_.operations();
  EXPECT_TRUE(game::letter_file_contains(kA, cp866("абакан")));
  const long after_match = console_.operations();
  EXPECT_FALSE(game::letter_file_contains(kA, cp866("азов")));
  const long after_miss = console_.operations();
  EXPECT_EQ(after_match - start, after_miss - after_match);
  EXPECT_TRUE(game::letter_file_contains(kA, cp866("анапа")));
  EXPECT_TRUE(game::letter_file_contains(kA, cp866("ачинск")));
  EXPECT_TRUE(game::letter_file_contains(kA, "\"unclosed"));
}

TEST_F(CityLists, ContainsOnAMissingFile) {
  EXPECT_EQ(error_of([] { game::letter_file_contains(kB, "x"); }), console::kFileNotFound);
}

TEST_F(CityLists, AppendedCityIsFoundInTheSameRun) {
  const std::string name = utf8(game::letter_file_name(kA));
  write_file(name, cp866("абакан\r\n") + "\x1A");
  EXPECT_FALSE(game::letter_file_contains(kA, cp866("ачинск")));
  game::append_to_letter_file(kA, cp866("ачинск"));
  expect_channel_free();
  EXPECT_TRUE(game::letter_file_contains(kA, cp866("ачинск")));
  EXPECT_TRUE(game::letter_file_contains(kA, cp866("абакан")));
  EXPECT_EQ(file_bytes(name), cp866("абакан\r\nачинск\r\n"));
}

TEST_F(CityLists, AppendCreatesAMissingLetterFile) {
  game::append_to_letter_file(kYa, cp866("ялта, крым"));
  EXPECT_EQ(file_bytes(utf8(game::letter_file_name(kYa))), cp866("ялта, крым\r\n"));
  EXPECT_TRUE(game::letter_file_contains(kYa, cp866("ялта, крым")));
}

// --- The master list -------------------------------------------------------

// The i-th item of a numbered master list: "c1", "c2", ... One function for
// it, as GCC 12 took the same copy written out in a test's loop for an
// overlapping one (a false -Wrestrict).
std::string item(int i) { return "c" + std::to_string(i); }

std::string numbered_items(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += item(i) + "\r\n";
  return text;
}

TEST_F(CityLists, MasterListOf300ItemsFillsTheTable) {
  write_file("kravit.dat", numbered_items(300) + "\x1A");
  game::load_master_list();
  expect_channel_free();
  EXPECT_EQ(game::master_list[0], "unset");
  for (int i = 1; i <= 300; ++i) EXPECT_EQ(game::master_list[i], item(i));
}

TEST_F(CityLists, MasterListOfMoreThan300Items) {
  for (const std::string& text : {numbered_items(301), numbered_items(300) + "\r\n"}) {
    write_file("kravit.dat", text);
    EXPECT_EQ(error_of([] { game::load_master_list(); }), console::kIndexOutsideTable);
    console::close_all_files();  // the error ends a program; here the next case follows
  }
}

TEST_F(CityLists, MasterListItemsAndEmptyLines) {
  const struct {
    const char* name;
    std::string text;
    std::vector<std::string> entries;  // from index 1; the rest stay as they were
  } cases[] = {
      {"EmptyLineIsAnEmptyCity", "a\r\n\r\nb\r\n", {"a", "", "b"}},
      {"EmptyLineAtTheEnd", "a\r\nb\r\n\r\n", {"a", "b", ""}},
      {"LastLineWithoutLineEnd", "a\r\nb", {"a", "b"}},
      {"CommaSplitsAndBlanksStay", "a,b c \r\n", {"a", "b c "}},
      {"EmptyFile", "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    game::master_list.fill("unset");
    write_file("kravit.dat", c.text);
    game::load_master_list();
    for (std::size_t i = 0; i < c.entries.size(); ++i)
      EXPECT_EQ(game::master_list[i + 1], c.entries[i]);
    EXPECT_EQ(game::master_list[c.entries.size() + 1], "unset");
    EXPECT_EQ(game::master_list[0], "unset");
  }
}

TEST_F(CityLists, MissingMasterList) {
  EXPECT_EQ(error_of([] { game::load_master_list(); }), console::kFileNotFound);
}

// --- A key handler that leaves the flow -----------------------------------

// Hands over one key press at its `calls`-th look for keys from now on, so
// that the press arrives in the middle of an operation on a file.
class LateKeyHost : public console::host::HeadlessHost {
 public:
  LateKeyHost() : HeadlessHost({}, 12 * 3600 * console::host::kUnitsPerSecond, ".") {}
  void press_later(console::host::KeyPress key, int calls) { late_ = key, countdown_ = calls; }
  std::optional<console::host::KeyPress> take_key() override {
    if (late_ && --countdown_ == 0) return std::exchange(late_, std::nullopt);
    return HeadlessHost::take_key();
  }

 private:
  std::optional<console::host::KeyPress> late_;
  int countdown_ = 0;
};

struct LeftTheFlow {};

// F10 in a game leaves the interrupted turn for good, back to the menu; the
// next game opens the same files on the same channel. Whatever the city
// operation had open must not be left open by that.
TEST(CityListsAndKeyEvents, HandlerLeavingTheFlowLeavesNoFileOpen) {
  const struct {
    const char* name;
    std::function<void()> operation;
  } cases[] = {
      {"is_initial_letter", [] { game::is_initial_letter(kYa); }},
      {"letter_file_contains", [] { game::letter_file_contains(kA, "x"); }},
      {"append_to_letter_file", [] { game::append_to_letter_file(kA, "x"); }},
      {"load_master_list", [] { game::load_master_list(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WorkingDirectory dir;
    write_file("letter.dat", letters());
    write_file("kravit.dat", "c1\r\nc2\r\n");
    write_file(utf8(game::letter_file_name(kA)), "a\r\nb\r\n");
    LateKeyHost host;
    console::Console console(host);
    console::Console::Activation active(console);
    console::on_key_event(console::Key::F10, [] { throw LeftTheFlow{}; });
    console::key_events_on(console::Key::F10);
    host.press_later({0, console::kScanF10}, 2);  // after the file is opened
    EXPECT_THROW(c.operation(), LeftTheFlow);
    console::key_events_off(console::Key::F10);
    EXPECT_EQ(error_of(c.operation), 0);
  }
}

// --- The block table -----------------------------------------------------

TEST(LetterBlocks, LettersFirstIndicesAndCounts) {
  const struct {
    unsigned char letter;
    int first, count;
  } table[] = {
      {0xA0, 1, 31},   {0xA1, 32, 34},  {0xA2, 66, 16},  {0xA3, 82, 9},   {0xA4, 91, 20},
      {0xA5, 111, 5},  {0xA6, 116, 2},  {0xA7, 118, 3},  {0xA8, 121, 4},  {0xA9, 125, 4},
      {0xAA, 129, 18}, {0xAB, 147, 19}, {0xAC, 166, 14}, {0xAD, 180, 11}, {0xAE, 191, 7},
      {0xAF, 198, 17}, {0xE0, 215, 9},  {0xE1, 224, 10}, {0xE2, 234, 23}, {0xE3, 257, 8},
      {0xE4, 265, 3},  {0xE5, 268, 8},  {0xE6, 276, 2},  {0xE7, 278, 4},  {0xE8, 282, 1},
      {0xE9, 283, 1},  {0xED, 284, 6},  {0xEE, 290, 2},  {0xEF, 292, 5},
  };
  static_assert(std::size(table) == game::letter_blocks.size());
  int next = 1;
  for (std::size_t i = 0; i < std::size(table); ++i) {
    const game::LetterBlock& block = game::letter_blocks[i];
    SCOPED_TRACE("row " + std::to_string(i + 1));
    EXPECT_EQ(block.letter, std::string(1, static_cast<char>(table[i].letter)));
    EXPECT_EQ(block.first, table[i].first);
    EXPECT_EQ(block.count, table[i].count);
    EXPECT_EQ(block.first, next);  // each block right after the one before
    next = block.first + block.count;
    EXPECT_EQ(game::block_of(block.letter), &block);
  }
  EXPECT_EQ(next - 1, 296);
  for (const char* none : {"ё", "ъ", "ы", "ь", "А", ""})
    EXPECT_EQ(game::block_of(cp866(none)), nullptr) << none;
}

}  // namespace
}  // namespace kravit_test
