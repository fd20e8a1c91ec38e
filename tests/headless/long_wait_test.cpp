// A program that waits for a key through a long wait of the script: the
// run costs no more than a short one, and the program sees the same keys
// at the same times, the same shots and the same sound as when the clock
// is walked a tick at a time.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "console/console_core.h"
#include "console/errors.h"
#include "console/host/headless/headless_host.h"
#include "console/host/headless/script.h"
#include "support/headless_runner.h"
#include "support/test_files.h"

namespace kravit_test {
namespace {

using console::host::HeadlessHost;
using console::host::kUnitsPerTick;
using console::host::Time;

constexpr Time kLongestWait = console::host::kLongestScriptWaitTicks * kUnitsPerTick;

// The host under test, or one whose clock is walked as the program's
// polls ask, a tick a poll.
class PollingHost : public HeadlessHost {
 public:
  template <class... Args>
  explicit PollingHost(bool tick_by_tick, Args&&... args)
      : HeadlessHost(std::forward<Args>(args)...), tick_by_tick_(tick_by_tick) {}
  void wait_between_polls(Time next_poll) override {
    if (tick_by_tick_) return wait(next_poll);
    HeadlessHost::wait_between_polls(next_poll);
  }

 private:
  bool tick_by_tick_;
};

struct Seen {
  std::string what;  // a key polled, or a shot taken
  Time at;
  long steps;  // at a key, the program's operations so far, which locate an error
  friend bool operator==(const Seen&, const Seen&) = default;
  friend void PrintTo(const Seen& s, std::ostream* os) {
    *os << s.what << " @" << s.at << " after " << s.steps << " steps";
  }
};

struct Observed {
  std::vector<Seen> seen;
  std::string sound_log;
};

// A program that queues a tune and then polls for keys until the script
// ends, answering each key with a tone that starts when it came.
Observed run_polling(const std::string& script, bool tick_by_tick) {
  TemporaryDirectory dir(std::filesystem::temp_directory_path() / "kravit-long-wait-XXXXXX");
  const auto log_path = dir.path() / "sound.log";
  Observed run;
  {
    PollingHost* host = nullptr;
    console::host::ScriptOutlets outlets{
        .shot =
            [&](const std::filesystem::path& path, const console::host::Frame&) {
              run.seen.push_back({path.filename().string(), host->now(), 0});
            },
        .launch = {}};
    PollingHost polling(tick_by_tick, console::host::parse_script(script), Time{0}, dir.path(),
                        console::host::SoundLog(std::fopen(log_path.c_str(), "w")),
                        std::move(outlets));
    host = &polling;
    console::Console console(*host);
    console.set_screen_mode(9);
    console.play_music("MBT200L8CDEFGAB");
    try {
      for (;;) {
        std::string key;
        while ((key = console.poll_key()).empty()) {
        }
        run.seen.push_back({"key " + key, host->now(), console.operations()});
        console.sound_tone(440, 1);
      }
    } catch (const console::ProgramClosed&) {
    }
  }
  run.sound_log = file_bytes(log_path);
  return run;
}

struct Script {
  std::string what;
  std::string text;
};
void PrintTo(const Script& s, std::ostream* os) { *os << s.what; }

class PollingThroughWaits : public testing::TestWithParam<Script> {};

TEST_P(PollingThroughWaits, SeesWhatATickByTickClockShows) {
  const Observed walked = run_polling(GetParam().text, true);
  const Observed jumped = run_polling(GetParam().text, false);
  EXPECT_EQ(jumped.seen, walked.seen);
  EXPECT_EQ(jumped.sound_log, walked.sound_log);
  EXPECT_FALSE(walked.sound_log.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, PollingThroughWaits,
    testing::Values(Script{"AKeyAfterAWait", "wait 1000\nkey a\n"},
                    Script{"ShotsBetweenWaits",
                           "wait 300\nshot one.png\nwait 7\nshot two.png\ntype bc\n"
                           "wait 3\nkey d\nwait 2\n"},
                    Script{"KeysAtOnce", "key a\nwait 0\nkey b\nkey c\n"},
                    Script{"WaitsInARowThenTheEnd",
                           "wait 10\nwait 20\nkey a\nwait 40\nend\nkey b\n"},
                    // The tune still sounds when the first key comes.
                    Script{"AKeyDuringTheTune", "wait 5\nkey a\nwait 5000\n"}),
    [](const auto& info) { return info.param.what; });

TEST(PollingThroughWaits, TheLongestWaitEndsWithItsKey) {
  const Observed run = run_polling("wait 999999999999\nkey a\nwait 1\n", false);
  const Observed short_run = run_polling("wait 1000\nkey a\nwait 1\n", false);
  ASSERT_EQ(run.seen.size(), 1u);
  ASSERT_EQ(short_run.seen.size(), 1u);
  EXPECT_EQ(run.seen[0].what, "key a");
  EXPECT_EQ(run.seen[0].at, kLongestWait - kUnitsPerTick);
  // A poll a tick, as counted by the clock walked tick by tick.
  EXPECT_EQ(run.seen[0].steps - short_run.seen[0].steps, 999'999'999'999L - 1000);
}

// The game, its title animation launched as a program of its own, through
// the longest waits and through short ones: the same pictures and sound.
struct GameScripts {
  std::string what;
  std::string long_wait;
  std::string short_wait;
};
void PrintTo(const GameScripts& s, std::ostream* os) { *os << s.what; }

class GameThroughLongWaits : public testing::TestWithParam<GameScripts> {};

TEST_P(GameThroughLongWaits, ShowsAndPlaysWhatShortWaitsDo) {
  const auto play = [](const std::string& script) {
    HeadlessRunner run;
    const Outcome r = run.run(KRAVIT_BINARY, script, {{"KRAVIT_SOUND_LOG", "sound.log"}});
    EXPECT_EQ(r.exit_status, 0) << r.standard_error;
    std::vector<Image> shots;
    for (const char* name : {"a.png", "b.png", "c.png"}) shots.push_back(run.shot(name));
    return std::pair(shots, run.file_bytes("sound.log"));
  };
  const auto [long_shots, long_log] = play(GetParam().long_wait);
  const auto [short_shots, short_log] = play(GetParam().short_wait);
  ASSERT_EQ(long_shots.size(), short_shots.size());
  for (std::size_t i = 0; i < long_shots.size(); ++i) {
    EXPECT_GT(long_shots[i].width, 0) << "shot " << i;
    EXPECT_TRUE(long_shots[i] == short_shots[i]) << "shot " << i;
  }
  EXPECT_EQ(long_log, short_log);
  EXPECT_FALSE(long_log.empty());
}

const std::string kAfterTheTitle =
    "shot a.png\nkey Space\nwait 10\nshot b.png\n"
    "key Down\nwait 5\nshot c.png\n";
const std::string kInTheMenu =
    "shot a.png\nkey Down\nwait 5\nshot b.png\n"
    "key Up\nkey Enter\nwait 5\nshot c.png\n";

INSTANTIATE_TEST_SUITE_P(
    Waits, GameThroughLongWaits,
    testing::Values(GameScripts{"DuringTheTitle", "wait 999999999900\n" + kAfterTheTitle,
                                "wait 1000\n" + kAfterTheTitle},
                    GameScripts{"InTheMenu",
                                "key Space\nwait 481\nwait 999999999000\n" + kInTheMenu,
                                "key Space\nwait 481\nwait 1000\n" + kInTheMenu}),
    [](const auto& info) { return info.param.what; });

}  // namespace
}  // namespace kravit_test
