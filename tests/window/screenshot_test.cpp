/*
 * Checks how a picture of the screen gets its name, its folder and its contents, and what is said
 * when it cannot be saved. The folder comes in two steps: xdg_pictures_folder runs a program and
 * returns its raw output, and pictures_folder judges that text against the home folder. The saving
 * tests write real PNG files in temporary folders and read them back, with a fixed time so that
 * names collide on purpose. The tests that run the program point PATH at a folder of their own and
 * must put it back, since the environment belongs to the whole process.
 */
#include "console/host/window/screenshot.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "console/host/ega_colours.h"
#include "console/host/window/user_folders.h"
#include "support/headless_runner.h"
#include "support/test_files.h"

namespace console::host {
namespace {

namespace fs = std::filesystem;

std::tm moment() {
  std::tm t{};
  // tm counts years from 1900 and months from 0, so 126 and 11 give the `2026-12` of the expected
  // names.
  t.tm_year = 2026 - 1900;
  t.tm_mon = 11;
  t.tm_mday = 22;
  t.tm_hour = 8;
  t.tm_min = 15;
  t.tm_sec = 3;
  return t;
}

// The first try bears no number; later tries for the same second add theirs, from 2 on.
TEST(Screenshot, NamedByTheDateAndTime) {
  EXPECT_EQ(screenshot_name(moment(), 1), "kravit-2026-12-22-08-15-03.png");
  EXPECT_EQ(screenshot_name(moment(), 2), "kravit-2026-12-22-08-15-03-2.png");
  EXPECT_EQ(screenshot_name(moment(), 17), "kravit-2026-12-22-08-15-03-17.png");
}

TEST(PicturesFolder, TheDesktopsOrTheHomesPictures) {
  const fs::path home = "/home/ivan";
  struct Case {
    std::optional<std::string_view> printed;
    std::optional<fs::path> expected;
  };
  // A printed folder is taken if it is one absolute line, with or without its newline, and is not
  // the home itself. Anything else falls back to Pictures in the home.
  const Case cases[] = {
      {"/home/ivan/Картинки\n", fs::path("/home/ivan/Картинки")},
      {"/srv/pictures", fs::path("/srv/pictures")},
      {"/home/ivan\n", home / "Pictures"},  // what it prints when none is set
      {"/home/ivan/\n", home / "Pictures"},
      {"", home / "Pictures"},
      {"\n", home / "Pictures"},
      {"Pictures\n", home / "Pictures"},  // not a path of its own
      {"/a\n/b\n", home / "Pictures"},
      {std::nullopt, home / "Pictures"},  // not installed, or failed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.printed ? std::string(*c.printed) : "(nothing)");
    EXPECT_EQ(pictures_folder(c.printed, home), c.expected);
  }
  // Without a home there is nothing to fall back to, yet a printed absolute path still serves.
  EXPECT_EQ(pictures_folder(std::nullopt, ""), std::nullopt);
  EXPECT_EQ(pictures_folder("/srv/pictures", ""), fs::path("/srv/pictures"));
}

TEST(ShownPath, UnderTheHomeWithATilde) {
  EXPECT_EQ(shown_path("/home/ivan/Pictures/k.png", "/home/ivan"), "~/Pictures/k.png");
  EXPECT_EQ(shown_path("/home/ivan/Pictures/k.png", "/home/ivan/"), "~/Pictures/k.png");
  EXPECT_EQ(shown_path("/home/ivan", "/home/ivan"), "~");
  // `/home/ivanova` begins with the letters of `/home/ivan` but is another folder, so the match
  // must end at a whole path component.
  EXPECT_EQ(shown_path("/home/ivanova/k.png", "/home/ivan"), "/home/ivanova/k.png");
  EXPECT_EQ(shown_path("/srv/k.png", "/home/ivan"), "/srv/k.png");
  EXPECT_EQ(shown_path("/srv/k.png", ""), "/srv/k.png");
}

// A mode 12 frame of every colour through a palette that is not the
// default one: the file has the frame's size and its exact EGA colours.
TEST(SaveScreenshot, TheFrameInItsColoursNeverOverAnotherFile) {
  kravit_test::TemporaryDirectory dir(fs::temp_directory_path() / "kravit-shot-XXXXXX");
  FrameCopy frame;
  frame.width = 640;
  frame.height = 480;
  frame.pixels.resize(640 * 480);
  for (std::size_t i = 0; i < frame.pixels.size(); ++i)
    frame.pixels[i] = static_cast<std::uint8_t>((i % 640) / 40);
  // Differs from the usual EGA palette in its last entry, 9 in place of 63, so the bar from column
  // 600 on would show a default palette used by mistake.
  frame.palette = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 9};
  // Neither `new` nor `Pictures` exists yet, so the first save has to make both.
  const fs::path folder = dir.path() / "new" / "Pictures";

