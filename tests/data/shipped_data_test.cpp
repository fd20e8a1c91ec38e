// The city files shipped in data/, checked as the game will read them, so
// that a bad regeneration or a hand edit cannot land.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "console/cp866.h"
#include "fixtures.h"
#include "support/cp866_text.h"
#include "support/test_files.h"

namespace {

namespace fs = std::filesystem;
using namespace console::literals;
using kravit_test::cp866;
using kravit_test::file_bytes;
using kravit_test::utf8;

// The game's block table of the master list, written out here on its own
// so that a mistake in the tool's copy cannot hide itself.
struct Block {
  std::string_view letter;
  int first;
  int count;
};
const std::vector<Block> kBlocks = {
    {"а"_866, 1, 31},   {"б"_866, 32, 34},  {"в"_866, 66, 16},  {"г"_866, 82, 9},
    {"д"_866, 91, 20},  {"е"_866, 111, 5},  {"ж"_866, 116, 2},  {"з"_866, 118, 3},
    {"и"_866, 121, 4},  {"й"_866, 125, 4},  {"к"_866, 129, 18}, {"л"_866, 147, 19},
    {"м"_866, 166, 14}, {"н"_866, 180, 11}, {"о"_866, 191, 7},  {"п"_866, 198, 17},
    {"р"_866, 215, 9},  {"с"_866, 224, 10}, {"т"_866, 234, 23}, {"у"_866, 257, 8},
    {"ф"_866, 265, 3},  {"х"_866, 268, 8},  {"ц"_866, 276, 2},  {"ч"_866, 278, 4},
    {"ш"_866, 282, 1},  {"щ"_866, 283, 1},  {"э"_866, 284, 6},  {"ю"_866, 290, 2},
    {"я"_866, 292, 5},
};

const fs::path kData = KRAVIT_DATA_DIR;

// The host name of the game's code page 866 file name.
fs::path data_file(std::string_view cp866_name) { return kData / utf8(cp866_name); }

std::string letter_file(std::string_view letter) { return std::string(letter) + "p.dat"; }

std::vector<std::string> all_file_names() {
  std::vector<std::string> names = {"kravit.dat", "letter.dat"};
  for (const Block& b : kBlocks) names.push_back(letter_file(b.letter));
  return names;
}

// The lines of a file whose CR LF ends have been checked already.
std::vector<std::string> lines_of(std::string_view cp866_name) {
  const std::string bytes = file_bytes(data_file(cp866_name));
  std::vector<std::string> lines;
  for (std::size_t at = 0, end; (end = bytes.find("\r\n", at)) != std::string::npos; at = end + 2)
    lines.push_back(bytes.substr(at, end - at));
  return lines;
}

bool is_lower_russian_letter(char c) {
  const auto b = static_cast<unsigned char>(c);
  return (b >= 0xA0 && b <= 0xAF) || (b >= 0xE0 && b <= 0xEF) || b == 0xF1;
}

// Letters with single blanks or hyphens between them.
bool is_well_formed_city(std::string_view city) {
  bool after_separator = true;
  for (const char c : city) {
    const bool separator = c == ' ' || c == '-';
    if (!separator && !is_lower_russian_letter(c)) return false;
    if (separator && after_separator) return false;
    after_separator = separator;
  }
  return !city.empty() && !after_separator;
}

bool is_initial_letter(char c) {
  for (const Block& b : kBlocks)
    if (b.letter.front() == c) return true;
  return false;
}

// The letter rule of the game: the last character that is not ё, ъ, ы, ь.
char handed_on(std::string_view city) {
  const std::string_view skipped = "ёъыь"_866;
  const std::size_t at = city.find_last_not_of(skipped);
  return at == std::string_view::npos ? city.front() : city[at];
}

TEST(ShippedData, BlockTableCoversTheMasterListWithoutGaps) {
  int next = 1;
  for (const Block& b : kBlocks) {
    EXPECT_EQ(b.first, next) << utf8(b.letter);
    next = b.first + b.count;
  }
  EXPECT_EQ(next - 1, 296);
}

TEST(ShippedData, EveryFileIsCrLfTextEndingInCrLf) {
  for (const std::string& name : all_file_names()) {
    SCOPED_TRACE(utf8(name));
    ASSERT_TRUE(fs::is_regular_file(data_file(name)));
    const std::string bytes = file_bytes(data_file(name));
    ASSERT_GE(bytes.size(), 3u);
    EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
    EXPECT_EQ(bytes.find('\x1A'), std::string::npos) << "an end-of-file mark";
    EXPECT_EQ(bytes.find("\r\n\r\n"), std::string::npos) << "an empty line";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      if (bytes[i] == '\r') {
        EXPECT_TRUE(i + 1 < bytes.size() && bytes[i + 1] == '\n') << "a bare CR at " << i;
      } else if (bytes[i] == '\n') {
        EXPECT_TRUE(i > 0 && bytes[i - 1] == '\r') << "a bare LF at " << i;
      }
    }
    EXPECT_NE(bytes.substr(0, 2), "\r\n") << "an empty first line";
  }
}

