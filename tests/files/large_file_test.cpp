// Input files larger than what a channel holds: a read that fails in the
// middle of a file, and the memory a lookup in a huge file takes.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "console/errors.h"
#include "console/files.h"
#include "faulty_file_system.h"
#include "file_fixture.h"
#include "game/city_lists.h"
#include "support/cp866_text.h"

namespace kravit_test {
namespace {

using console::FileMode;
using console::TextFiles;

constexpr std::size_t kPiece = TextFiles::kPieceSize;

// Lines of ten bytes: a piece holds kPiece / 10 whole ones.
std::string ten_byte_lines(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    const std::string number = std::to_string(100000 + i);
    text += "line" + number.substr(2) + "\r\n";
  }
  return text;
}

struct FailingRead {
  const char* name;
  int error;
  bool first_read;  // the read of the first piece, else of the second
  int code;         // the error number reported; 0: none
};
void PrintTo(const FailingRead& c, std::ostream* os) { *os << c.name; }

const FailingRead kFailingReads[] = {
    {"DeviceErrorInTheMiddle", EIO, false, console::kDeviceIoError},
    {"RefusedInTheMiddle", EACCES, false, console::kAccessDenied},
    {"InterruptedInTheMiddle", EINTR, false, 0},
    {"DeviceErrorAtOpen", EIO, true, console::kDeviceIoError},
    {"RefusedAtOpen", EACCES, true, console::kAccessDenied},
};

class FailingReadTest : public FilesTest, public ::testing::WithParamInterface<FailingRead> {};

// The lines of the pieces read before the failure come whole; the read that
// needs the failed piece reports the error, as an open that read it would
// have. A first piece that cannot be read fails the open.
TEST_P(FailingReadTest, ReportsTheErrorAtTheReadThatNeedsThePiece) {
  const FailingRead& c = GetParam();
  const int count = 3 * static_cast<int>(kPiece) / 10;
  const std::string text = ten_byte_lines(count);
  write_file("big.dat", text);
  FaultyFileSystem faulty;
  UsingFileSystem using_it(faulty);
  if (c.first_read) {
    faulty.fault_at(5, FaultyFileSystem::Fault::error, c.error);  // open, fstat, 2 fcntl, read
    EXPECT_EQ(error_of([&] { files_.open("big.dat", FileMode::input, 1); }), c.code);
    EXPECT_STREQ(faulty.injected_call(), "read");
    return;
  }
  files_.open("big.dat", FileMode::input, 1);
  faulty.fault_at(faulty.calls() + 1, FaultyFileSystem::Fault::error, c.error);
  int lines = 0;
  const int code = error_of([&] {
    while (!files_.at_end(1)) {
      EXPECT_EQ(files_.read_whole_line(1), text.substr(static_cast<std::size_t>(lines) * 10, 8));
      ++lines;
    }
  });
  EXPECT_STREQ(faulty.injected_call(), "read");
  EXPECT_EQ(code, c.code);
  EXPECT_EQ(lines, c.code == 0 ? count : static_cast<int>(kPiece / 10));
  files_.close_all();
  EXPECT_EQ(file_bytes("big.dat"), text);
}

INSTANTIATE_TEST_SUITE_P(Files, FailingReadTest, ::testing::ValuesIn(kFailingReads),
                         [](const auto& info) { return std::string(info.param.name); });

// A per-letter file of 128 MiB of NUL bytes (sparse, so quick to make and
// to read), which is one line: the lookup reads it all and finds nothing,
// and the reading child's peak memory grows by little more than a piece and
// the longest read, nowhere near the file's size.
TEST(LargeFiles, LookupInAHugeFileTakesBoundedMemory) {
  constexpr off_t kSize = off_t{128} << 20;
  constexpr long kGrowthBoundKb = 32 * 1024;
  WorkingDirectory dir;
  {
    const int fd = ::open("аp.dat", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, kSize), 0);
    close(fd);
  }
  const int status = in_child([&] {
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    TextFiles files;
    game::PlainListFiles list(files);
    if (game::letter_file_contains(list, cp866("а"), cp866("Абакан"))) return 1;
    files.open(cp866("аp.dat"), FileMode::input, 1);
    if (files.read_whole_line(1) != std::string(TextFiles::kLongestRead, '\0')) return 2;
    if (!files.at_end(1)) return 3;
    files.close_all();
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    return after.ru_maxrss - before.ru_maxrss < kGrowthBoundKb ? 0 : 4;
  });
  EXPECT_EQ(status, 0) << "1: found, 2: not the line the rules give, 3: not at the end, "
                          "4: the peak memory grew by 32 MiB or more, other: died";
}

}  // namespace
}  // namespace kravit_test
