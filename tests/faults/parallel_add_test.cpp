// Two games adding cities to the same per-letter file at the same time:
// every city arrives once, as a whole line, after everything that was there.
#include <gtest/gtest.h>

#include <algorithm>

#include "fault_fixture.h"

namespace kravit_fault {
namespace {

constexpr int kCitiesEach = 50;
// Filler lines that make each duplicate test read long enough for the two
// games' adding to overlap rather than run one after the other.
constexpr int kFillerLines = 40000;

std::vector<std::string> cities_of(const std::string& game) {
  std::vector<std::string> cities;
  for (int i = 1; i <= kCitiesEach; ++i) cities.push_back("а" + game + "-" + std::to_string(i));
  return cities;
}

std::string adding_script(const std::vector<std::string>& cities) {
  std::string script = kIntoAdding;
  for (std::size_t i = 0; i < cities.size(); ++i)
    script += typed(cities[i]) + typed(i + 1 < cities.size() ? "д" : "н");
  return script;
}

struct SharedFile {
  std::string name;
  std::string mark;  // appended to the shipped file: the first appends go over it
};
void PrintTo(const SharedFile& s, std::ostream* os) { *os << s.name; }

class ParallelAdd : public ::testing::TestWithParam<SharedFile> {};

TEST_P(ParallelAdd, EveryCityOnceAndWholeAfterTheOriginal) {
  GameDirectory dir;
  dir.install_shipped_files();
  std::string original = dir.read(letter_file("а"));
  for (int i = 0; i < kFillerLines; ++i) original += cp866("а-запас-" + std::to_string(i) + "\r\n");
  dir.write(letter_file("а"), original + GetParam().mark);
  auto before = dir.snapshot();

  const auto first = cities_of("первый"), second = cities_of("второй");
  std::vector<Launch> games(2);
  games[0].script = adding_script(first);
  games[1].script = adding_script(second);
  const auto outcomes = dir.run_together(games);
  for (const Outcome& o : outcomes) EXPECT_EQ(o.exit_status, 0) << o.standard_error;

  auto after = dir.snapshot();
  const std::string file = after[letter_file("а")];
  ASSERT_TRUE(file.compare(0, original.size(), original) == 0) << "the original lines are not kept";
  std::vector<std::string> added;
  std::size_t at = original.size();
  while (at < file.size()) {
    const std::size_t end = file.find("\r\n", at);
    ASSERT_NE(end, std::string::npos) << "a last line without its line end";
    added.push_back(file.substr(at, end - at));
    at = end + 2;
  }
  // Each game's cities, in that game's order, interleaved with the other's.
  for (const auto* own : {&first, &second}) {
    std::vector<std::string> mine;
    for (const std::string& line : added)
      if (std::find(own->begin(), own->end(), utf8(line)) != own->end()) mine.push_back(utf8(line));
    EXPECT_EQ(mine, *own);
  }
  EXPECT_EQ(added.size(), first.size() + second.size()) << "lines that are no city of either";

  before.erase(letter_file("а")), after.erase(letter_file("а"));
  EXPECT_EQ(changed_files(before, after), kNoFile);
}

INSTANTIATE_TEST_SUITE_P(Files, ParallelAdd,
                         ::testing::Values(SharedFile{"PlainFile", ""},
                                           SharedFile{"FileEndingInAMark", "\x1A"}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace kravit_fault
