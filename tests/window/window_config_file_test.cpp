/*
 * Tests where the window's settings file lives, how it is read and how it is written, against real
 * files in temporary homes. Reads and writes are given the home folder, so that messages can show
 * it as ~, and a stream for their complaints, which Warnings collects in place of standard error.
 * Tests usually put a file or an obstacle at the path, read it, write to it, then compare the
 * result, the exact warning text and the folder's contents. Counting directory entries is how they
 * notice a temporary file left by a write.
 */
#include "console/host/window/window_config_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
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
  // Everything printed so far, not just what came since the last call: it goes back to the start
  // each time. The flush and rewind are also what C requires between writing a stream and reading
  // it.
  std::string text() {
    std::fflush(file_);
    std::rewind(file_);
    std::string out;
    for (int c; (c = std::fgetc(file_)) != EOF;) out += static_cast<char>(c);
    return out;
  }

 private:
  // Owned: an anonymous temporary file that vanishes when the destructor closes it.
  std::FILE* file_;
};

// The bytes of a file whatever its permissions say.
std::string read_anyway(const fs::path& path) {
  // The old mode is put back after reading, so a test can still compare modes afterwards. Changing
  // the mode leaves the modification time alone.
  const fs::perms old = fs::status(path).permissions();
  fs::permissions(path, fs::perms::owner_read, fs::perm_options::add);
  std::string bytes = kravit_test::file_bytes(path);
  fs::permissions(path, old);
  return bytes;
}

// The first argument is the configuration folder and counts only when it is an absolute path;
// null, empty and relative all fall back to .config under the home. With an absolute folder the
// home is not needed, and with neither there is no path at all.
TEST(WindowConfigPath, TheBaseDirectoryRules) {
  EXPECT_EQ(window_config_path("/x/config", "/home/ivan"),
            fs::path("/x/config/kravit/window.conf"));
  EXPECT_EQ(window_config_path(nullptr, "/home/ivan"),
            fs::path("/home/ivan/.config/kravit/window.conf"));
  EXPECT_EQ(window_config_path("", "/home/ivan"),
            fs::path("/home/ivan/.config/kravit/window.conf"));
  EXPECT_EQ(window_config_path("relative", "/home/ivan"),
            fs::path("/home/ivan/.config/kravit/window.conf"));
  EXPECT_EQ(window_config_path("/x", ""), fs::path("/x/kravit/window.conf"));
  EXPECT_EQ(window_config_path(nullptr, ""), std::nullopt);
}

TEST(WindowConfigFile, MissingWrittenAndReadBack) {
  kravit_test::TemporaryDirectory home(fs::temp_directory_path() / "kravit-conf-XXXXXX");
  const fs::path path = home.path() / ".config" / "kravit" / "window.conf";
  Warnings warnings;
  // A missing file is the normal first run: defaults and no warning, which the empty text checked
  // at the end confirms for all the calls here.
  EXPECT_EQ(read_window_config(path, home.path(), warnings.file()), WindowConfig{});
  const WindowConfig config{1000, 750, true, Scaling::smooth};
  EXPECT_TRUE(write_window_config(path, config, home.path(), warnings.file()));
  EXPECT_EQ(read_window_config(path, home.path(), warnings.file()), config);
  // The first write had to make the folders and the file; this one has to replace a file already
  // there. Every value differs from the first, so a stale one would show.
  const WindowConfig other{640, 480, false, Scaling::sharp};
  EXPECT_TRUE(write_window_config(path, other, home.path(), warnings.file()));
  EXPECT_EQ(read_window_config(path, home.path(), warnings.file()), other);
  EXPECT_EQ(warnings.text(), "");
  // Nothing of the temporary files is left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(path.parent_path()), fs::directory_iterator()), 1);
}

TEST(WindowConfigFile, WhatCannotBeReadIsPassedOverWithALineEach) {
  kravit_test::TemporaryDirectory home(fs::temp_directory_path() / "kravit-conf-XXXXXX");
  const fs::path folder = home.path() / ".config" / "kravit";
  const fs::path path = folder / "window.conf";
  fs::create_directories(folder);
  // The file's bytes, the exact text the read must print, and the settings that must survive it.
  struct Case {
    std::string bytes;
    std::string warnings;
    WindowConfig kept;
  };
  const std::string ignoring = "kravit: ignoring ~/.config/kravit/window.conf: ";
  const Case cases[] = {
      {"width=1280\nheight=960\nfull screen=yes\n",
       ignoring + "line 3: unknown key \"full screen\"\n",
       {1280, 960, std::nullopt, std::nullopt}},
      {"width=1280\nheight=tall\nfullscreen=yes\n",
       ignoring + "line 2: height must be a whole number from 1 to 16384\n" + ignoring +
           "a width without a height\n",
       {std::nullopt, std::nullopt, true, std::nullopt}},
      {std::string("\0\1\2\3\xff", 5), ignoring + "line 1: not key=value\n", {}},
      // Junk says a little of itself, not a screenful.
      {"a\nb\nc\nd\ne\nspeech=yes\n",
       ignoring + "line 1: not key=value\n" + ignoring + "line 2: not key=value\n" + ignoring +
           "line 3: not key=value\n" + ignoring + "2 more lines not understood\n",
       {std::nullopt, std::nullopt, std::nullopt, std::nullopt, true}},
      {std::string(100000, 'w'), ignoring + "longer than 4096 bytes\n", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.warnings);
    kravit_test::write_file(path, c.bytes);
    // A fresh stream for each case, so the comparison sees only this case's lines.
    Warnings warnings;
    EXPECT_EQ(read_window_config(path, home.path(), warnings.file()), c.kept);
    EXPECT_EQ(warnings.text(), c.warnings);
  }
  // The file has to go before a folder can take its name.
  fs::remove(path);
  fs::create_directory(path);
  Warnings warnings;
  EXPECT_EQ(read_window_config(path, home.path(), warnings.file()), WindowConfig{});
  EXPECT_EQ(warnings.text(), "kravit: ignoring ~/.config/kravit/window.conf: not a regular file\n");
}

