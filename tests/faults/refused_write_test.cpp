// An append the system refuses: a read-only per-letter file, a disk that
// is full. The game reports the error and the file keeps every byte.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "fault_fixture.h"

namespace kravit_fault {
namespace {

namespace fs = std::filesystem;

TEST(RefusedWrite, ReadOnlyLetterFileIsSeventyFiveAndKeepsItsBytes) {
  GameDirectory dir;
  dir.install_shipped_files();
  const fs::path file = dir.game() / letter_file("а");
  fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  Launch launch;
  launch.script = kIntoAdding + typed("азимутск") + typed("н");
  // Root writes to read-only files; nobody does not.
  if (std::ofstream(file, std::ios::app)) {
    if (geteuid() != 0) GTEST_SKIP() << "read-only files are writable here and root is not at hand";
    dir.give_to(kNobody);
    if (!nobody_is_refused_writing(file))
      GTEST_SKIP() << "cannot run as an unprivileged user that read-only files stop";
    launch.as_nobody = true;
  }
  const auto before = dir.snapshot();
  const Outcome o = dir.run(launch);
  EXPECT_EQ(o.exit_status, 1) << o.standard_error;
  EXPECT_TRUE(reports_error(o.standard_error, 75)) << o.standard_error;
  EXPECT_EQ(changed_files(before, dir.snapshot()), kNoFile);
}

struct FullDisk {
  std::string name;
  std::string original;  // empty: the shipped file
  int room;              // bytes the file may grow by
};
void PrintTo(const FullDisk& f, std::ostream* os) { *os << f.name; }

class FullDiskTest : public ::testing::TestWithParam<FullDisk> {};

// RLIMIT_FSIZE stands in for a full disk: a write beyond it fails with
// EFBIG, a write across it stops at the limit.
TEST_P(FullDiskTest, ReportsSixtyOneAndKeepsTheFile) {
  GameDirectory dir;
  dir.install_shipped_files();
  if (!GetParam().original.empty()) dir.write(letter_file("а"), GetParam().original);
  const auto before = dir.snapshot();
  const std::size_t size = before.at(letter_file("а")).size();
  Launch launch;
  launch.script = kIntoAdding + typed("азимутск") + typed("н");
  launch.file_size_limit = size + GetParam().room;
  // The limit is the letter file's: a speech log (the suite's second pass)
  // would meet it first and fail the run itself.
  launch.environment = {{"KRAVIT_SPEECH_LOG", ""}};
  const Outcome o = dir.run(launch);
  EXPECT_EQ(o.signal, 0) << "ended by signal " << o.signal;
  EXPECT_EQ(o.exit_status, 1) << o.standard_error;
  EXPECT_TRUE(reports_error(o.standard_error, 61)) << o.standard_error;
  const auto after = dir.snapshot();
  EXPECT_EQ(after.at(letter_file("а")).size(), size);
  EXPECT_EQ(changed_files(before, after), kNoFile);
}

INSTANTIATE_TEST_SUITE_P(
    Files, FullDiskTest,
    ::testing::Values(FullDisk{"NoRoomAtAll", "", 0}, FullDisk{"RoomForPartOfTheLine", "", 3},
                      // The append starts over the mark, one byte back.
                      FullDisk{"PartOfTheLineOverAMark", cp866("абакан\r\n") + '\x1A', 2}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace kravit_fault