  const fs::path first = save_screenshot(frame, folder, dir.path(), moment());
  EXPECT_EQ(first, folder / "kravit-2026-12-22-08-15-03.png");
  const auto image = kravit_test::read_png(first);
  ASSERT_EQ(image.width, 640);
  ASSERT_EQ(image.height, 480);
  // Looks at the first column of each 40-pixel bar: at x = 200 the pixel is 5, and the colour is
  // the palette's entry 5.
  for (int x = 0; x < 640; x += 40) {
    const Rgb c = ega_rgb(frame.palette[static_cast<std::size_t>(x / 40)]);
    EXPECT_EQ(image.at(x, 100), std::uint32_t(c.r) << 16 | c.g << 8 | c.b) << x;
  }

  // The plain name is taken by the first save and `-2` by this file, so the same second must lead
  // to `-3`.
  kravit_test::write_file(folder / "kravit-2026-12-22-08-15-03-2.png", "mine");
  const fs::path third = save_screenshot(frame, folder, dir.path(), moment());
  EXPECT_EQ(third, folder / "kravit-2026-12-22-08-15-03-3.png");
  EXPECT_EQ(kravit_test::file_bytes(folder / "kravit-2026-12-22-08-15-03-2.png"), "mine");
  EXPECT_EQ(kravit_test::read_png(third), image);

  // The text state: a black 640 x 350.
  const auto text =
      kravit_test::read_png(save_screenshot(FrameCopy{}, folder, dir.path(), moment()));
  EXPECT_EQ(text.width, 640);
  EXPECT_EQ(text.height, 350);
  EXPECT_EQ(text.at(320, 175), 0u);
}

TEST(SaveScreenshot, AFolderThatCannotTakeItSaysWhy) {
  kravit_test::TemporaryDirectory dir(fs::temp_directory_path() / "kravit-shot-XXXXXX");
  kravit_test::write_file(dir.path() / "Pictures", "a file, not a folder");
  const fs::path locked = dir.path() / "locked";
  // This folder exists, so making it succeeds and the failure comes from writing the file.
  fs::create_directory(locked);
  ::chmod(locked.c_str(), 0500);
  struct Case {
    fs::path folder;
    std::string message_start;
  };
  // The temporary folder is passed as the home, hence the tilde. The message names the folder
  // asked for, even where the obstacle is the file above it.
  std::vector<Case> cases = {
      {dir.path() / "Pictures", "cannot make ~/Pictures: "},
      {dir.path() / "Pictures" / "deeper", "cannot make ~/Pictures/deeper: "}};
  // Root writes where the permissions say no.
  if (::geteuid() != 0)
    cases.push_back(
        {locked, "cannot write ~/locked/kravit-2026-12-22-08-15-03.png: Permission denied"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder.string());
    try {
      save_screenshot(FrameCopy{}, c.folder, dir.path(), moment());
      ADD_FAILURE() << "saved";
    } catch (const std::runtime_error& e) {
      // Finding the text at position 0 means the message starts with it; the system's own reason
      // may follow.
      EXPECT_EQ(std::string(e.what()).rfind(c.message_start, 0), 0u) << e.what();
    }
  }
  ::chmod(locked.c_str(), 0700);
  // Needs the permissions given back above, and shows that a refused save leaves no partial file.
  EXPECT_TRUE(fs::is_empty(locked));
}

// xdg-user-dir run without a shell from the search path: a stand-in for it
// prints what it is given, fails, or never ends.
TEST(XdgPicturesFolder, WhatTheProgramPrintsOrNothing) {
  kravit_test::TemporaryDirectory dir(fs::temp_directory_path() / "kravit-xdg-XXXXXX");
  const char* old = std::getenv("PATH");
  // Copied, because the pointer from getenv may not survive the setenv below.
  const std::string saved = old ? old : "";
  // With this folder alone on PATH an installed xdg-user-dir cannot be found. The scripts
  // therefore use shell built-ins or full paths.
  setenv("PATH", dir.path().c_str(), 1);
  const auto stand_in = [&](const std::string& body) {
    const fs::path script = dir.path() / "xdg-user-dir";
    kravit_test::write_file(script, "#!/bin/sh\n" + body + "\n");
    fs::permissions(script, fs::perms::owner_all);
  };
  EXPECT_EQ(xdg_pictures_folder(), std::nullopt);  // not installed
  // Prints only when asked for PICTURES, so the result also proves the argument. The newline is
  // kept for pictures_folder to remove.
  stand_in("[ \"$1\" = PICTURES ] && echo /srv/Картинки");
  EXPECT_EQ(xdg_pictures_folder(), "/srv/Картинки\n");
  stand_in("echo /srv/x; exit 1");
  EXPECT_EQ(xdg_pictures_folder(), std::nullopt);
  // With exec the sleep takes the shell's place, so the process that was started is itself the one
  // that does not end in time.
  stand_in("exec /bin/sleep 30");
  const auto before = std::chrono::steady_clock::now();
  EXPECT_EQ(xdg_pictures_folder(), std::nullopt);
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(10));
  setenv("PATH", saved.c_str(), 1);
}

