// Where a program the caller launches by its DOS name is found: one of its
// companions beside it, any other name in the current directory and then
// on PATH, by that exact name. Each case lays out files in a scratch tree whose "here" is the
// current directory, "path1:path2" the search path and "beside" the
// caller's own directory.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "console/host/remote/launch_server.h"

namespace console::host::remote {
namespace {

namespace fs = std::filesystem;

enum class Kind { program, plain, folder };

struct Entry {
  std::string path;  // under the scratch tree
  Kind kind;
};

struct Case {
  std::string what;
  std::string name;  // as the caller asks for it
  std::vector<Entry> entries;
  std::optional<std::string> found;  // the entry it must be, or nothing
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

// As the game's, but one file named unlike its DOS name, so that a lookup
// by the DOS name beside the caller would show.
constexpr std::array<Companion, 2> kCompanions{{{"start.exe", "start"}, {"win.exe", "winner"}}};

class FindProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    old_directory_ = fs::current_path();
    std::string pattern = (fs::temp_directory_path() / "find_program-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    for (const char* directory : {"beside", "here", "path1", "path2"})
      fs::create_directory(root_ / directory);
    fs::current_path(root_ / "here");
    search_path_ = (root_ / "path1").string() + ":" + (root_ / "path2").string();
  }

  void TearDown() override {
    fs::current_path(old_directory_);
    if (!root_.empty()) fs::remove_all(root_);
  }

  void lay_out(const Entry& entry) const {
    const fs::path path = root_ / entry.path;
    fs::create_directories(path.parent_path());
    if (entry.kind == Kind::folder) {
      fs::create_directory(path);
      return;
    }
    std::ofstream(path) << "#!/bin/sh\n";
    fs::permissions(path, entry.kind == Kind::program
                              ? fs::perms::owner_all
                              : fs::perms::owner_read | fs::perms::owner_write);
  }

  fs::path root_;
  std::optional<std::string> search_path_;  // PATH's value

 private:
  fs::path old_directory_;
};

class FindProgramCases : public FindProgramTest, public ::testing::WithParamInterface<Case> {};

TEST_P(FindProgramCases, FindsWhatTheCallerMeans) {
  const Case& c = GetParam();
  for (const Entry& entry : c.entries) lay_out(entry);
  const auto found = find_program(c.name, kCompanions, root_ / "beside", search_path_);
  if (!c.found) {
    EXPECT_EQ(found, std::nullopt);
    return;
  }
  ASSERT_TRUE(found.has_value());
  EXPECT_TRUE(fs::equivalent(*found, root_ / *c.found)) << *found;
}

const Kind program = Kind::program, plain = Kind::plain, folder = Kind::folder;

INSTANTIATE_TEST_SUITE_P(
    Layouts, FindProgramCases,
    ::testing::Values(
        // Companions: beside the caller, by their file name, in any Latin case.
        Case{"CompanionBesideInAnyCase", "START.EXE", {{"beside/start", program}}, "beside/start"},
        Case{"CompanionByItsFileName", "Win.Exe", {{"beside/winner", program}}, "beside/winner"},
        Case{"CompanionBesideBeforeHere",
             "start.exe",
             {{"beside/start", program}, {"here/start.exe", program}},
             "beside/start"},
        Case{"CompanionMissingBesideFoundHere",
             "start.exe",
             {{"here/start.exe", program}},
             "here/start.exe"},
        Case{"CompanionMissingBesideNotHereWithoutExe", "start.exe", {{"here/start", program}}, {}},
        Case{"CompanionNotAProgramBesideFoundOnPath",
             "start.exe",
             {{"beside/start", plain}, {"path1/start.exe", program}},
             "path1/start.exe"},
        Case{"CompanionThatIsAFolderIsNoProgram", "start.exe", {{"beside/start", folder}}, {}},
        // Any other name: here, then each PATH entry, by that exact name only
        // (a system command "lost" must not run for "lost.exe").
        Case{"OtherHere", "other.exe", {{"here/other.exe", program}}, "here/other.exe"},
        Case{"OtherOnPathWithoutExe", "other.exe", {{"path2/other", program}}, {}},
        Case{"ExeDroppedInAnyCase", "OTHER.EXE", {{"here/OTHER", program}}, {}},
        Case{"HereBeforePathWhateverTheForm",
             "other.exe",
             {{"here/other", program}, {"path1/other.exe", program}},
             "path1/other.exe"},
        Case{"PathInItsOrder",
             "other.exe",
             {{"path2/other.exe", program}, {"path1/other.exe", program}},
             "path1/other.exe"},
        Case{"NoExeAdded", "other", {{"here/other.exe", program}}, {}},
        Case{"OtherNotLookedForBeside", "other.exe", {{"beside/other.exe", program}}, {}},
        Case{"NotExecutableIsNoProgram",
             "other.exe",
             {{"here/other.exe", plain}, {"path1/other.exe", program}},
             "path1/other.exe"},
        Case{"FolderIsNoProgram",
             "other.exe",
             {{"here/other.exe", folder}, {"path1/other", program}},
             {}},
        Case{"FolderIsNoProgramByItsName",
             "other.exe",
             {{"here/other.exe", folder}, {"path1/other.exe", program}},
             "path1/other.exe"},
        Case{"SystemCommandWithoutExeNotRun",
             "lost.exe",
             {{"path1/lost", program}, {"path2/lost", program}},
             {}},
        // Names that are paths, or nothing, are refused.
        Case{"NameWithDirectoryRefused", "sub/other.exe", {{"here/sub/other.exe", program}}, {}},
        Case{"NameFromHereRefused", "./other.exe", {{"here/other.exe", program}}, {}},
        Case{"NameUpAndOverRefused", "../beside/start", {{"beside/start", program}}, {}},
        Case{"EmptyNameRefused", "", {}, {}}),
    [](const ::testing::TestParamInfo<Case>& info) { return info.param.what; });

// Without a directory given, companions are beside the running executable,
// not in the current directory (which the fixture has moved away from it).
TEST_F(FindProgramTest, CompanionsAreBesideTheRunningExecutable) {
  const fs::path self = fs::read_symlink("/proc/self/exe");
  const std::string file_name = self.filename().string();
  const std::array<Companion, 1> companions{{{"self.exe", file_name}}};
  const auto found = find_program("SELF.EXE", companions, search_path_);
  ASSERT_TRUE(found.has_value());
  EXPECT_TRUE(fs::equivalent(*found, self)) << *found;
}

}  // namespace
}  // namespace console::host::remote
