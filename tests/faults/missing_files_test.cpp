// Missing, short, overlong and unreadable data files: the game stops with
// the error's report and status 1, and leaves every file as it found it.
#include <gtest/gtest.h>

#include <cstdio>

#include "fault_fixture.h"
#include "game/city_lists.h"

namespace kravit_fault {
namespace {

struct MissingFile {
  std::string test_name;
  std::string file;    // host name of the removed file
  std::string script;  // what reaches the point where the game opens it
};
void PrintTo(const MissingFile& m, std::ostream* os) { *os << m.test_name; }

std::vector<MissingFile> every_missing_file() {
  std::vector<MissingFile> cases = {
      {"MasterListAtTheStartOfAGame", "kravit.dat", kIntoGame},
      {"LetterFileOfTheGame", "letter.dat", kIntoGame + typed("абакан")},
      {"LetterFileOfAdding", "letter.dat", kIntoAdding + typed("азимутск")},
  };
  for (const game::LetterBlock& block : game::letter_blocks) {
    const std::string letter = utf8(block.letter);
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned char>(block.letter[0]));
    // Any city of the letter opens its file, whatever letter is required.
    cases.push_back({std::string("CitiesOf") + hex + "InAGame", letter_file(letter),
                     kIntoGame + typed(letter + "город")});
    cases.push_back({std::string("CitiesOf") + hex + "WhenAdding", letter_file(letter),
                     kIntoAdding + typed(letter + "город")});
  }
  return cases;
}

class MissingFileTest : public ::testing::TestWithParam<MissingFile> {};

TEST_P(MissingFileTest, ReportsFiftyThreeAndChangesNothing) {
  GameDirectory dir;
  dir.install_shipped_files();
  dir.remove(GetParam().file);
  const auto before = dir.snapshot();
  const Outcome o = dir.run(GetParam().script);
  EXPECT_EQ(o.exit_status, 1) << o.standard_error;
  EXPECT_TRUE(reports_error(o.standard_error, 53)) << o.standard_error;
  // Adding must not create the missing file on its way to the error.
  EXPECT_EQ(changed_files(before, dir.snapshot()), kNoFile);
}

INSTANTIATE_TEST_SUITE_P(Files, MissingFileTest, ::testing::ValuesIn(every_missing_file()),
                         [](const auto& info) { return info.param.test_name; });

// A directory where a data file should be cannot be opened: access denied.
class DirectoryInsteadOfFileTest : public ::testing::TestWithParam<MissingFile> {};

TEST_P(DirectoryInsteadOfFileTest, ReportsSeventyFiveAndChangesNothing) {
  GameDirectory dir;
  dir.install_shipped_files();
  dir.remove(GetParam().file);
  std::filesystem::create_directory(dir.game() / GetParam().file);
  const auto before = dir.snapshot();
  const Outcome o = dir.run(GetParam().script);
  EXPECT_EQ(o.exit_status, 1) << o.standard_error;
  EXPECT_TRUE(reports_error(o.standard_error, 75)) << o.standard_error;
  EXPECT_EQ(changed_files(before, dir.snapshot()), kNoFile);
  EXPECT_TRUE(std::filesystem::is_empty(dir.game() / GetParam().file));
}

INSTANTIATE_TEST_SUITE_P(Files, DirectoryInsteadOfFileTest,
                         ::testing::Values(MissingFile{"MasterList", "kravit.dat", kIntoGame},
                                           MissingFile{"LetterFile", "letter.dat",
                                                       kIntoAdding + typed("азимутск")},
                                           MissingFile{"PerLetterFileWhenAdding", letter_file("а"),
                                                       kIntoAdding + typed("азимутск")}),
                         [](const auto& info) { return info.param.test_name; });

// A letter.dat of only the first 20 letters: a city of one of them still
// goes through, one of a later letter reads past the end.
struct ShortLetters {
  std::string test_name;
  std::string script;
  int error;  // 0: no error
};
void PrintTo(const ShortLetters& s, std::ostream* os) { *os << s.test_name; }

class ShortLetterFileTest : public ::testing::TestWithParam<ShortLetters> {};

TEST_P(ShortLetterFileTest, ReadsPastTheEndOnlyForALetterNotListed) {
  GameDirectory dir;
  dir.install_shipped_files();
  std::string letters;
  for (int i = 0; i < 20; ++i) letters += std::string(game::letter_blocks[i].letter) + "\r\n";
  dir.write("letter.dat", letters);
  const auto before = dir.snapshot();
  const Outcome o = dir.run(GetParam().script + typed("н"));
  if (GetParam().error == 0) {
    EXPECT_EQ(o.exit_status, 0) << o.standard_error;
    EXPECT_EQ(o.standard_error.find("Error"), std::string::npos) << o.standard_error;
    return;
  }
  EXPECT_EQ(o.exit_status, 1) << o.standard_error;
  EXPECT_TRUE(reports_error(o.standard_error, GetParam().error)) << o.standard_error;
  EXPECT_EQ(changed_files(before, dir.snapshot()), kNoFile);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ShortLetterFileTest,
    ::testing::Values(ShortLetters{"LaterLetterInAGame", kIntoGame + typed("ялта"), 62},
                      ShortLetters{"LaterLetterWhenAdding", kIntoAdding + typed("ялта"), 62},
                      ShortLetters{"ListedLetterInAGame", kIntoGame + typed("абакан"), 0},
                      ShortLetters{"ListedLetterWhenAdding", kIntoAdding + typed("азимутск"), 0}),
    [](const auto& info) { return info.param.test_name; });

TEST(MasterListTest, MoreThanThreeHundredItemsIsErrorNine) {
  GameDirectory dir;
  dir.install_shipped_files();
  std::string master = dir.read("kravit.dat");
  for (int i = 297; i <= 301; ++i) master += "city" + std::to_string(i) + "\r\n";
  dir.write("kravit.dat", master);
  const auto before = dir.snapshot();
  const Outcome o = dir.run(kIntoGame);
  EXPECT_EQ(o.exit_status, 1) << o.standard_error;
  EXPECT_TRUE(reports_error(o.standard_error, 9)) << o.standard_error;
  EXPECT_EQ(changed_files(before, dir.snapshot()), kNoFile);
}

}  // namespace
}  // namespace kravit_fault