// One slip of a hand-edit (line 3) costs that line: the speech choice
// below it is kept, and the file, which a rewrite would rob of the line
// the player wrote, is left as it is, the close saying why.
TEST(WindowConfigFile, ADamagedLineKeepsTheRestAndTheFileLosesNothing) {
  kravit_test::TemporaryDirectory home(fs::temp_directory_path() / "kravit-conf-XXXXXX");
  const fs::path path = home.path() / "window.conf";
  // Only the capital in "Crt" is wrong: values are matched by case.
  const std::string bytes = "width=1280\nheight=960\nscaling=Crt\nspeech=yes\n";
  kravit_test::write_file(path, bytes);
  Warnings warnings;
  EXPECT_EQ(read_window_config(path, home.path(), warnings.file()),
            (WindowConfig{1280, 960, std::nullopt, std::nullopt, true}));
  // The settings passed in are well formed; it is the line on disk that makes the write refuse,
  // and its message gives the same reason as the read's.
  EXPECT_FALSE(write_window_config(path, {800, 600, false, Scaling::sharp, true}, home.path(),
                                   warnings.file()));
  EXPECT_EQ(warnings.text(),
            "kravit: ignoring ~/window.conf: line 3: scaling must be sharp, pixel-perfect, smooth "
            "or crt\n"
            "kravit: cannot remember the window in ~/window.conf: line 3: scaling must be sharp, "
            "pixel-perfect, smooth or crt\n");
  EXPECT_EQ(kravit_test::file_bytes(path), bytes);
  EXPECT_EQ(std::distance(fs::directory_iterator(home.path()), fs::directory_iterator()), 1);
}

