// Appending lines: where a line goes, what the file holds afterwards, a
// write that does not fit, and several programs appending at once.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "console/files.h"
#include "file_fixture.h"
#include "support/cp866_text.h"

namespace kravit_test {
namespace {

using console::TextFiles;

struct AppendCase {
  const char* name;
  std::optional<std::string> before;  // nothing: the file is missing
  std::vector<std::string> lines;     // written on one opening
  std::string after;
};
void PrintTo(const AppendCase& c, std::ostream* os) { *os << c.name; }

const std::string kMoscow = cp866("Москва");
const std::string k255(255, 'x');
const std::string k256(256, 'x');
const std::string k300(300, 'x');

const AppendCase kCases[] = {
    {"MissingFileIsCreatedEmpty", std::nullopt, {}, ""},
    {"MissingFileGetsExactlyTheLine", std::nullopt, {kMoscow}, kMoscow + "\r\n"},
    {"EmptyLineIsJustTheLineEnd", "a\r\n", {""}, "a\r\n\r\n"},
    {"BytesGoOutUntouched", "a\r\n", {"\"x\", y\t z\n"}, "a\r\n\"x\", y\t z\n\r\n"},
    {"NoLineEndAddedBeforeTheLine", "a\r\nb", {"c"}, "a\r\nbc\r\n"},
    {"OpenAndCloseChangeNothing", "a\r\n\x1Atail", {}, "a\r\n\x1Atail"},
    {"OverMarkerAtTheEnd", "a\r\n\x1A", {"b"}, "a\r\nb\r\n"},
    {"OverMarkerAndTheLongerRestAfterIt", "a\r\n\x1Aold bytes after it", {"b"}, "a\r\nb\r\n"},
    {"OverMarkerAndTheShorterRestAfterIt", "a\x1Az", {"long"}, "along\r\n"},
    {"AtTheFirstOfTwoMarkers",
     "a\x1A"
     "b\x1A"
     "c",
     {"x"},
     "ax\r\n"},
    {"MarkerOnTheFirstOfTheLast256Bytes", "head\x1A" + k255, {"line"}, "headline\r\n"},
    {"MarkerBeforeTheLast256BytesStays",
     "head\x1A" + k256,
     {"line"},
     "head\x1A" + k256 + "line\r\n"},
    {"OnlyTheMarkerInTheLast256BytesCounts",
     "\x1A" + k300 + "\x1Ayz",
     {"line"},
     "\x1A" + k300 + "line\r\n"},
    {"LinesOfOneOpeningFollowEachOther", "a\r\n\x1A", {"b", "c"}, "a\r\nb\r\nc\r\n"},
    // Where writing starts is settled when the file is opened; a marker
    // byte inside a line written since is part of that line.
    {"MarkerInAnEarlierLineOfTheSameOpening",
     std::nullopt,
     {"a\x1A"
      "b",
      "c"},
     "a\x1A"
     "b\r\nc\r\n"},
};

class AppendTest : public ::testing::TestWithParam<AppendCase> {
 protected:
  WorkingDirectory dir_;
  TextFiles files_;
};

TEST_P(AppendTest, FileHoldsWhatWasWritten) {
  const AppendCase& c = GetParam();
  if (c.before) write_file("case.dat", *c.before);
  files_.open("case.dat", console::FileMode::append, 1);
  for (const std::string& line : c.lines) files_.write_line(1, line);
  files_.close(1);
  ASSERT_TRUE(std::filesystem::exists("case.dat"));
  EXPECT_EQ(file_bytes("case.dat"), c.after);
}

INSTANTIATE_TEST_SUITE_P(Files, AppendTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A line that does not fit (the process may not make the file any longer)
// fails with disk full and leaves the file as it was, even when part of the
// line went out before the limit was hit.
struct FullCase {
  const char* name;
  std::optional<std::string> before;
};
void PrintTo(const FullCase& c, std::ostream* os) { *os << c.name; }

class DiskFullTest : public ::testing::TestWithParam<FullCase> {
 protected:
  WorkingDirectory dir_;
};

TEST_P(DiskFullTest, FailsAndLeavesTheFileAsItWas) {
  const FullCase& c = GetParam();
  if (c.before) write_file("full.dat", *c.before);
  const std::string before = c.before.value_or("");
  const int status = in_child([&] {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{before.size() + 1, before.size() + 1};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 100;
    TextFiles files;
    files.open("full.dat", console::FileMode::append, 1);
    files.write_line(1, "a city name longer than the room left");
    return 0;
  });
  EXPECT_EQ(status, console::kDiskFull);
  EXPECT_EQ(file_bytes("full.dat"), before);
}

INSTANTIATE_TEST_SUITE_P(Files, DiskFullTest,
                         ::testing::Values(FullCase{"MissingFile", std::nullopt},
                                           FullCase{"AtTheEnd", "a\r\nb\r\n"},
                                           FullCase{"OverAMarker", "a\r\n\x1Axyz"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Programs appending to one file at the same time: every line arrives once
// and whole, the old marker is gone and the old content kept.
TEST(ParallelAppend, EveryLineOnceAndWhole) {
  WorkingDirectory dir;
  write_file("shared.dat", "start\r\n\x1A");
  constexpr int kWriters = 3;
  constexpr int kLines = 500;
  const auto line_of = [](int writer, int n) {
    return "writer " + std::to_string(writer) + " line " + std::to_string(n) + " " +
           std::string(100, static_cast<char>('a' + writer));
  };

  std::vector<pid_t> children;
  for (int w = 0; w < kWriters; ++w) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int status = 0;
      try {
        // The first writer keeps its channel open; the others open the file
        // for every line, as the game does.
        TextFiles files;
        if (w == 0) files.open("shared.dat", console::FileMode::append, 1);
        for (int n = 0; n < kLines; ++n) {
          if (w != 0) files.open("shared.dat", console::FileMode::append, 1);
          files.write_line(1, line_of(w, n));
          if (w != 0) files.close(1);
        }
      } catch (const console::RuntimeError& e) {
        status = e.code();
      }
      _exit(status);
    }
    children.push_back(pid);
  }
  for (const pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }

  const std::string all = file_bytes("shared.dat");
  ASSERT_TRUE(all.ends_with("\r\n"));
  std::map<std::string, int> seen;
  std::vector<std::string> lines;
  for (std::size_t from = 0; from < all.size();) {
    const std::size_t to = all.find("\r\n", from);
    lines.push_back(all.substr(from, to - from));
    from = to + 2;
  }
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "start");
  for (std::size_t i = 1; i < lines.size(); ++i) ++seen[lines[i]];
  int wrong = 0;
  std::string first_wrong;
  for (int w = 0; w < kWriters; ++w)
    for (int n = 0; n < kLines; ++n)
      if (seen[line_of(w, n)] != 1 && wrong++ == 0) first_wrong = line_of(w, n);
  EXPECT_EQ(wrong, 0) << "for example \"" << first_wrong << "\"";
  EXPECT_EQ(lines.size(), 1u + kWriters * kLines);
  EXPECT_EQ(all.find('\x1A'), std::string::npos);
}

}  // namespace
}  // namespace kravit_test
