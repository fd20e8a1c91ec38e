// The programs as a player starts them: their command lines, and the game
// in a real window on the display (skipped without one): quiet on standard
// error without a sound card or XDG_RUNTIME_DIR, its own keys, its title,
// its screenshots, and its remembered window and scaling.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/frame_colours.h"
#include "support/headless_runner.h"
#include "support/shell_tools.h"
#include "support/test_files.h"

extern char** environ;

namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kUsage =
    "usage: kravit [--help | --version | --scaling=sharp|pixel-perfect|smooth|crt]"
    " [--speech | --no-speech]\n";

// A program started with arguments and its own environment, its output
// kept in files of `directory`.
class Program {
 public:
  struct Options {
    fs::path directory;                  // where it runs and its output goes
    std::vector<std::string> arguments;  // after its name
    std::vector<std::string> set;        // NAME=VALUE over the test's own
    std::vector<std::string> unset;      // names taken away
    std::string standard_output = "";    // a file of its own unless named
    std::vector<int> closed = {};        // standard descriptors it starts without
  };
  static Options in(const fs::path& directory, std::vector<std::string> arguments) {
    return {directory, std::move(arguments), {}, {}, "", {}};
  }

  Program(const fs::path& program, const Options& o)
      : out_(o.directory / "stdout"), err_(o.directory / "stderr") {
    std::vector<std::string> variables;
    for (char** e = environ; *e; ++e) {
      const std::string v = *e;
      const std::string name = v.substr(0, v.find('='));
      bool dropped = name.starts_with("KRAVIT_");
      for (const auto& u : o.unset) dropped = dropped || name == u;
      for (const auto& s : o.set) dropped = dropped || s.substr(0, s.find('=')) == name;
      if (!dropped) variables.push_back(v);
    }
    variables.insert(variables.end(), o.set.begin(), o.set.end());
    std::vector<char*> envp;
    for (auto& v : variables) envp.push_back(v.data());
    envp.push_back(nullptr);
    std::string path = program.string();
    std::vector<std::string> words = o.arguments;
    std::vector<char*> argv{path.data()};
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    const std::string output = o.standard_output.empty() ? out_.string() : o.standard_output;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    for (const int fd : o.closed) posix_spawn_file_actions_addclose(&actions, fd);
    const fs::path previous = fs::current_path();
    fs::current_path(o.directory);
    if (posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
      pid_ = -1;
    fs::current_path(previous);
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Program() { close(); }

  pid_t pid() const { return pid_; }
  // Its exit status once it has ended of itself.
  int wait() { return end(0); }
  // Ended as the window's close button would (SDL takes the signal so), or
  // by another signal of those a window takes as its close.
  int close(int signal = SIGTERM) { return end(signal); }
  // The same, but killed and nothing when it has not ended `within` then.
  std::optional<int> close_within(std::chrono::milliseconds within) {
    if (pid_ <= 0) return status_;
    ::kill(pid_, SIGTERM);
    const auto give_up = std::chrono::steady_clock::now() + within;
    int status = 0;
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > give_up) {
        ::kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return std::nullopt;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    pid_ = -1;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return status_;
  }
  std::string standard_output() const { return kravit_test::file_bytes(out_); }
  std::string standard_error() const { return kravit_test::file_bytes(err_); }

 private:
  int end(int signal) {
    if (pid_ <= 0) return status_;
    if (signal) ::kill(pid_, signal);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return status_;
  }

  fs::path out_, err_;
  pid_t pid_ = -1;
  int status_ = -1;
};

TEST(ProgramCommandLine, ThePlayersOptionsAndNothingElse) {
  struct Case {
    const char* program;
    std::vector<std::string> arguments;
    int status;
    std::string standard_output;  // the start of it
    std::string standard_error;
  };
  const Case cases[] = {
      {KRAVIT_BINARY, {"--version"}, 0, "kravit " KRAVIT_VERSION "\n", ""},
      {KRAVIT_BINARY, {"--help"}, 0, kUsage, ""},
      {KRAVIT_BINARY, {"--bogus"}, 2, "", kUsage},
      {KRAVIT_BINARY, {"--scaling=blurry"}, 2, "", kUsage},
      {KRAVIT_BINARY, {"--scaling"}, 2, "", kUsage},
      {KRAVIT_BINARY, {"--help", "--bogus"}, 2, "", kUsage},
      {KRAVIT_BINARY, {"cities.dat"}, 2, "", kUsage},
      {START_BINARY, {"--help"}, 2, "", "usage: start\n"},
      {WIN_BINARY, {"x"}, 2, "", "usage: win\n"},
      {WIN_BINARY, {"--scaling=sharp"}, 2, "", "usage: win\n"},
  };
  for (const Case& c : cases) {
    kravit_test::TemporaryDirectory dir(fs::temp_directory_path() / "kravit-args-XXXXXX");
    const std::string name = fs::path(c.program).filename().string();
    SCOPED_TRACE(name + (c.arguments.empty() ? "" : " " + c.arguments[0]));
    Program program(c.program, Program::in(dir.path(), c.arguments));
    EXPECT_EQ(program.wait(), c.status);
    EXPECT_EQ(program.standard_output().substr(0, c.standard_output.size()), c.standard_output);
    if (c.standard_output.empty()) {
      EXPECT_EQ(program.standard_output(), "");
    }
    EXPECT_EQ(program.standard_error(), c.standard_error);
  }
}

TEST(ProgramCommandLine, HelpThatCannotBeWrittenIsAFailure) {
  kravit_test::TemporaryDirectory dir(fs::temp_directory_path() / "kravit-args-XXXXXX");
  Program::Options options = Program::in(dir.path(), {"--help"});
  options.standard_output = "/dev/full";
  Program program(KRAVIT_BINARY, options);
  EXPECT_EQ(program.wait(), 2);
  EXPECT_EQ(program.standard_error(),
            "kravit: cannot write to standard output: No space left on device\n");
}

// Started without standard error (`2>&-`), each program writes what it
// has to say there into /dev/null, not into the first file it opens (the
// sound log here) though that file would have taken descriptor 2.
TEST(ProgramDescriptors, AClosedStandardErrorTakesNoFileOfTheProgram) {
  for (const char* program : {KRAVIT_BINARY, START_BINARY, WIN_BINARY}) {
    SCOPED_TRACE(program);
    kravit_test::TemporaryDirectory dir(fs::temp_directory_path() / "kravit-fds-XXXXXX");
    kravit_test::write_file(dir.path() / "script", "shot missing/shot.png\n");
    Program::Options options = Program::in(dir.path(), {});
    options.set = {"KRAVIT_HOST=headless", "KRAVIT_SCRIPT=" + (dir.path() / "script").string(),
                   "KRAVIT_SOUND_LOG=" + (dir.path() / "sound.log").string()};
    options.closed = {2};
    Program run(program, options);
    EXPECT_EQ(run.wait(), 2);  // the shot cannot be written
    const std::string log = kravit_test::file_bytes(dir.path() / "sound.log");
    EXPECT_NE(log, "");
    EXPECT_EQ(log.find("cannot"), std::string::npos) << log;
  }
}

using kravit_test::have;
using kravit_test::have_display;
using kravit_test::output_of;

// The window's colour log in `dir`, to wait on what it has shown.
fs::path colour_log(const kravit_test::TemporaryDirectory& dir) { return dir.path() / "colours"; }
std::string colour_log_setting(const kravit_test::TemporaryDirectory& dir) {
  return "KRAVIT_FRAME_COLOURS=" + colour_log(dir).string();
}
// The window is open and has shown its first picture.
bool window_shown(const kravit_test::TemporaryDirectory& dir) {
  return kravit_test::wait_for_pictures(colour_log(dir), 1);
}

// A player's machine: a home of its own (no settings yet, no pictures),
// no XDG_RUNTIME_DIR, the sound left to SDL to find (there is none here).
Program::Options at_home(const kravit_test::TemporaryDirectory& dir,
                         std::vector<std::string> more = {}) {
  fs::create_directories(dir.path() / "home");
  more.push_back("HOME=" + (dir.path() / "home").string());
  more.push_back("KRAVIT_HOST=window");
  more.push_back(colour_log_setting(dir));
  return {.directory = dir.path(),
          .arguments = {},
          .set = more,
          .unset = {"XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "SDL_AUDIODRIVER", "SDL_VIDEODRIVER",
                    "PULSE_LOG", "PULSE_LOG_SYSLOG", "PULSE_LOG_JOURNAL"}};
}

// The whole game, title first, in both ways of drawing the picture: not a
// word on standard error but its own.
TEST(WindowHostPlayer, TheGameSaysNothingOnStandardError) {
  if (!have_display()) GTEST_SKIP() << "no display";
  for (const char* presenter : {"cpu", "gpu"}) {
    SCOPED_TRACE(presenter);
    kravit_test::TemporaryDirectory dir(fs::temp_directory_path() / "kravit-quiet-XXXXXX");
    Program game(KRAVIT_BINARY, at_home(dir, {"KRAVIT_PRESENTER=" + std::string(presenter)}));
    // Some 2 s into the title's flight (its tiles are red), its tune playing.
    constexpr int kRed = 4;
    const auto of_the_flight = [](const kravit_test::Picture& p) { return p.colours[kRed] > 0; };
    EXPECT_TRUE(kravit_test::wait_for_pictures(colour_log(dir), 20, of_the_flight))
        << "the title's flight was not shown within a minute";
    EXPECT_EQ(game.close(), 0);
    EXPECT_EQ(game.standard_error(), "");
    // Its window is remembered, and that is all it wrote in the home.
    EXPECT_TRUE(fs::is_regular_file(dir.path() / "home" / ".config" / "kravit" / "window.conf"));
  }
}

// Interrupted at the terminal, ended by the system or left by a closed
// terminal, the game ends as its window's close ends it: its exit status,
// its window remembered.
TEST(WindowHostPlayer, TheTerminalsSignalsCloseAsTheWindowDoes) {
  if (!have_display()) GTEST_SKIP() << "no display";
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    kravit_test::TemporaryDirectory dir(fs::temp_directory_path() / "kravit-signal-XXXXXX");
    Program game(KRAVIT_BINARY, at_home(dir));
    ASSERT_TRUE(window_shown(dir));
    EXPECT_EQ(game.close(signal), 0);
    EXPECT_EQ(game.standard_error(), "");
    EXPECT_TRUE(fs::is_regular_file(dir.path() / "home" / ".config" / "kravit" / "window.conf"));
  }
}

// The game alone (no title program beside it), its window found by its
// process and given the keys.
class WindowedGame {
 public:
  WindowedGame(const kravit_test::TemporaryDirectory& dir, std::vector<std::string> more = {})
      : lone_(dir.path() / "kravit") {
    fs::copy_file(KRAVIT_BINARY, lone_, fs::copy_options::overwrite_existing);
    game_.emplace(lone_, at_home(dir, std::move(more)));
    // Shown, and so the window it keeps (the first may be made again for
    // another way of drawing).
    const std::string find =
        "for i in $(seq 200); do xdotool search --onlyvisible --pid " +
        std::to_string(game_->pid()) +
        " --class kravit 2>/dev/null | head -1 | grep . && exit 0; sleep 0.1; done";
    window_ = output_of(find);
    while (!window_.empty() && window_.back() == '\n') window_.pop_back();
  }
  bool found() const { return !window_.empty(); }
  const std::string& id() const { return window_; }
  bool focus() const {
    const std::string command = "for i in $(seq 100); do xdotool windowfocus --sync " + window_ +
                                " >/dev/null 2>&1 && exit 0; sleep 0.1; done; exit 1";
    return std::system(command.c_str()) == 0;
  }
  void key(const std::string& name) const {
    ASSERT_EQ(std::system(("xdotool key " + name).c_str()), 0) << "xdotool key " << name;
  }
  std::string title() const {
    std::string t = output_of("xdotool getwindowname " + window_ + " 2>/dev/null");
    while (!t.empty() && t.back() == '\n') t.pop_back();
    return t;
  }
  // The title once it is `wanted`, or what it was after a few seconds.
  std::string title_becomes(const std::string& wanted) const {
    std::string t;
    for (int i = 0; i < 60 && (t = title()) != wanted; ++i) std::this_thread::sleep_for(100ms);
    return t;
  }
  Program& program() { return *game_; }