// What cannot be read whole is never replaced: not what is unreadable, nor
// what is not a file, nor a file longer than any of ours.
TEST(WindowConfigFile, WhatCouldNotBeReadWholeIsLeftAlone) {
  struct Case {
    const char* what;
    // Puts the obstacle at the path. It returns nothing, as ASSERT_EQ inside a lambda requires; a
    // failure there leaves the lambda, not the test.
    std::function<void(const fs::path&)> make;
    std::string why;
  };
  // The long file begins with a good speech=yes line and comes to 5011 bytes, over the 4096
  // allowed. Defaults are expected of it all the same, so nothing is taken from the part that
  // would fit.
  const Case cases[] = {
      {"unreadable",
       [](const fs::path& p) {
         kravit_test::write_file(p, "width=1280\nheight=960\nspeech=yes\n");
         fs::permissions(p, fs::perms::none);
       },
       "Permission denied"},
      {"a folder", [](const fs::path& p) { fs::create_directory(p); }, "not a regular file"},
      {"a FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
       "not a regular file"},
      {"too long",
       [](const fs::path& p) {
         kravit_test::write_file(p, "speech=yes\n" + std::string(5000, '#'));
       },
       "longer than 4096 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    kravit_test::TemporaryDirectory home(fs::temp_directory_path() / "kravit-conf-XXXXXX");
    const fs::path path = home.path() / "window.conf";
    c.make(path);
    // Root can read a file whatever its mode, so the refusal this case waits for would not come.
    if (c.why == "Permission denied" && ::access(path.c_str(), R_OK) == 0) {
      fs::permissions(path, fs::perms::owner_all);
      continue;  // read anyway, as by root
    }
    struct stat before {};
    // Taken before the calls under test, and with lstat, which looks at the entry without opening
    // it.
    ASSERT_EQ(::lstat(path.c_str(), &before), 0);
    // Only regular files are read: opening a FIFO to read would wait for a writer that never
    // comes.
    const std::string bytes = fs::is_regular_file(path) ? read_anyway(path) : "";
    Warnings warnings;
    EXPECT_EQ(read_window_config(path, home.path(), warnings.file()), WindowConfig{});
    EXPECT_FALSE(write_window_config(path, {800, 600, false, Scaling::sharp, false}, home.path(),
                                     warnings.file()));
    EXPECT_EQ(warnings.text(),
              "kravit: ignoring ~/window.conf: " + c.why +
                  "\nkravit: cannot remember the window in ~/window.conf: " + c.why + "\n");
    struct stat after {};
    ASSERT_EQ(::lstat(path.c_str(), &after), 0);
    // The same inode shows the entry was not swapped for a new file under the same name, which
    // equal contents alone would not rule out.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(std::distance(fs::directory_iterator(home.path()), fs::directory_iterator()), 1);
    // The folder and the FIFO have no bytes to compare.
    if (!bytes.empty()) {
      EXPECT_EQ(read_anyway(path), bytes);
    }
    fs::permissions(path, fs::perms::owner_all);
  }
}

// A settings file kept elsewhere behind a link (a dotfiles folder) stays
// behind it: the file it leads to, now or once made, gets the settings.
TEST(WindowConfigFile, ALinkStaysALinkAndWhereItLeadsIsWritten) {
  struct Case {
    const char* what;
    std::string link;                // relative to the folder of window.conf
    std::optional<std::string> old;  // in the file it leads to
    fs::path written;                // relative to home
  };
  // The links start from .config/kravit, so ../../ leads to the home folder. The second case goes
  // through two links, window.conf to second to kravit.conf, and the settings must land in the
  // last.
  const Case cases[] = {
      {"relative", "../../dotfiles/kravit.conf", "width=1280\nheight=960\n",
       "dotfiles/kravit.conf"},
      {"to a link", "../../dotfiles/second", "width=1280\nheight=960\n", "dotfiles/kravit.conf"},
      {"to nothing yet", "../../dotfiles/kravit.conf", std::nullopt, "dotfiles/kravit.conf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    kravit_test::TemporaryDirectory home(fs::temp_directory_path() / "kravit-conf-XXXXXX");
    const fs::path path = home.path() / ".config" / "kravit" / "window.conf";
    fs::create_directories(path.parent_path());
    fs::create_directories(home.path() / "dotfiles");
    if (c.old) {
      kravit_test::write_file(home.path() / c.written, *c.old);
    }
    // Made in every case, used by one or not. With kravit.conf, which exists by the end of each
    // case, it makes up the two entries expected in dotfiles below.
    fs::create_symlink("kravit.conf", home.path() / "dotfiles" / "second");
    fs::create_symlink(c.link, path);
    Warnings warnings;
    const WindowConfig config{800, 600, true, Scaling::smooth, true};
    EXPECT_TRUE(write_window_config(path, config, home.path(), warnings.file()));
    EXPECT_EQ(warnings.text(), "");
    EXPECT_TRUE(fs::is_symlink(path));
    // The link's own text must be unchanged, not merely lead to the same file.
    EXPECT_EQ(fs::read_symlink(path), c.link);
    EXPECT_EQ(kravit_test::file_bytes(home.path() / c.written), format_window_config(config));
    EXPECT_EQ(read_window_config(path, home.path(), warnings.file()), config);
    // No temporary file left, here or there.
    EXPECT_EQ(std::distance(fs::directory_iterator(path.parent_path()), fs::directory_iterator()),
              1);
    EXPECT_EQ(
        std::distance(fs::directory_iterator(home.path() / "dotfiles"), fs::directory_iterator()),
        2);
  }
}

TEST(WindowConfigFile, AFolderThatCannotBeMadeIsOneLine) {
  kravit_test::TemporaryDirectory home(fs::temp_directory_path() / "kravit-conf-XXXXXX");
  // A regular file named .config keeps the folders below it from being created.
  kravit_test::write_file(home.path() / ".config", "a file where the folder goes");
  Warnings warnings;
  EXPECT_FALSE(write_window_config(home.path() / ".config" / "kravit" / "window.conf",
                                   {640, 480, false, Scaling::sharp}, home.path(),
                                   warnings.file()));
  const std::string text = warnings.text();
  // Only the start is compared, since the reason that follows is left open; the count below still
  // holds the message to a single line.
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
  const std::optional<std::string> relative = fs::relative(home.path(), start).string();
  const auto path = window_config_path(nullptr, home_folder(relative));
  ASSERT_TRUE(path);
  EXPECT_TRUE(path->is_absolute());
  // Three parents strip window.conf, kravit and .config, leaving the home. The comparison is of
  // the folders on disk, as one may be spelled differently from the other.
  EXPECT_TRUE(fs::equivalent(path->parent_path().parent_path().parent_path(), home.path()));
  Warnings warnings;
  const WindowConfig config{1000, 750, true, Scaling::smooth};
  // The move comes after the path was first worked out, and the same relative home must still give
  // the same path from the new directory.
  fs::current_path(fs::temp_directory_path());
  EXPECT_EQ(window_config_path(nullptr, home_folder(relative)), path);
  EXPECT_TRUE(write_window_config(*path, config, home_folder(relative), warnings.file()));
  // The current directory belongs to the whole process, so it is put back for the tests that
  // follow.
  fs::current_path(start);
  // Read through the home's absolute path rather than the computed one, so a file written in the
  // wrong place would not be found.
  EXPECT_EQ(read_window_config(home.path() / ".config" / "kravit" / "window.conf", home.path(),
                               warnings.file()),
            config);
  EXPECT_EQ(warnings.text(), "");
}

}  // namespace
}  // namespace console::host