// Whether process `pid` has ended (gone, or a zombie nobody reaped yet),
// within a second.
bool ends_soon(pid_t pid) {
  for (int i = 0; i < 100; ++i) {
    const std::string stat = kravit_test::file_bytes("/proc/" + std::to_string(pid) + "/stat");
    // The line reads like `123 (sh) Z 1`. The name in parentheses may hold a parenthesis itself,
    // so the last one is sought; the state letter stands two places after it.
    const std::size_t paren = stat.rfind(')');
    if (stat.empty() || (paren != std::string::npos && stat.substr(paren + 2, 1) == "Z"))
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// One that prints, closes its output and stays, with a program of its own
// still running: its whole run is bounded as its output is, and it ends
// with what it started, leaving no child behind.
TEST(XdgPicturesFolder, OneThatLingersIsEndedInAMoment) {
  kravit_test::TemporaryDirectory dir(fs::temp_directory_path() / "kravit-xdg-XXXXXX");
  const char* old = std::getenv("PATH");
  const std::string saved = old ? old : "";
  setenv("PATH", dir.path().c_str(), 1);
  const fs::path script = dir.path() / "xdg-user-dir";
  const fs::path sleeper = dir.path() / "sleeper";
  // Closing its output lets the reader see the end of it at once, while the script waits on a
  // sleep whose process number it has written down.
  kravit_test::write_file(script,
                          "#!/bin/sh\necho /srv/Картинки\nexec >&-\n/bin/sleep 30 &\necho $! >" +
                              sleeper.string() + "\nwait\n");
  fs::permissions(script, fs::perms::owner_all);
  const auto before = std::chrono::steady_clock::now();
  // The folder was printed in full, but a program that had to be ended counts as failed.
  EXPECT_EQ(xdg_pictures_folder(), std::nullopt);
  const auto took = std::chrono::steady_clock::now() - before;
  // The lower bound shows that the program was given time after closing its output; the upper one,
  // that the 30-second sleep was not waited out.
  EXPECT_GT(took, std::chrono::milliseconds(1500));
  EXPECT_LT(took, std::chrono::seconds(4));
  setenv("PATH", saved.c_str(), 1);
  errno = 0;
  // -1 with ECHILD means no child at all; one still running would give 0, and one not yet reaped
  // its number.
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
  const std::string pid = kravit_test::file_bytes(sleeper);
  ASSERT_FALSE(pid.empty());
  // The sleep was the script's child, not this process's, so waitpid cannot tell of it and /proc
  // is asked.
  EXPECT_TRUE(ends_soon(std::stoi(pid)));
}

}  // namespace
}  // namespace console::host
