// The sound queue: foreground and background, its capacity, tones as
// delays, cutting off, and key handlers held back while it waits.
#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <sstream>
#include <vector>

#include "console/console.h"
#include "console/console_core.h"
#include "console/errors.h"
#include "console/host/headless/headless_host.h"
#include "console/program.h"

namespace {
using console::Console;
using console::SoundFlavour;
using namespace console::host;

constexpr Time kTick = kUnitsPerTick;

// A console whose host lets virtual time run for as long as it waits and
// logs its speaker into a temporary file.
class SoundQueueTest : public ::testing::Test {
 protected:
  explicit SoundQueueTest(SoundFlavour flavour = SoundFlavour::game,
                          std::vector<Command> script = long_wait())
      : log_file_(std::tmpfile()),
        host_(std::move(script), 0, ".", SoundLog(log_file_)),
        console_(host_, {.sound = flavour}) {}

  static std::vector<Command> long_wait() {
    Command wait;
    wait.kind = Command::Kind::wait;
    wait.ticks = 1'000'000;
    return {wait};
  }

  struct Entry {
    double start, length, frequency;
  };
  std::vector<Entry> log() {
    host_.speaker_cut(host_.now() + 1'000'000 * kTick);  // whatever is still queued counts
    std::fflush(log_file_);
    std::rewind(log_file_);
    std::vector<Entry> entries;
    for (Entry e{}; std::fscanf(log_file_, "%lf %lf %lf", &e.start, &e.length, &e.frequency) == 3;)
      entries.push_back(e);
    return entries;
  }

  std::FILE* log_file_;  // owned by the host's log
  HeadlessHost host_;
  Console console_;
};

TEST_F(SoundQueueTest, ForegroundWaitsForTheQueueBackgroundDoesNot) {
  console_.play_music("T120L4CDE");  // three quarters of 291 ticks of 2048 counts
  const Time three_quarters = 3 * 291 * 2048 * kUnitsPerPitCount;
  EXPECT_EQ(host_.now(), three_quarters);
  console_.play_music("MBCDE");
  EXPECT_EQ(host_.now(), three_quarters);
}

TEST_F(SoundQueueTest, AFullQueueMakesTheProgramWaitForItsOldestEntry) {
  // 20 notes are 40 entries: the queue holds 32, so the program waits
  // until the first eight entries (four notes) have been played.
  console_.play_music("MBL64" + std::string(20, 'C'));
  const Time note = 1165 / 64 * 2048 * kUnitsPerPitCount;
  EXPECT_EQ(host_.now(), 4 * note);
}

TEST_F(SoundQueueTest, TonesPaceALoopByTheirLength) {
  for (int i = 0; i < 10; ++i) console_.sound_tone(20000, 2);
  EXPECT_EQ(host_.now(), 18 * kTick);  // the tenth is queued as the ninth ends
  const auto entries = log();
  ASSERT_EQ(entries.size(), 10u);
  EXPECT_NEAR(entries.back().start + entries.back().length, 20.0 * kTick / kUnitsPerSecond, 1e-6);
  EXPECT_EQ(entries.back().frequency, 20000);
}

TEST_F(SoundQueueTest, CuttingOffLogsTheRealLengthAndDropsTheRest) {
  console_.play_music("MBL4CDE");
  console_.sound_tone(0, 0);  // background: returns at once
  console_.cut_sound();       // at time 0: the first note was cut as it began
  const auto entries = log();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].start, 0);
  EXPECT_EQ(entries[0].length, 0);
}

TEST_F(SoundQueueTest, ToneArgumentsOutOfRangeAreErrorFive) {
  constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  for (const auto& [hz, ticks] : {std::pair{-1.0, 2.0},
                                  {20000.0, -1.0},
                                  {20000.0, 65536.0},
                                  {20000.0, kNan},
                                  {kNan, 2.0},
                                  {20000.0, kInfinity},
                                  {kInfinity, 2.0},
                                  {-kInfinity, 2.0}}) {
    try {
      console_.sound_tone(hz, ticks);
      ADD_FAILURE() << hz << " " << ticks << " was taken";
    } catch (const console::RuntimeError& e) {
      EXPECT_EQ(e.code(), console::kIllegalFunctionCall) << hz << " " << ticks;
    }
  }
  EXPECT_TRUE(log().empty());  // nothing reached the speaker
}

class SoundWhileKeysTest : public SoundQueueTest {
 protected:
  static std::vector<Command> key_during_music() {
    auto script = parse_script("wait 5\nkey Up\nwait 1000000\n");
    return script;
  }
  SoundWhileKeysTest() : SoundQueueTest(SoundFlavour::game, key_during_music()) {}
};

TEST_F(SoundWhileKeysTest, HandlersWaitUntilTheSoundOperationHasReturned) {
  Time handled_at = -1;
  console_.on_key_event(console::Key::Up, [&] { handled_at = host_.now(); });
  console_.key_events_on(console::Key::Up);
  console_.play_music("L1C");  // a whole note: 1165 game ticks, about 36 clock ticks
  EXPECT_EQ(handled_at, -1);
  console_.clear_screen();  // the next operation: the Up handler runs now
  EXPECT_EQ(handled_at, 1165 * 2048 * kUnitsPerPitCount);
}

TEST(SoundAtTheEnd, AnAnimationsMusicIsCutWhenItEnds) {
  std::FILE* file = std::tmpfile();
  auto script = parse_script("wait 1000\n");
  HeadlessHost host(script, 0, ".", SoundLog(file));
  const int status = console::run_on_host(
      host,
      [] {
        console::sound_tone(25000, 3);
        console::sound_tone(25000, 3);  // waits for the first: the program ends 3 ticks in
        console::play_music("MBo3L8ED+ED+Eo2Bo3DCL2o2A");
      },
      console::animation_program("animation"));
  EXPECT_EQ(status, 0);
  host.speaker_cut(host.now());
  std::fflush(file);
  std::rewind(file);
  int lines = 0;
  double start = 0, length = 0, hz = 0, last_end = 0;
  while (std::fscanf(file, "%lf %lf %lf", &start, &length, &hz) == 3)
    ++lines, last_end = start + length;
  // The first tone was heard; the second was cut as it began, and the
  // melody after it never reached the speaker.
  EXPECT_EQ(lines, 2);
  EXPECT_NEAR(last_end, 3.0 * 65536 / 1193182, 1e-6);
}

}  // namespace