 private:
  fs::path lone_;
  std::optional<Program> game_;
  std::string window_;
};

std::vector<fs::path> files_in(const fs::path& folder) {
  std::vector<fs::path> files;
  if (fs::is_directory(folder))
    for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path());
  return files;
}

// Waits a few seconds for the first file in `folder`.
std::optional<fs::path> first_file_in(const fs::path& folder) {
  for (int i = 0; i < 50; ++i) {
    if (const auto files = files_in(folder); !files.empty()) return files.front();
    std::this_thread::sleep_for(100ms);
  }
  return std::nullopt;
}

// The title tells the player of the layout key until it is used (and for
// a moment when Latin letters are typed), of the mute, of a new scaling and of a screenshot for a
// moment; the keys reach no program, the screenshot is the screen, and the window is remembered
// with the scaling chosen.
TEST(WindowHostPlayer, TheWindowsKeysShowInItsTitle) {
  if (!have_display()) GTEST_SKIP() << "no display";
  if (!have("xdotool")) GTEST_SKIP() << "no xdotool";
  kravit_test::TemporaryDirectory dir(fs::temp_directory_path() / "kravit-keys-XXXXXX");
  WindowedGame game(dir);
  ASSERT_TRUE(game.found());
  ASSERT_TRUE(game.focus());
  EXPECT_EQ(game.title_becomes("KRAVIT — LAT (Правый Ctrl — РУС)"),
            "KRAVIT — LAT (Правый Ctrl — РУС)");
  game.key("Pause");
  EXPECT_EQ(game.title_becomes("KRAVIT — LAT (Правый Ctrl — РУС) — звук выключен"),
            "KRAVIT — LAT (Правый Ctrl — РУС) — звук выключен");
  game.key("Control_R");
  EXPECT_EQ(game.title_becomes("KRAVIT — РУС — звук выключен"), "KRAVIT — РУС — звук выключен");
  game.key("Pause");
  EXPECT_EQ(game.title_becomes("KRAVIT — РУС"), "KRAVIT — РУС");
  game.key("ctrl+F12");
  EXPECT_EQ(game.title_becomes("KRAVIT — масштаб: пиксель в пиксель (pixel-perfect)"),
            "KRAVIT — масштаб: пиксель в пиксель (pixel-perfect)");
  // Back after its moment.
  EXPECT_EQ(game.title_becomes("KRAVIT — РУС"), "KRAVIT — РУС");
  game.key("Print");
  const auto shot = first_file_in(dir.path() / "home" / "Pictures");
  ASSERT_TRUE(shot);
  EXPECT_EQ(game.title_becomes("KRAVIT — снимок экрана: ~/Pictures/" + shot->filename().string()),
            "KRAVIT — снимок экрана: ~/Pictures/" + shot->filename().string());
  const auto image = kravit_test::read_png(*shot);
  EXPECT_EQ(image.width, 640);
  EXPECT_EQ(image.height, 350);  // the menu, in mode 9
  // A Latin letter typed under LAT brings the hint back for a moment.
  game.key("Control_R");
  EXPECT_EQ(game.title_becomes("KRAVIT — LAT"), "KRAVIT — LAT");
  game.key("a");
  EXPECT_EQ(game.title_becomes("KRAVIT — LAT (Правый Ctrl — РУС)"),
            "KRAVIT — LAT (Правый Ctrl — РУС)");
  EXPECT_EQ(game.title_becomes("KRAVIT — LAT"), "KRAVIT — LAT");
  EXPECT_EQ(game.program().close(), 0);

  const std::string remembered =
      kravit_test::file_bytes(dir.path() / "home" / ".config" / "kravit" / "window.conf");
  EXPECT_NE(remembered.find("scaling=pixel-perfect\n"), std::string::npos) << remembered;
  EXPECT_NE(remembered.find("fullscreen=no\n"), std::string::npos) << remembered;
}

