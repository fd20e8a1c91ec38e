// A per-letter file damaged by hand or by a disk: random bytes, a line of
// 100 KB, an end-of-file mark in the middle, no final line end. The game
// reads what lies before the mark and appends by the mark's rule.
#include <gtest/gtest.h>

#include <random>

#include "fault_fixture.h"

namespace kravit_fault {
namespace {

// Random bytes with NUL and a CR that no LF follows among them; without
// the end-of-file mark unless `with_mark`.
std::string junk(std::size_t size, unsigned seed, bool with_mark) {
  std::mt19937 random(seed);
  std::string bytes = std::string("\0x\rx", 4);
  while (bytes.size() < size) {
    char b = static_cast<char>(random() & 0xFF);
    if (b == '\x1A' && !with_mark) b = '\x1B';
    bytes += b;
  }
  return bytes;
}

struct Damaged {
  std::string name;
  std::string bytes;
  std::string after_append;  // the file once "азимутск" has been added
};
void PrintTo(const Damaged& d, std::ostream* os) { *os << d.name; }

// The mark lies within the last 256 bytes, after junk and a long line.
Damaged mark_near_the_end() {
  const std::string before_mark = cp866("абакан\r\n") + junk(300, 1, false) + "\r\n" +
                                  std::string(100 * 1024, '\xEB') + "\r\n" +
                                  cp866("анапа\r\nармавир");
  const std::string after_mark = cp866("азов\r\n") + junk(100, 2, true);  // no line end
  return {"MarkNearTheEnd", before_mark + '\x1A' + after_mark, before_mark + cp866("азимутск\r\n")};
}

// The mark lies further back than the last 256 bytes: an append goes to
// the very end, right after a last line that has no line end.
Damaged mark_far_from_the_end() {
  const std::string bytes = cp866("абакан\r\n") + '\x1A' + junk(400, 3, false) + cp866("азов");
  return {"MarkFarFromTheEnd", bytes, bytes + cp866("азимутск\r\n")};
}

Damaged no_mark_no_line_end() {
  const std::string bytes = cp866("абакан\r\n") + junk(300, 4, false) + cp866("\r\nанапа");
  return {"NoMarkNoLineEnd", bytes, bytes + cp866("азимутск\r\n")};
}

struct Lookup {
  Damaged file;
  std::string city;
  bool accepted;
};
void PrintTo(const Lookup& l, std::ostream* os) { *os << l.file.name << " " << l.city; }

class DamagedFileInAGame : public ::testing::TestWithParam<Lookup> {};

// An accepted first city moves the exchange to row 4, where the cursor
// then waits; a refused one leaves it waiting on row 3.
TEST_P(DamagedFileInAGame, FindsExactlyTheCitiesBeforeTheMark) {
  GameDirectory dir;
  dir.install_shipped_files();
  dir.write(letter_file("а"), GetParam().file.bytes);
  const auto before = dir.snapshot();
  const Outcome o =
      dir.run(kIntoGame + typed(GetParam().city) + "shot " + dir.shot_path("turn.png") + "\n");
  EXPECT_EQ(o.exit_status, 0) << o.standard_error;
  EXPECT_EQ(inverted_rows(dir.shot("turn.png"), 45), std::vector<int>{GetParam().accepted ? 4 : 3});
  EXPECT_EQ(changed_files(before, dir.snapshot()), kNoFile);
}

INSTANTIATE_TEST_SUITE_P(
    Files, DamagedFileInAGame,
    ::testing::Values(Lookup{mark_near_the_end(), "абакан", true},
                      Lookup{mark_near_the_end(), "анапа", true},    // after junk and the long line
                      Lookup{mark_near_the_end(), "армавир", true},  // ended by the mark
                      Lookup{mark_near_the_end(), "азов", false},    // after the mark
                      Lookup{mark_far_from_the_end(), "абакан", true},
                      Lookup{mark_far_from_the_end(), "азов", false},
                      Lookup{no_mark_no_line_end(), "анапа", true}),
    [](const auto& info) { return info.param.file.name + "_" + std::to_string(info.index); });

class DamagedFileWhenAdding : public ::testing::TestWithParam<Damaged> {};

TEST_P(DamagedFileWhenAdding, AppendsByTheMarkRule) {
  GameDirectory dir;
  dir.install_shipped_files();
  dir.write(letter_file("а"), GetParam().bytes);
  auto before = dir.snapshot();
  const Outcome o = dir.run(kIntoAdding + typed("азимутск") + typed("н"));
  EXPECT_EQ(o.exit_status, 0) << o.standard_error;
  auto after = dir.snapshot();
  const std::string& appended = after[letter_file("а")];
  EXPECT_TRUE(appended == GetParam().after_append)
      << appended.size() << " bytes, want " << GetParam().after_append.size() << "; ends with \""
      << appended.substr(appended.size() - std::min<std::size_t>(appended.size(), 24)) << "\"";
  before.erase(letter_file("а")), after.erase(letter_file("а"));
  EXPECT_EQ(changed_files(before, after), kNoFile);
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedFileWhenAdding,
                         ::testing::Values(mark_near_the_end(), mark_far_from_the_end(),
                                           no_mark_no_line_end()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace kravit_fault
