// The trappable keys the whole way a player's press takes: typed on the X
// display (xdotool), turned into the program's key by the window's event
// loop and key translation, then the console's trap or poll_key, with the
// window's speech off and switched on with Ctrl+F9 (speech-dispatcher's
// library being this folder's stand-in, on LD_LIBRARY_PATH). The keys go to
// whichever window has the focus, so the tests want the display alone.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/console_core.h"
#include "console/host/window/window_host.h"
#include "console/keyboard.h"
#include "scoped_environment.h"
#include "support/shell_tools.h"
#include "support/test_files.h"

namespace console {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

struct TrappableKey {
  const char* name;  // xdotool's
  Key key;
  std::uint8_t scan;
};

const TrappableKey kKeys[] = {
    {"F1", Key::F1, 59},     {"F2", Key::F2, 60},     {"F3", Key::F3, 61},
    {"F4", Key::F4, 62},     {"F5", Key::F5, 63},     {"F6", Key::F6, 64},
    {"F7", Key::F7, 65},     {"F8", Key::F8, 66},     {"F9", Key::F9, 67},
    {"F10", Key::F10, 68},   {"F11", Key::F11, 87},   {"F12", Key::F12, 88},
    {"Up", Key::Up, 72},     {"Left", Key::Left, 75}, {"Right", Key::Right, 77},
    {"Down", Key::Down, 80},
};

// What the speech stand-in says when each request is answered, for the
// line, word and state the program gave; empty for a key that asks nothing.
constexpr const char* kLine = "Строка для повтора";
constexpr const char* kWord = "кот";
constexpr const char* kState = "Проверка клавиш";

std::string request_heard(Key key) {
  switch (key) {
    case Key::F2:
      return std::string("say message ") + kLine;
    case Key::F3:
      return std::string("say message ") + kWord + ":";
    case Key::F4:
      return std::string("say message ") + kState;
    default:
      return "";
  }
}

long heard(const fs::path& log, const std::string& start) {
  const Lines lines = kravit_test::lines_of_text(kravit_test::file_bytes(log));
  return std::count_if(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.starts_with(start); });
}

bool press(const std::string& key) { return std::system(("xdotool key " + key).c_str()) == 0; }

