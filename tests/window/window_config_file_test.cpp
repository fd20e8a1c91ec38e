#include "console/host/window/window_config_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "console/host/window/user_folders.h"
#include "support/test_files.h"

namespace console::host {
namespace {

namespace fs = std::filesystem;

// What a call printed on its warnings stream.
class Warnings {
 public:
  Warnings() : file_(std::tmpfile()) {}
  ~Warnings() { std::fclose(file_); }
  std::FILE* file() { return file_; }
  std::string text() {
    std::fflush(file_);
    std::rewind(file_);
    std::string out;
    for (int c; (c = std::fgetc(file_)) != EOF;) out += static_cast<char>(c);
    return out;
  }

 private:
  std::FILE* file_;
};

TEST(WindowConfigPath, TheBaseDirectoryRules) {
  EXPECT_EQ(window_config_path("/x/config", "/home/ivan"), fs::path("/x/config/kravit/window.conf"));
  EXPECT_EQ(window_config_path(nullptr, "/home/ivan"),
            fs::path("/home/ivan/.config/kravit/window.conf"));
  EXPECT_EQ(window_config_path("", "/home/ivan"), fs::path("/home/ivan/.config/kravit/window.conf"));
  EXPECT_EQ(window_config_path("relative", "/home/ivan"),
            fs::path("/home/ivan/.config/kravit/window.conf"));
  EXPECT_EQ(window_config_path("/x", ""), fs::path("/x/kravit/window.conf"));
  EXPECT_EQ(window_config_path(nullptr, ""), std::nullopt);
}

TEST(WindowConfigFile, MissingWrittenAndReadBack) {
  kravit_test::TemporaryDirectory home(fs::temp_directory_path() / "kravit-conf-XXXXXX");
  const fs::path path = home.path() / ".config" / "kravit" / "window.conf";
  Warnings warnings;
  EXPECT_EQ(read_window_config(path, home.path(), warnings.file()), WindowConfig{});
  const WindowConfig config{1000, 750, true, Scaling::smooth};
  EXPECT_TRUE(write_window_config(path, config, home.path(), warnings.file()));
  EXPECT_EQ(read_window_config(path, home.path(), warnings.file()), config);
  const WindowConfig other{640, 480, false, Scaling::sharp};
  EXPECT_TRUE(write_window_config(path, other, home.path(), warnings.file()));
  EXPECT_EQ(read_window_config(path, home.path(), warnings.file()), other);
  EXPECT_EQ(warnings.text(), "");
  // Nothing of the temporary files is left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(path.parent_path()), fs::directory_iterator()), 1);
}

TEST(WindowConfigFile, WhatCannotBeReadIsPassedOverWithOneLine) {
  kravit_test::TemporaryDirectory home(fs::temp_directory_path() / "kravit-conf-XXXXXX");
  const fs::path folder = home.path() / ".config" / "kravit";
  const fs::path path = folder / "window.conf";
  fs::create_directories(folder);
  struct Case {
    std::string bytes;
    std::string warning;
  };
  const Case cases[] = {
      {"width=1280\nheight=960\nfull screen=yes\n",
       "kravit: ignoring ~/.config/kravit/window.conf: line 3: unknown key \"full screen\"\n"},
      {"width=1280\nheight=tall\n",
       "kravit: ignoring ~/.config/kravit/window.conf: line 2: height must be a whole number "
       "from 1 to 16384\n"},
      {std::string("\0\1\2\3\xff", 5),
       "kravit: ignoring ~/.config/kravit/window.conf: line 1: not key=value\n"},
      {std::string(100000, 'w'),
       "kravit: ignoring ~/.config/kravit/window.conf: longer than 4096 bytes\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.warning);
    kravit_test::write_file(path, c.bytes);
    Warnings warnings;
    EXPECT_EQ(read_window_config(path, home.path(), warnings.file()), WindowConfig{});
    EXPECT_EQ(warnings.text(), c.warning);
  }
  fs::remove(path);
  fs::create_directory(path);
  Warnings warnings;
  EXPECT_EQ(read_window_config(path, home.path(), warnings.file()), WindowConfig{});
  EXPECT_EQ(warnings.text(),
            "kravit: ignoring ~/.config/kravit/window.conf: not a regular file\n");
}

TEST(WindowConfigFile, AFolderThatCannotBeMadeIsOneLine) {
  kravit_test::TemporaryDirectory home(fs::temp_directory_path() / "kravit-conf-XXXXXX");
  kravit_test::write_file(home.path() / ".config", "a file where the folder goes");
  Warnings warnings;
  EXPECT_FALSE(write_window_config(home.path() / ".config" / "kravit" / "window.conf",
                                   {640, 480, false, Scaling::sharp}, home.path(),
                                   warnings.file()));
  const std::string text = warnings.text();
  EXPECT_EQ(text.rfind("kravit: cannot remember the window in ~/.config/kravit/window.conf: ", 0),
            0u)
      << text;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
}

// A relative HOME is taken from where the program started: the file read
// then is the one written after it has moved into another directory.
TEST(WindowConfigFile, ARelativeHomeIsOneFileWhereverTheProgramMoves) {
  kravit_test::TemporaryDirectory home(fs::temp_directory_path() / "kravit-conf-XXXXXX");
  const fs::path start = fs::current_path();
  const char* old = std::getenv("HOME");
  const std::string saved = old ? old : "";
  setenv("HOME", fs::relative(home.path(), start).c_str(), 1);
  const auto path = window_config_path(nullptr, home_folder());
  ASSERT_TRUE(path);
  EXPECT_TRUE(path->is_absolute());
  EXPECT_TRUE(fs::equivalent(path->parent_path().parent_path().parent_path(), home.path()));
  Warnings warnings;
  const WindowConfig config{1000, 750, true, Scaling::smooth};
  fs::current_path(fs::temp_directory_path());
  EXPECT_EQ(window_config_path(nullptr, home_folder()), path);
  EXPECT_TRUE(write_window_config(*path, config, home_folder(), warnings.file()));
  fs::current_path(start);
  setenv("HOME", saved.c_str(), 1);
  EXPECT_EQ(read_window_config(home.path() / ".config" / "kravit" / "window.conf", home.path(),
                               warnings.file()),
            config);
  EXPECT_EQ(warnings.text(), "");
}

}  // namespace
}  // namespace console::host