// An X window dump (xwd) of 32-bit pixels: its size and its pixels as
// 0xRRGGBB.
struct WindowDump {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;
  std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

std::optional<WindowDump> dump_window(const std::string& id) {
  const std::string bytes = output_of("xwd -silent -id " + id);
  const auto word = [&](std::size_t i) {
    std::uint32_t v = 0;
    for (std::size_t b = 0; b < 4; ++b) v = v << 8 | static_cast<unsigned char>(bytes[4 * i + b]);
    return v;
  };
  if (bytes.size() < 100) return std::nullopt;
  const std::uint32_t header = word(0), format = word(2), width = word(4), height = word(5),
                      byte_order = word(7), bits = word(11), line = word(12), colours = word(19);
  if (format != 2 || bits != 32 || word(13) == 0) return std::nullopt;  // ZPixmap, TrueColor
  const std::uint32_t red = word(14), green = word(15), blue = word(16);
  const std::size_t start = header + 12 * static_cast<std::size_t>(colours);
  if (bytes.size() < start + static_cast<std::size_t>(line) * height) return std::nullopt;
  const auto shift = [](std::uint32_t mask) {
    int s = 0;
    while (mask && !(mask & 1)) mask >>= 1, ++s;
    return s;
  };
  WindowDump dump{static_cast<int>(width), static_cast<int>(height), {}};
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::size_t at = start + static_cast<std::size_t>(y) * line + 4 * x;
      std::uint32_t p = 0;
      for (int b = 0; b < 4; ++b) {
        const auto byte = static_cast<unsigned char>(bytes[at + (byte_order == 0 ? 3 - b : b)]);
        p = p << 8 | byte;
      }
      dump.pixels.push_back(((p & red) >> shift(red)) << 16 | ((p & green) >> shift(green)) << 8 |
                            ((p & blue) >> shift(blue)));
    }
  }
  return dump;
}

