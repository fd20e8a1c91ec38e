// Names that are not regular files: a FIFO by the name must not hold the
// program, and is refused like a directory.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "console/files.h"
#include "file_fixture.h"

namespace kravit_test {
namespace {

using console::FileMode;
using console::TextFiles;

struct FifoCase {
  const char* name;
  FileMode mode;
};
void PrintTo(const FifoCase& c, std::ostream* os) { *os << c.name; }

class FifoTest : public ::testing::TestWithParam<FifoCase> {
 protected:
  WorkingDirectory dir_;
};

TEST_P(FifoTest, IsRefusedWithoutWaitingForAWriter) {
  ASSERT_EQ(mkfifo("kravit.dat", 0644), 0);
  const FileMode mode = GetParam().mode;
  // In a child, with an alarm, so that an open that waits ends the child
  // (a signal, 254) instead of the test run.
  const int status = in_child([mode] {
    alarm(10);
    TextFiles files;
    files.open("KRAVIT.DAT", mode, 1);
    return 0;
  });
  EXPECT_EQ(status, console::kAccessDenied);
  EXPECT_EQ(entries(dir_.path()), std::vector<std::string>{"kravit.dat"});
  struct stat st {};
  ASSERT_EQ(lstat("kravit.dat", &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

INSTANTIATE_TEST_SUITE_P(Opened, FifoTest,
                         ::testing::Values(FifoCase{"ForInput", FileMode::input},
                                           FifoCase{"ForAppend", FileMode::append}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kravit_test
