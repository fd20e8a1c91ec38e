// The real programs in a real window: every picture the window shows is a
// whole one, never a step drawn halfway (a title tile erased, the menu's
// box erased before it is drawn again). The window host's colour log tells
// how many pixels of each colour every picture it showed had.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/frame_colours.h"
#include "support/shell_tools.h"
#include "support/test_files.h"

extern char** environ;

namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kRed = 4, kWhite = 15;

using kravit_test::Picture;
using kravit_test::read_colour_log;

// A program in a window of its own, in `directory`, logging the colours of
// every picture it shows; ended as the window's close button would.
class WindowedProgram {
 public:
  WindowedProgram(const fs::path& program, const fs::path& directory, const fs::path& log) {
    std::vector<std::string> variables;
    for (char** e = environ; *e; ++e) {
      const std::string_view v = *e;
      if (!v.starts_with("KRAVIT_")) variables.emplace_back(v);
    }
    variables.push_back("KRAVIT_HOST=window");
    variables.push_back("KRAVIT_FRAME_COLOURS=" + log.string());
    std::vector<char*> envp;
    for (auto& v : variables) envp.push_back(v.data());
    envp.push_back(nullptr);
    std::string path = program.string();
    std::array<char*, 2> argv{path.data(), nullptr};
    const fs::path previous = fs::current_path();
    fs::current_path(directory);
    const int spawned =
        posix_spawn(&pid_, path.c_str(), nullptr, nullptr, argv.data(), envp.data());
    fs::current_path(previous);
    if (spawned != 0) pid_ = -1;
  }
  ~WindowedProgram() { close(); }

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  // SDL turns the signal into the close button.
  int close() {
    if (pid_ <= 0) return status_;
    ::kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return status_;
  }

 private:
  pid_t pid_ = -1;
  int status_ = -1;
};

using kravit_test::have_display;

// The title's flight, drawn by the title program and shown by the game's
// window: each step puts the six tiles, waits for its pacing tone, then
// erases them. A picture with a tile missing has a sixth less red.
TEST(WindowHostWholePictures, TheTitlesFlightShowsAllSixTilesInEveryPicture) {
  if (!have_display()) GTEST_SKIP() << "no display";
  kravit_test::TemporaryDirectory dir(fs::temp_directory_path() / "kravit-window-XXXXXX");
  const fs::path log = dir.path() / "colours";
  {
    WindowedProgram game(KRAVIT_BINARY, dir.path(), log);
    ASSERT_TRUE(game.started());
    // About 35 of the flight's 110 ms steps, however slow the build.
    const auto of_the_flight = [](const Picture& p) { return p.colours[kRed] > 0; };
    EXPECT_TRUE(kravit_test::wait_for_pictures(log, 35, of_the_flight))
        << "the flight was not shown within a minute";
    EXPECT_EQ(game.close(), 0);
  }
  std::vector<Picture> flight;
  long most_red = 0;
  for (const Picture& p : read_colour_log(log))
    if (p.colours[kRed] > 0) flight.push_back(p), most_red = std::max(most_red, p.colours[kRed]);
  ASSERT_GE(flight.size(), 15u) << "too few pictures of the flight were shown";
  for (const Picture& p : flight)
    EXPECT_GE(p.colours[kRed], most_red * 98 / 100)
        << "picture " << p.number << " shows a tile missing: " << p.colours[kRed]
        << " red pixels of " << most_red;
}

// The menu, without the title (the game finds no title program beside it):
// every press of Down erases the box and draws it one item lower; no
// picture may show the menu without its white box.
TEST(WindowHostWholePictures, TheMenusBoxIsInEveryPicture) {
  if (!have_display()) GTEST_SKIP() << "no display";
  if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xdotool";
  kravit_test::TemporaryDirectory dir(fs::temp_directory_path() / "kravit-window-XXXXXX");
  const fs::path lone = dir.path() / "kravit";
  fs::copy_file(KRAVIT_BINARY, lone);
  const fs::path log = dir.path() / "colours";
  constexpr int kPresses = 8;
  {
    WindowedProgram game(lone, dir.path(), log);
    ASSERT_TRUE(game.started());
    // Its own window, found by its process, as other tests' windows share
    // the display; it may show before it is marked with its process.
    const std::string focus =
        "for i in $(seq 200); do xdotool search --pid " + std::to_string(game.pid()) +
        " --class kravit windowfocus --sync >/dev/null 2>&1 && exit 0; sleep 0.1; done; "
        "exit 1";
    ASSERT_EQ(std::system(focus.c_str()), 0);
    std::this_thread::sleep_for(300ms);
    for (int i = 0; i < kPresses; ++i) {
      ASSERT_EQ(std::system("xdotool key Down"), 0);
      std::this_thread::sleep_for(150ms);
    }
    EXPECT_EQ(game.close(), 0);
  }
  const auto pictures = read_colour_log(log);
  std::size_t menu = 0;
  while (menu < pictures.size() && pictures[menu].colours[kWhite] == 0) ++menu;
  ASSERT_LT(menu, pictures.size()) << "the menu was never shown";
  EXPECT_GE(pictures.size() - menu, static_cast<std::size_t>(kPresses)) << "a press showed nothing";
  for (std::size_t i = menu; i < pictures.size(); ++i)
    EXPECT_GT(pictures[i].colours[kWhite], 0)
        << "picture " << pictures[i].number << " shows the menu without its box";
}

}  // namespace