// Each key pressed, then q: everything poll_key gives until the q, and
// whether the key's handler ran, trapped and not, with the window's speech
// off and then on. Only F2, F3 and F4, untrapped while speech is on, differ:
// they are requests the speech channel answers, and the program gets nothing.
TEST(TypedKeys, EveryTrappableKeyIsTrappedOrPolledAndOnlyF2ToF4AnswerSpeech) {
  if (!kravit_test::have_display() || !kravit_test::have("xdotool"))
    GTEST_SKIP() << "no display or no xdotool";
  kravit_test::TemporaryDirectory dir(fs::temp_directory_path() / "kravit-keys-XXXXXX");
  const fs::path log = dir.path() / "speechd.log";
  kravit_test::ScopedEnvironment environment;
  environment.set("HOME", dir.path().c_str());
  environment.set("XDG_CONFIG_HOME", nullptr);
  environment.set("XDG_RUNTIME_DIR", nullptr);
  environment.set("DBUS_SESSION_BUS_ADDRESS", nullptr);
  environment.set("KRAVIT_SPEECHD_LIBRARY", nullptr);
  environment.set("KRAVIT_SPEECH_HELPER", SPEECH_HELPER);  // none beside a test binary
  environment.set("SDL_AUDIODRIVER", "dummy");
  environment.set("SPEECHD_DOUBLE_LOG", log.c_str());
  std::unique_ptr<host::Host> host;
  try {
    host = host::make_window_host("KRAVIT", host::read_environment(), std::nullopt, false);
  } catch (const std::runtime_error& e) {
    FAIL() << e.what();
  }

  struct Run {
    std::string what;
    Lines polled;  // "\0" and the scan code for a key without a character
    int handled = 0;
    long requests_heard = 0;
    long lines_said = 0;  // every line the stand-in was asked to say
  };
  std::vector<Run> runs;
  host->run([&] {
    Console console(*host);
    Console::Activation activation(console);
    console.set_screen_mode(9);
    console.announce(kLine, host::Urgency::polite);
    console.set_spoken_word(kWord);
    console.set_spoken_state(kState);
    // Its own window, found by this process; it may show before it is
    // marked with it.
    const std::string focus =
        "for i in $(seq 200); do xdotool search --pid " + std::to_string(::getpid()) +
        " --name KRAVIT windowfocus --sync >/dev/null 2>&1 && exit 0; sleep 0.1; done; "
        "exit 1";
    if (const int rc = std::system(focus.c_str()); rc != 0) {
      ADD_FAILURE() << "the window took no focus: " << rc;
      host->restore_display();
      return 0;
    }
    int handled = 0;
    for (const TrappableKey& k : kKeys) console.on_key_event(k.key, [&] { ++handled; });
    for (const bool speech : {false, true}) {
      if (speech) {
        if (!press("ctrl+F9")) ADD_FAILURE() << "xdotool failed";
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!host->speech_on() && std::chrono::steady_clock::now() < give_up) console.poll_key();
        if (!host->speech_on()) ADD_FAILURE() << "Ctrl+F9 did not turn speech on";
        // Its own words, before any key's are counted.
        while (heard(log, "say message Речь включена") == 0 &&
               std::chrono::steady_clock::now() < give_up)
          console.poll_key();
      }
      for (const TrappableKey& k : kKeys) {
        for (const bool trapped : {false, true}) {
          Run run;
          run.what = std::string(k.name) + (trapped ? " trapped" : " untrapped") +
                     (speech ? ", speech on" : ", speech off");
          const std::string request = request_heard(k.key);
          const long requests_before = request.empty() ? 0 : heard(log, request);
          const long said_before = heard(log, "say ");
          if (trapped) console.key_events_on(k.key);
          handled = 0;
          if (!press(k.name) || !press("q")) ADD_FAILURE() << "xdotool failed";
          // Until the q and, for a trapped key, its handler's run; the
          // speech stand-in writes as it is asked, on the window's thread.
          const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
          bool q = false;
          while (std::chrono::steady_clock::now() < give_up) {
            const std::string key = console.poll_key();
            if (!key.empty()) run.polled.push_back(key);
            q = q || key == "q";
            const bool requested = !request.empty() && heard(log, request) > requests_before;
            if (q && (!trapped || handled > 0) &&
                (!speech || request.empty() || trapped || requested))
              break;
          }
          if (trapped) console.key_events_off(k.key);
          run.handled = handled;
          run.requests_heard = request.empty() ? 0 : heard(log, request) - requests_before;
          run.lines_said = heard(log, "say ") - said_before;
          runs.push_back(run);
        }
      }
    }
    host->restore_display();
    return 0;
  });
  host.reset();

  std::size_t at = 0;
  for (const bool speech : {false, true})
    for (const TrappableKey& k : kKeys)
      for (const bool trapped : {false, true}) {
        ASSERT_LT(at, runs.size());
        const Run& run = runs[at++];
        SCOPED_TRACE(run.what);
        const bool request = speech && !trapped && !request_heard(k.key).empty();
        Lines polled;
        if (!trapped && !request) polled.push_back(std::string(1, '\0') + char(k.scan));
        polled.push_back("q");
        EXPECT_EQ(run.polled, polled);
        EXPECT_EQ(run.handled, trapped ? 1 : 0);
        EXPECT_EQ(run.requests_heard, request ? 1 : 0);
        EXPECT_EQ(run.lines_said, request ? 1 : 0);
      }
  EXPECT_EQ(at, runs.size());
}

}  // namespace
}  // namespace console