TEST(ShippedData, LetterFileHoldsThe29Letters) {
  std::vector<std::string> letters;
  for (const Block& b : kBlocks) letters.emplace_back(b.letter);
  EXPECT_EQ(lines_of("letter.dat"), letters);
}

TEST(ShippedData, MasterListFollowsTheBlockTable) {
  const std::vector<std::string> master = lines_of("kravit.dat");
  ASSERT_EQ(master.size(), 296u);
  for (const Block& b : kBlocks)
    for (int i = b.first; i < b.first + b.count; ++i)
      EXPECT_EQ(master[static_cast<std::size_t>(i - 1)].substr(0, 1), b.letter)
          << "city " << i << ", " << utf8(master[static_cast<std::size_t>(i - 1)]);
}

TEST(ShippedData, MasterCitiesAreSingleItemsThatHandOnALetter) {
  std::set<std::string> seen;
  for (const std::string& city : lines_of("kravit.dat")) {
    SCOPED_TRACE(utf8(city));
    // Read item by item: a comma would split a city, a leading quote or
    // blank would change it.
    EXPECT_EQ(city.find(','), std::string::npos);
    EXPECT_NE(city.front(), '"');
    EXPECT_NE(city.front(), ' ');
    EXPECT_TRUE(is_well_formed_city(city));
    EXPECT_TRUE(is_initial_letter(handed_on(city)));
    EXPECT_TRUE(seen.insert(city).second) << "named twice";
  }
}

TEST(ShippedData, MasterCitiesArePlayerCitiesToo) {
  for (const std::string& city : lines_of("kravit.dat")) {
    const auto lines = lines_of(letter_file(city.substr(0, 1)));
    EXPECT_EQ(std::count(lines.begin(), lines.end(), city), 1) << utf8(city);
  }
}

TEST(ShippedData, LetterFilesHoldWellFormedLowerCaseCitiesOfTheirLetter) {
  int total = 0;
  for (const Block& b : kBlocks) {
    SCOPED_TRACE(utf8(letter_file(b.letter)));
    const std::vector<std::string> lines = lines_of(letter_file(b.letter));
    const std::set<std::string> cities(lines.begin(), lines.end());
    EXPECT_EQ(cities.size(), lines.size()) << "a city twice";
    for (const std::string& city : lines) {
      EXPECT_TRUE(is_well_formed_city(city)) << utf8(city);
      EXPECT_EQ(city.substr(0, 1), b.letter) << utf8(city);
      // Players type е for ё, so every ё name is there both ways.
      std::string plain = city;
      std::replace(plain.begin(), plain.end(), '\xF1', '\xA5');
      EXPECT_EQ(cities.count(plain), 1u) << utf8(city);
    }
    total += static_cast<int>(lines.size());
  }
  // Most of the gazetteer's places: a lost catalogue would leave only the
  // master list's cities.
  EXPECT_GT(total, 10000);
}

TEST(ShippedData, MasterListIsItsHandWrittenSource) {
  const std::string source = file_bytes(KRAVIT_MASTER_LIST);
  std::string expected;
  for (std::size_t at = 0, end; (end = source.find('\n', at)) != std::string::npos; at = end + 1)
    expected += cp866(source.substr(at, end - at)) + "\r\n";
  EXPECT_EQ(file_bytes(data_file("kravit.dat")), expected);
}

TEST(ShippedData, RegeneratingFromTheGazetteerGivesTheShippedBytes) {
  if (!fs::exists(KRAVIT_GEONAMES_MO))
    GTEST_SKIP() << "Debian's libgeonames-common is not installed";
  const fs::path out =
      fs::temp_directory_path() / ("kravit_regenerated_" + std::to_string(getpid()));
  fs::remove_all(out);
  const std::string command = std::string("'") + KRAVIT_MAKE_CITY_LISTS + "' '" +
                              KRAVIT_GEONAMES_MO + "' '" + KRAVIT_MASTER_LIST + "' '" +
                              out.string() + "' >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  int files = 0;
  for (const auto& entry : fs::directory_iterator(out)) {
    ++files;
    EXPECT_EQ(file_bytes(entry.path()), file_bytes(kData / entry.path().filename()))
        << entry.path().filename();
  }
  EXPECT_EQ(files, 31);
  fs::remove_all(out);
}

}  // namespace