// Pixel-perfect in a 1000 x 800 window (remembered so): mode 9's menu at
// 1 x 1, centred, black around it, each pixel of the screenshot once, by
// either way of drawing the picture.
TEST(WindowHostPlayer, PixelPerfectShowsEveryPixelOnce) {
  if (!have_display()) GTEST_SKIP() << "no display";
  if (!have("xdotool") || !have("xwd")) GTEST_SKIP() << "no xdotool or xwd";
  for (const char* presenter : {"cpu", "gpu"}) {
    SCOPED_TRACE(presenter);
    kravit_test::TemporaryDirectory dir(fs::temp_directory_path() / "kravit-pixels-XXXXXX");
    const fs::path config = dir.path() / "home" / ".config" / "kravit";
    fs::create_directories(config);
    kravit_test::write_file(config / "window.conf",
                            "width=1000\nheight=800\nfullscreen=no\nscaling=pixel-perfect\n");
    WindowedGame game(dir, {"KRAVIT_PRESENTER=" + std::string(presenter)});
    ASSERT_TRUE(game.found()) << "running: " << (::kill(game.program().pid(), 0) == 0)
                              << ", standard error: " << game.program().standard_error();
    ASSERT_TRUE(game.focus());
    std::this_thread::sleep_for(500ms);
    game.key("Print");
    const auto shot = first_file_in(dir.path() / "home" / "Pictures");
    ASSERT_TRUE(shot);
    const auto dump = dump_window(game.id());
    EXPECT_EQ(game.program().close(), 0);
    ASSERT_TRUE(dump);
    ASSERT_EQ(dump->width, 1000);
    ASSERT_EQ(dump->height, 800);
    const auto screen = kravit_test::read_png(*shot);
    ASSERT_EQ(screen.width, 640);
    ASSERT_EQ(screen.height, 350);
    const int left = (1000 - 640) / 2, top = (800 - 350) / 2;
    int wrong = 0;
    for (int y = 0; y < dump->height; ++y) {
      for (int x = 0; x < dump->width; ++x) {
        const bool inside = x >= left && x < left + 640 && y >= top && y < top + 350;
        const std::uint32_t expected = inside ? screen.at(x - left, y - top) : 0;
        if (dump->at(x, y) != expected && ++wrong <= 5)
          ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << dump->at(x, y)
                        << ", not " << expected;
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

// What descriptor `fd` of a running process is: the file it names and the
// access mode it was opened with.
struct OpenDescriptor {
  std::string target;
  int access = -1;
};
OpenDescriptor descriptor_of(pid_t pid, int fd) {
  const fs::path proc = "/proc/" + std::to_string(pid);
  OpenDescriptor d;
  std::error_code error;
  d.target = fs::read_symlink(proc / "fd" / std::to_string(fd), error).string();
  const std::string info = kravit_test::file_bytes(proc / "fdinfo" / std::to_string(fd));
  if (const std::size_t at = info.find("flags:"); at != std::string::npos)
    d.access = static_cast<int>(std::stol(info.substr(at + 6), nullptr, 8)) & O_ACCMODE;
  return d;
}

// Started without standard descriptors (`kravit 2>&-`) and with a damaged
// window.conf to warn of: the descriptors missing are /dev/null, so the
// warning does not go into the display's connection, and the window closes.
TEST(WindowHostPlayer, StartedWithoutStandardDescriptors) {
  if (!have_display()) GTEST_SKIP() << "no display";
  for (const std::vector<int>& closed : {std::vector<int>{2}, std::vector<int>{0, 1, 2}}) {
    SCOPED_TRACE(::testing::Message() << closed.size() << " closed");
    kravit_test::TemporaryDirectory dir(fs::temp_directory_path() / "kravit-fds-XXXXXX");
    const fs::path config = dir.path() / "home" / ".config" / "kravit";
    fs::create_directories(config);
    kravit_test::write_file(config / "window.conf", "width=wide\n");
    Program::Options options = at_home(dir);
    options.closed = closed;
    Program game(KRAVIT_BINARY, options);
    EXPECT_TRUE(window_shown(dir));
    for (const int fd : closed) {
      SCOPED_TRACE(fd);
      const OpenDescriptor d = descriptor_of(game.pid(), fd);
      EXPECT_EQ(d.target, "/dev/null");
      EXPECT_EQ(d.access, fd == 0 ? O_RDONLY : O_WRONLY);
    }
    EXPECT_EQ(game.close_within(5s), 0);
  }
}

// Homes the sound library finds odd (relative, unset, not a folder): not a
// word of its own on standard error, the game's own lines all there.
TEST(WindowHostPlayer, OddHomesKeepTheLibrariesQuiet) {
  if (!have_display()) GTEST_SKIP() << "no display";
  struct Case {
    const char* name;
    std::vector<std::string> set;
    std::vector<std::string> unset;
    std::string standard_error;
  };
  const std::string not_a_folder =
      "kravit: ignoring ~/.config/kravit/window.conf: Not a directory\n";
  const Case cases[] = {
      {"relative", {"HOME=home"}, {}, ""},
      // The settings kept out of the real home.
      {"unset", {"XDG_CONFIG_HOME=@/config"}, {"HOME"}, ""},
      {"not a folder",
       {"HOME=/dev/null"},
       {},
       not_a_folder +
           "kravit: cannot remember the window in ~/.config/kravit/window.conf: Not a directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kravit_test::TemporaryDirectory dir(fs::temp_directory_path() / "kravit-homes-XXXXXX");
    fs::create_directories(dir.path() / "home");
    Program::Options options = at_home(dir);
    options.set = {"KRAVIT_HOST=window", colour_log_setting(dir)};
    for (std::string v : c.set) {
      if (const std::size_t at = v.find('@'); at != std::string::npos)
        v.replace(at, 1, dir.path().string());
      options.set.push_back(v);
    }
    options.unset.push_back("HOME");
    Program game(KRAVIT_BINARY, options);
    EXPECT_TRUE(window_shown(dir));
    EXPECT_EQ(game.close_within(5s), 0);
    EXPECT_EQ(game.standard_error(), c.standard_error);
  }
}

// An installed game moves into the player's directory; with a relative
// HOME the window is still remembered in the one file it was read from.
TEST(WindowHostPlayer, ARelativeHomeKeepsTheWindowInOneFile) {
  if (!have_display()) GTEST_SKIP() << "no display";
  kravit_test::TemporaryDirectory dir(fs::temp_directory_path() / "kravit-relhome-XXXXXX");
  const fs::path programs = dir.path() / "usr" / "lib" / "games" / "kravit";
  const fs::path shipped = dir.path() / "usr" / "share" / "games" / "kravit";
  fs::create_directories(programs);
  fs::create_directories(shipped);
  fs::copy_file(KRAVIT_BINARY, programs / "kravit");
  fs::copy(KRAVIT_DATA_DIR, shipped, fs::copy_options::recursive);
  const fs::path config = dir.path() / "home" / ".config" / "kravit" / "window.conf";
  fs::create_directories(config.parent_path());
  kravit_test::write_file(config, "width=1000\nheight=800\n");
  Program::Options options = at_home(dir);
  options.set = {"KRAVIT_HOST=window", "HOME=home", colour_log_setting(dir)};
  options.unset.insert(options.unset.end(), {"HOME", "XDG_DATA_HOME"});
  Program game(programs / "kravit", options);
  EXPECT_TRUE(window_shown(dir));
  EXPECT_EQ(game.close_within(5s), 0);
  // Read (the size kept) and written (a line the file lacked) in place.
  const std::string remembered = kravit_test::file_bytes(config);
  EXPECT_NE(remembered.find("width=1000\nheight=800\n"), std::string::npos) << remembered;
  EXPECT_NE(remembered.find("fullscreen=no\n"), std::string::npos) << remembered;
  EXPECT_TRUE(fs::is_directory(dir.path() / "home" / ".local" / "share" / "kravit"));
  EXPECT_FALSE(fs::exists(dir.path() / "home" / ".local" / "share" / "kravit" / "home"));
}

}  // namespace
