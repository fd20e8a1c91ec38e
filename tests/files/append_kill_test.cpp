// A program stopped at any moment of an append over a 1Ah: a reader of the
// file (who stops at the first 1Ah) sees the file as it was or the whole new
// line, never a part of it, nor the bytes the marker hid.
#include <gtest/gtest.h>

#include <string>

#include "console/files.h"
#include "file_fixture.h"
#include "files/faulty_file_system.h"
#include "support/cp866_text.h"

namespace kravit_test {
namespace {

using console::FileMode;
using console::TextFiles;
using Fault = FaultyFileSystem::Fault;

// What a reader gets: the bytes up to the first 1Ah.
std::string visible(const std::string& bytes) { return bytes.substr(0, bytes.find('\x1A')); }

struct KillCase {
  const char* name;
  std::string hidden;  // after the marker
  std::string line;
  bool short_write_first;  // the write before the kill was short
};
void PrintTo(const KillCase& c, std::ostream* os) { *os << c.name; }

const KillCase kCases[] = {
    {"HiddenBytesLongerThanTheLine", std::string(100, 'h'), cp866("Москва"), false},
    {"HiddenBytesShorterThanTheLine", "hh", cp866("Москва"), false},
    {"HiddenBytesOneLongerThanTheLine", std::string(9, 'h'), "abcdef", false},
    {"AfterAShortWriteHiddenBytesLonger", std::string(100, 'h'), cp866("Москва"), true},
    {"AfterAShortWriteHiddenBytesShorter", "hh", cp866("Москва"), true},
};

class AppendKillTest : public ::testing::TestWithParam<KillCase> {
 protected:
  WorkingDirectory dir_;
};

TEST_P(AppendKillTest, LeavesTheOldTextOrTheWholeLine) {
  const KillCase& c = GetParam();
  const std::string before = "a\r\n\x1A" + c.hidden;
  const std::string with_line = "a\r\n" + c.line + "\r\n";
  for (int n = 1;; ++n) {
    SCOPED_TRACE("killed at call " + std::to_string(n));
    write_file("kravit.dat", before);
    TextFiles files;
    files.open("KRAVIT.DAT", FileMode::append, 1);
    FaultyFileSystem fs;
    if (c.short_write_first) {
      fs.fault_at(n, Fault::short_write);
      fs.kill_at(n + 1);
    } else {
      fs.fault_at(n, Fault::kill);
    }
    {
      UsingFileSystem using_it(fs);
      try {
        files.write_line(1, c.line);
      } catch (const Killed&) {
      }
    }
    files.close_all();
    const std::string after = file_bytes("kravit.dat");
    if (!fs.killed()) {
      EXPECT_EQ(after, with_line);
      if (n > fs.calls()) break;
      continue;  // the kill came after the last call
    }
    const std::string seen = visible(after);
    EXPECT_TRUE(seen == "a\r\n" || seen == with_line) << testing::PrintToString(after);
  }
}

INSTANTIATE_TEST_SUITE_P(Append, AppendKillTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kravit_test
