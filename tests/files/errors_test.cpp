// The failures of the file operations and their error numbers, and that a
// failed operation leaves files and channels as they were.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "console/files.h"
#include "file_fixture.h"

namespace kravit_test {
namespace {

using console::TextFiles;
using console::FileMode::append;
using console::FileMode::input;
namespace fs = std::filesystem;

class FileErrors : public FilesTest {};

TEST_F(FileErrors, ChannelsThatAreNotOpenOrDoNotExist) {
  write_file("a.dat", "a\r\n");
  files_.open("a.dat", input, 2);
  files_.close(2);  // closed again: as unknown as one never opened
  const std::vector<std::pair<const char*, std::function<void(int)>>> operations = {
      {"read_item", [&](int ch) { files_.read_item(ch); }},
      {"read_whole_line", [&](int ch) { files_.read_whole_line(ch); }},
      {"at_end", [&](int ch) { files_.at_end(ch); }},
      {"write_line", [&](int ch) { files_.write_line(ch, "x"); }},
      {"close", [&](int ch) { files_.close(ch); }},
  };
  for (const int channel : {1, 2, 0, -1, TextFiles::kChannels + 1})
    for (const auto& operation : operations)
      EXPECT_EQ(error_of([&] { operation.second(channel); }), console::kBadChannel)
          << operation.first << " on channel " << channel;
  for (const int channel : {0, -1, TextFiles::kChannels + 1})
    EXPECT_EQ(error_of([&] { files_.open("a.dat", input, channel); }), console::kBadChannel)
        << "open on channel " << channel;
  EXPECT_EQ(file_bytes("a.dat"), "a\r\n");

  files_.open("a.dat", input, TextFiles::kChannels);  // the largest is a channel
  EXPECT_EQ(files_.read_item(TextFiles::kChannels), "a");
}

TEST_F(FileErrors, ReadingAnAppendChannelOrWritingAnInputOne) {
  write_file("out.dat", "old\r\n\x1A");
  write_file("in.dat", "a\r\nb\r\n");
  files_.open("out.dat", append, 1);
  files_.open("in.dat", input, 2);
  EXPECT_EQ(error_of([&] { files_.read_item(1); }), console::kBadFileMode);
  EXPECT_EQ(error_of([&] { files_.read_whole_line(1); }), console::kBadFileMode);
  EXPECT_EQ(error_of([&] { files_.at_end(1); }), console::kBadFileMode);
  EXPECT_EQ(error_of([&] { files_.write_line(2, "x"); }), console::kBadFileMode);
  // Both channels go on as if nothing had been tried.
  EXPECT_EQ(files_.read_item(2), "a");
  files_.write_line(1, "new");
  files_.close_all();
  EXPECT_EQ(file_bytes("in.dat"), "a\r\nb\r\n");
  EXPECT_EQ(file_bytes("out.dat"), "old\r\nnew\r\n");
}

TEST_F(FileErrors, OpeningAnOpenChannel) {
  write_file("a.dat", "a\r\nb\r\n");
  files_.open("a.dat", input, 1);
  EXPECT_EQ(files_.read_item(1), "a");
  EXPECT_EQ(error_of([&] { files_.open("a.dat", input, 1); }), console::kFileAlreadyOpen);
  EXPECT_EQ(error_of([&] { files_.open("b.dat", append, 1); }), console::kFileAlreadyOpen);
  EXPECT_FALSE(fs::exists("b.dat"));
  EXPECT_EQ(files_.read_item(1), "b");  // the first opening is untouched
  files_.close(1);
  files_.open("a.dat", input, 1);
  EXPECT_EQ(files_.read_item(1), "a");
}

TEST_F(FileErrors, MissingFileForInput) {
  EXPECT_EQ(error_of([&] { files_.open("missing.dat", input, 1); }), console::kFileNotFound);
  EXPECT_FALSE(fs::exists("missing.dat"));
  // The failed opening holds no channel.
  write_file("missing.dat", "now here\r\n");
  files_.open("missing.dat", input, 1);
  EXPECT_EQ(files_.read_whole_line(1), "now here");
}

TEST_F(FileErrors, CloseAllClosesEveryChannelAndMayFindNone) {
  files_.close_all();
  write_file("a.dat", "a\r\n");
  files_.open("a.dat", input, 1);
  files_.open("b.dat", append, 3);
  files_.close_all();
  files_.close_all();
  EXPECT_EQ(error_of([&] { files_.at_end(1); }), console::kBadChannel);
  EXPECT_EQ(error_of([&] { files_.write_line(3, "x"); }), console::kBadChannel);
  EXPECT_EQ(file_bytes("b.dat"), "");
}

// Names that are not a bare file name never reach the file system, in
// either mode: nothing is created here, in the parent or in a subdirectory.
TEST_F(FileErrors, NamesThatAreNotBareFileNames) {
  fs::create_directory("a");
  const std::string names[] = {"../x", "a/b", "", ".", "..", std::string("a\0b", 3), "a\\b", "/x"};
  for (const std::string& name : names)
    for (const console::FileMode mode : {input, append}) {
      EXPECT_EQ(error_of([&] { files_.open(name, mode, 1); }), console::kBadFileName)
          << "\"" << name << "\" mode " << static_cast<int>(mode);
      files_.close_all();
    }
  EXPECT_EQ(entries("."), std::vector<std::string>{"a"});
  EXPECT_TRUE(entries("a").empty());
  EXPECT_EQ(entries(dir_.parent()), std::vector<std::string>{"work"});
}

// Run as another user when the tests run as root, who may write anything.
TEST_F(FileErrors, ReadOnlyFileForAppend) {
  write_file("ro.dat", "a\r\n\x1A");
  chmod("ro.dat", 0444);
  chmod(".", 0755);
  chmod(dir_.parent().c_str(), 0755);
  const int status = in_child([] {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) return 100;
    TextFiles files;
    files.open("ro.dat", input, 1);  // reading it is allowed
    if (files.read_item(1) != "a") return 101;
    files.open("ro.dat", append, 2);
    files.write_line(2, "b");
    return 0;
  });
  EXPECT_EQ(status, console::kAccessDenied);
  EXPECT_EQ(file_bytes("ro.dat"), "a\r\n\x1A");
}

TEST_F(FileErrors, DirectoryByTheName) {
  fs::create_directory("d.dat");
  EXPECT_EQ(error_of([&] { files_.open("d.dat", append, 1); }), console::kAccessDenied);
  EXPECT_EQ(error_of([&] { files_.open("d.dat", input, 2); }), console::kAccessDenied);
  EXPECT_TRUE(fs::is_directory("d.dat"));
}

// The directory the program runs in has been removed.
TEST_F(FileErrors, CurrentDirectoryGone) {
  fs::create_directory("gone");
  fs::current_path("gone");
  fs::remove(dir_.path() / "gone");
  EXPECT_EQ(error_of([&] { files_.open("a.dat", append, 1); }), console::kPathNotFound);
  EXPECT_EQ(error_of([&] { files_.open("a.dat", input, 1); }), console::kFileNotFound);
}

TEST_F(FileErrors, TooManyOpenFiles) {
  for (int i = 1; i <= TextFiles::kChannels; ++i) write_file(std::to_string(i), "");
  const int status = in_child([] {
    // Room for two more descriptors than the process holds now.
    int lowest_free = dup(0);
    close(lowest_free);
    const rlimit limit{static_cast<rlim_t>(lowest_free + 2), static_cast<rlim_t>(lowest_free + 2)};
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0) return 100;
    TextFiles files;
    for (int i = 1; i <= TextFiles::kChannels; ++i) files.open(std::to_string(i), input, i);
    return 0;
  });
  EXPECT_EQ(status, console::kTooManyFiles);
}

}  // namespace
}  // namespace kravit_test
