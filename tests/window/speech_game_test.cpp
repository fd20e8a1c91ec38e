// The real game in a real window, its speech read to speech-dispatcher's
// library: the stand-in of this folder when the test puts it on the game's
// LD_LIBRARY_PATH, else one that is nowhere (named by KRAVIT_SPEECHD_LIBRARY,
// so that the system's own is never found). Keys come from xdotool, so the
// tests want the display alone.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fake_session_bus.h"
#include "support/frame_colours.h"
#include "support/shell_tools.h"
#include "support/test_files.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Lines = std::vector<std::string>;

using kravit_test::lines_of_text;

using kravit_test::have;
using kravit_test::have_display;
using kravit_test::output_line_of;

constexpr const char* kMissingLibrary = "libkravit-no-such-speechd.so.2";

// The game alone in `dir` with kravit-speech (no title program beside it,
// so the menu comes at once), in a home of its own, with no session bus
// but `bus`, and the library's stand-in when `with_library`, else a library
// that is missing; `variables` added to its environment.
class SpokenGame {
 public:
  SpokenGame(const kravit_test::TemporaryDirectory& dir, std::vector<std::string> arguments,
             bool with_library, const std::string& bus = "",
             const std::vector<std::string>& added = {})
      : dir_(dir.path()) {
    const fs::path lone = dir_ / "kravit";
    fs::copy_file(KRAVIT_BINARY, lone, fs::copy_options::overwrite_existing);
    fs::copy_file(SPEECH_HELPER, dir_ / "kravit-speech", fs::copy_options::overwrite_existing);
    fs::create_directories(dir_ / "home");
    std::vector<std::string> variables;
    const std::vector<std::string> dropped = {
        "KRAVIT_",  "XDG_", "DBUS_SESSION_BUS_ADDRESS=", "LD_LIBRARY_PATH=", "SDL_",
        "SPEECHD_", "HOME="};
    for (char** e = environ; *e; ++e) {
      const std::string v = *e;
      if (std::none_of(dropped.begin(), dropped.end(),
                       [&](const std::string& d) { return v.starts_with(d); }))
        variables.push_back(v);
    }
    variables.push_back("HOME=" + (dir_ / "home").string());
    variables.push_back("KRAVIT_HOST=window");
    variables.push_back("KRAVIT_FRAME_COLOURS=" + colours().string());
    variables.push_back("KRAVIT_FRAME_LOG=" + (dir_ / "frames").string());
    variables.push_back("SDL_AUDIODRIVER=dummy");
    variables.push_back("SPEECHD_DOUBLE_LOG=" + (dir_ / "speechd.log").string());
    if (with_library)
      variables.push_back("LD_LIBRARY_PATH=" SPEECHD_DOUBLE_DIR);
    else
      variables.push_back("KRAVIT_SPEECHD_LIBRARY=" + std::string(kMissingLibrary));
    if (!bus.empty()) variables.push_back("DBUS_SESSION_BUS_ADDRESS=" + bus);
    variables.insert(variables.end(), added.begin(), added.end());
    std::vector<char*> envp;
    for (auto& v : variables) envp.push_back(v.data());
    envp.push_back(nullptr);
    std::string path = lone.string();
    std::vector<char*> argv{path.data()};
    for (auto& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, (dir_ / "stderr").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const fs::path previous = fs::current_path();
    fs::current_path(dir_);
    started_ = std::chrono::system_clock::now();
    if (posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
      pid_ = -1;
    fs::current_path(previous);
    posix_spawn_file_actions_destroy(&actions);
    if (pid_ <= 0) return;
    window_ = output_line_of(
        "for i in $(seq 200); do xdotool search --onlyvisible --pid " + std::to_string(pid_) +
        " --class kravit 2>/dev/null | head -1 | grep . && exit 0; sleep 0.1; done");
  }
  ~SpokenGame() { close(); }

  bool found() const {
    if (window_.empty()) return false;
    const std::string focus = "for i in $(seq 100); do xdotool windowfocus --sync " + window_ +
                              " >/dev/null 2>&1 && exit 0; sleep 0.1; done; exit 1";
    return std::system(focus.c_str()) == 0;
  }
  // For a window that never showed or took the focus: whether the game
  // still runs, and what it wrote on standard error.
  std::string what_happened() const {
    return std::string(window_.empty() ? "no window shown" : "the window took no focus") +
           ", running: " + (running() ? "yes" : "no") +
           ", standard error: " + kravit_test::file_bytes(dir_ / "stderr");
  }
  // Started and not ended (a process that has ended stays a zombie until
  // close() reaps it).
  bool running() const {
    if (pid_ <= 0) return false;
    const std::string stat = kravit_test::file_bytes("/proc/" + std::to_string(pid_) + "/stat");
    const std::size_t paren = stat.rfind(')');
    return paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] != 'Z';
  }
  void key(const std::string& name) const {
    ASSERT_EQ(std::system(("xdotool key " + name).c_str()), 0) << name;
  }
  std::string title_becomes(const std::string& wanted) const {
    std::string t;
    for (int i = 0; i < 60 && (t = output_line_of("xdotool getwindowname " + window_)) != wanted;
         ++i)
      std::this_thread::sleep_for(100ms);
    return t;
  }
  Lines spoken() const { return lines_of_text(kravit_test::file_bytes(dir_ / "speechd.log")); }
  // Until the stand-in has been asked `line`, at most five seconds.
  bool says(const std::string& line) const {
    for (int i = 0; i < 50; ++i) {
      const Lines lines = spoken();
      if (std::find(lines.begin(), lines.end(), line) != lines.end()) return true;
      std::this_thread::sleep_for(100ms);
    }
    return false;
  }
  fs::path colours() const { return dir_ / "colours"; }
  // Seconds from the start of the process to its first picture shown, as
  // its frame log has it.
  std::optional<double> first_picture_seconds() const {
    for (const std::string& line : lines_of_text(kravit_test::file_bytes(dir_ / "frames"))) {
      std::istringstream in(line);
      double at = 0;
      long number = 0;
      if (in >> at >> number && number == 1)
        return at - std::chrono::duration<double>(started_.time_since_epoch()).count();
    }
    return std::nullopt;
  }
  // The lines of standard error but the game's own about its missing title.
  Lines complaints() const {
    Lines lines;
    for (const std::string& line : lines_of_text(kravit_test::file_bytes(dir_ / "stderr")))
      if (line != "start.exe: not found") lines.push_back(line);
    return lines;
  }
  std::string remembered() const {
    return kravit_test::file_bytes(dir_ / "home" / ".config" / "kravit" / "window.conf");
  }
  // As the window's close button would (SDL takes the signal so).
  int close() {
    if (pid_ <= 0) return status_;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return status_;
  }

 private:
  fs::path dir_;
  std::chrono::system_clock::time_point started_;
  pid_t pid_ = -1;
  int status_ = -1;
  std::string window_;
};

bool can_drive_a_window() { return have_display() && have("xdotool"); }

// The menu's box is the only white on its screen.
bool shows_the_menu(const kravit_test::Picture& picture) { return picture.colours[15] > 0; }

// The rules page shows its magenta frame and none of the menu's white box.
bool shows_the_rules(const kravit_test::Picture& picture) {
  return picture.colours[5] > 0 && picture.colours[15] == 0;
}
bool shows_the_menu_alone(const kravit_test::Picture& picture) {
  return shows_the_menu(picture) && picture.colours[5] == 0;
}

// Where the window first showed what `wanted` accepts at `from` or after in
// its colour log; nothing when it has not within ten seconds.
std::optional<std::size_t> shown_from(const fs::path& log, std::size_t from,
                                      bool (*wanted)(const kravit_test::Picture&)) {
  const auto give_up = std::chrono::steady_clock::now() + 10s;
  for (;;) {
    const auto pictures = kravit_test::read_colour_log(log);
    for (std::size_t i = from; i < pictures.size(); ++i)
      if (wanted(pictures[i])) return i;
    if (std::chrono::steady_clock::now() > give_up) return std::nullopt;
    std::this_thread::sleep_for(50ms);
  }
}

long times_said(const Lines& lines, const std::string& line) {
  return std::count(lines.begin(), lines.end(), line);
}

// The rules page (Enter on the menu's first item) waits for any key: each
// function key ends it with speech off, the window showing the menu again.
// With speech on, F2 repeats the page and F4 says where the player is, and
// the page stays until a key that is no request.
TEST(SpokenGame, EveryFunctionKeyLeavesTheRulesPageButSpeechRequestsKeepIt) {
  if (!can_drive_a_window()) GTEST_SKIP() << "no display or no xdotool";
  {
    SCOPED_TRACE("speech off");
    kravit_test::TemporaryDirectory dir(fs::temp_directory_path() / "kravit-spoken-XXXXXX");
    SpokenGame game(dir, {"--no-speech"}, true);
    ASSERT_TRUE(game.found()) << game.what_happened();
    auto menu = shown_from(game.colours(), 0, shows_the_menu_alone);
    ASSERT_TRUE(menu) << "the menu was never shown";
    for (int f = 1; f <= 12; ++f) {
      const std::string key = "F" + std::to_string(f);
      SCOPED_TRACE(key);
      game.key("Return");
      const auto rules = shown_from(game.colours(), *menu + 1, shows_the_rules);
      ASSERT_TRUE(rules) << "Enter showed no rules page";
      game.key(key);
      menu = shown_from(game.colours(), *rules + 1, shows_the_menu_alone);
      ASSERT_TRUE(menu) << key << " left the rules page not";
    }
    EXPECT_EQ(game.close(), 0);
    EXPECT_EQ(game.spoken(), Lines{});
    EXPECT_EQ(game.complaints(), Lines{});
  }
  {
    SCOPED_TRACE("speech on");
    kravit_test::TemporaryDirectory dir(fs::temp_directory_path() / "kravit-spoken-XXXXXX");
    SpokenGame game(dir, {"--speech"}, true);
    ASSERT_TRUE(game.found()) << game.what_happened();
    const std::string first_item = "say message Правила, 1 из 4";
    const std::string any_key = "say message Нажмите любую клавишу, чтобы вернуться в меню.";
    const std::string state = "say message Правила. Нажмите любую клавишу, чтобы вернуться в меню.";
    ASSERT_TRUE(game.says(first_item));
    const auto menu = shown_from(game.colours(), 0, shows_the_menu_alone);
    ASSERT_TRUE(menu);
    game.key("Return");
    const auto rules = shown_from(game.colours(), *menu + 1, shows_the_rules);
    ASSERT_TRUE(rules) << "Enter showed no rules page";
    ASSERT_TRUE(game.says(any_key));
    const auto until_said = [&](const std::string& line, long times) {
      const auto give_up = std::chrono::steady_clock::now() + 10s;
      while (times_said(game.spoken(), line) < times && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(50ms);
      return times_said(game.spoken(), line);
    };
    game.key("F2");
    EXPECT_EQ(until_said(any_key, 2), 2) << "F2 repeated nothing";
    game.key("F4");
    EXPECT_EQ(until_said(state, 1), 1) << "F4 said no state";
    // Both answered and the page still there: no menu since, shown or read.
    const auto pictures = kravit_test::read_colour_log(game.colours());
    for (std::size_t i = *rules; i < pictures.size(); ++i)
      EXPECT_FALSE(shows_the_menu(pictures[i])) << "picture " << pictures[i].number;
    EXPECT_EQ(times_said(game.spoken(), first_item), 1);
    game.key("F1");
    EXPECT_TRUE(shown_from(game.colours(), pictures.size(), shows_the_menu_alone))
        << "F1 left the rules page not";
    EXPECT_EQ(until_said(first_item, 2), 2) << "the menu was not read again";
    EXPECT_EQ(game.close(), 0);
    EXPECT_EQ(game.complaints(), Lines{});
  }
}

// The menu read out in Russian; Down cuts in with the item in the box; Ctrl+F9
// turns speech off (saying so, then nothing more is read) and on (saying
// so), the title telling each for a moment; the choice is remembered.
TEST(SpokenGame, TheMenuIsReadAndCtrlF9TurnsSpeechOffAndOn) {
  if (!can_drive_a_window()) GTEST_SKIP() << "no display or no xdotool";
  kravit_test::TemporaryDirectory dir(fs::temp_directory_path() / "kravit-spoken-XXXXXX");
  SpokenGame game(dir, {"--speech"}, true);
  ASSERT_TRUE(game.found()) << game.what_happened();
  EXPECT_TRUE(game.says("say message Правила, 1 из 4"));
  game.key("Down");
  EXPECT_TRUE(game.says("say message Игра, 2 из 4"));
  game.key("ctrl+F9");
  EXPECT_EQ(game.title_becomes("KRAVIT — речь выключена"), "KRAVIT — речь выключена");
  EXPECT_TRUE(game.says("say message Речь выключена"));
  const std::size_t when_off = game.spoken().size();
  game.key("Down");  // the third item, not read
  std::this_thread::sleep_for(500ms);
  game.key("ctrl+F9");
  EXPECT_EQ(game.title_becomes("KRAVIT — речь включена"), "KRAVIT — речь включена");
  EXPECT_TRUE(game.says("say message Речь включена"));
  game.key("Down");
  EXPECT_TRUE(game.says("say message Выход, 4 из 4"));
  EXPECT_EQ(game.close(), 0);

  const Lines spoken = game.spoken();
  ASSERT_GE(spoken.size(), 4u);
  EXPECT_EQ(spoken[0], "open kravit main autospawn=1");
  EXPECT_EQ(spoken[1], "language ru");
  EXPECT_EQ(spoken.back(), "close");
  const auto at = [&](const std::string& line) {
    return std::find(spoken.begin(), spoken.end(), line) - spoken.begin();
  };
  EXPECT_LT(at("say message Программа KRAVIT приветствует вас."),
            at("say message Правила, 1 из 4"));
  EXPECT_EQ(spoken[at("say message Игра, 2 из 4") - 1], "cancel");  // cutting in
  EXPECT_EQ(spoken[when_off - 1], "say message Речь выключена");
  EXPECT_EQ(spoken[when_off - 2], "cancel");
  for (const std::string& line : spoken) {
    EXPECT_EQ(line.find("Добавить город, 3 из 4"), std::string::npos) << line;
    EXPECT_FALSE(line.starts_with("say ") && !line.starts_with("say message ")) << line;
  }
  EXPECT_EQ(game.complaints(), Lines{});
  EXPECT_NE(game.remembered().find("speech=yes\n"), std::string::npos) << game.remembered();
}

// Where speech-dispatcher's library is missing, speech asked for (on the
// command line or with Ctrl+F9) is one line on standard error, however often it
// is turned on, and the game plays on: the keys move the box. Not asked
// for, not a word.
TEST(SpokenGame, WithoutTheLibraryTheGamePlaysOnSilent) {
  if (!can_drive_a_window()) GTEST_SKIP() << "no display or no xdotool";
  const Lines one_line = {"kravit: no speech: " + std::string(kMissingLibrary) +
                          " cannot be loaded (install speech-dispatcher)"};
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    std::vector<std::string> keys;  // after Down
    Lines complaints;
  };
  const Case cases[] = {
      {"--speech, then off and on", {"--speech"}, {"ctrl+F9", "ctrl+F9", "ctrl+F9"}, one_line},
      {"on with Ctrl+F9", {}, {"ctrl+F9"}, one_line},
      {"not asked", {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    kravit_test::TemporaryDirectory dir(fs::temp_directory_path() / "kravit-spoken-XXXXXX");
    SpokenGame game(dir, c.arguments, false);
    ASSERT_TRUE(game.found()) << game.what_happened();
    ASSERT_TRUE(kravit_test::wait_for_pictures(game.colours(), 1, shows_the_menu));
    std::this_thread::sleep_for(300ms);
    const std::size_t before = kravit_test::read_colour_log(game.colours()).size();
    game.key("Down");
    for (const std::string& key : c.keys) game.key(key);
    EXPECT_TRUE(kravit_test::wait_for_pictures(game.colours(), before + 1))
        << "Down showed nothing";
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(game.close(), 0);
    EXPECT_EQ(game.complaints(), c.complaints);
  }
}

// A player whose desktop runs a screen reader hears the game without
// asking; one who turned speech off with Ctrl+F9 does not.
TEST(SpokenGame, AScreenReaderTurnsSpeechOnByItself) {
  if (!can_drive_a_window()) GTEST_SKIP() << "no display or no xdotool";
  if (!have("dbus-daemon")) GTEST_SKIP() << "no dbus-daemon";
  for (const bool turned_off : {false, true}) {
    SCOPED_TRACE(turned_off ? "turned off with Ctrl+F9" : "never chosen");
    kravit_test::TemporaryDirectory dir(fs::temp_directory_path() / "kravit-spoken-XXXXXX");
    kravit_test::FakeSessionBus bus(dir.path(), "true");
    ASSERT_NE(bus.address(), "");
    if (turned_off) {
      fs::create_directories(dir.path() / "home" / ".config" / "kravit");
      kravit_test::write_file(dir.path() / "home" / ".config" / "kravit" / "window.conf",
                              "speech=no\n");
    }
    SpokenGame game(dir, {}, true, bus.address());
    ASSERT_TRUE(game.found()) << game.what_happened();
    if (!turned_off) {
      EXPECT_TRUE(game.says("say message Правила, 1 из 4"));
    } else {
      // The menu shown, and time to have read it.
      ASSERT_TRUE(kravit_test::wait_for_pictures(game.colours(), 1, shows_the_menu));
      std::this_thread::sleep_for(500ms);
    }
    EXPECT_EQ(game.close(), 0);
    if (turned_off) {
      EXPECT_EQ(game.spoken(), Lines{});
    }
    EXPECT_EQ(game.complaints(), Lines{});
  }
}

// However speech fails, the game is not held: its first picture comes as
// soon as ever, and its close too, while kravit-speech hangs. The player is
// told: one line on standard error, and the title for a moment; speech is
// off, and Ctrl+F9 tries afresh (a server up by then speaks). The figures
// are printed; their bounds are far above them.
TEST(SpokenGame, AFailingSpeechHoldsNothingAndSaysSo) {
  if (!can_drive_a_window()) GTEST_SKIP() << "no display or no xdotool";
  const std::string no_answer = "kravit: no speech: speech-dispatcher did not answer within 2 s";
  struct Case {
    const char* what;
    std::string variable;
    std::string warning;
    std::string tried;  // what the stand-in logs at each try
    bool mended;        // the try with Ctrl+F9 speaks
  };
  const Case cases[] = {
      {"a library whose loading never ends", "SPEECHD_DOUBLE_HANG=load", no_answer,
       "hanging in load", false},
      {"a server that never answers", "SPEECHD_DOUBLE_HANG=open", no_answer, "hanging in open",
       false},
      {"a library that crashes", "SPEECHD_DOUBLE_CRASH=open",
       "kravit: no speech: kravit-speech ended by signal 6 (Aborted)", "crashing in open", false},
      {"a server not up at first", "SPEECHD_DOUBLE_REFUSE_OPENS=1",
       "kravit: no speech: cannot reach speech-dispatcher: Can't connect to speech-dispatcher: "
       "no server yet",
       "refused", true},
  };
  const std::string unavailable = "KRAVIT — речь недоступна";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    kravit_test::TemporaryDirectory dir(fs::temp_directory_path() / "kravit-spoken-XXXXXX");
    SpokenGame game(dir, {"--speech"}, true, "", {c.variable});
    ASSERT_TRUE(game.found()) << game.what_happened();
    ASSERT_TRUE(kravit_test::wait_for_pictures(game.colours(), 1, shows_the_menu));
    const auto first = game.first_picture_seconds();
    ASSERT_TRUE(first);
    EXPECT_LT(*first, 5.0);
    EXPECT_EQ(game.title_becomes(unavailable), unavailable);
    EXPECT_EQ(game.complaints(), Lines{c.warning});
    game.key("ctrl+F9");
    if (c.mended) {
      EXPECT_EQ(game.title_becomes("KRAVIT — речь включена"), "KRAVIT — речь включена");
      EXPECT_TRUE(game.says("say message Речь включена"));
      game.key("Down");
      EXPECT_TRUE(game.says("say message Игра, 2 из 4"));
    } else {
      const auto tries = [&] { return times_said(game.spoken(), c.tried); };
      const auto give_up = std::chrono::steady_clock::now() + 5s;
      while (tries() < 2 && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(20ms);
      EXPECT_EQ(tries(), 2) << "Ctrl+F9 did not try again";
      if (c.tried.starts_with("crashing")) {
        EXPECT_EQ(game.title_becomes(unavailable), unavailable);
      }
    }
    // Closed while the new try hangs, for those that hang.
    const auto closing = std::chrono::steady_clock::now();
    EXPECT_EQ(game.close(), 0);
    const std::chrono::duration<double> close = std::chrono::steady_clock::now() - closing;
    EXPECT_LT(close.count(), 1.5);
    std::printf("%s: first picture %.3f s, close %.3f s\n", c.what, *first, close.count());
    EXPECT_EQ(game.complaints(), Lines{c.warning});
    EXPECT_NE(game.remembered().find("speech=yes\n"), std::string::npos) << game.remembered();
  }
}

}  // namespace
