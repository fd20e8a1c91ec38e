// "Выход": an empty blue screen, the farewell melody heard to its last
// note, and only then the end of the program.
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "console/host/host.h"
#include "screen_model.h"
#include "support/game_scripts.h"
#include "support/headless_runner.h"

namespace kravit_test {
namespace {

struct Logged {
  double start, length, frequency;
};

// The game's own entries: those after the title animation's pacing tones.
std::vector<Logged> read_log(const std::string& text) {
  std::vector<Logged> entries;
  std::istringstream in(text);
  for (Logged e{}; in >> e.start >> e.length >> e.frequency;)
    if (e.frequency != 20000) entries.push_back(e);
  return entries;
}

constexpr double kGameUnit = 2048.0 / 1193182;  // seconds

TEST(Farewell, PlaysTheWholeMelodyThenEnds) {
  HeadlessRunner run;
  const Outcome r = run.run(
      KRAVIT_BINARY, kSkipIntro + std::string("key Up\nkey Enter\nshot empty.png\nwait 200\n"),
      {{"KRAVIT_SOUND_LOG", "sound.log"}});
  EXPECT_EQ(r.exit_status, 0) << r.standard_error;
  EXPECT_TRUE(run.shot("empty.png") == ScreenModel(1).image());

  const auto log = read_log(run.file_bytes("sound.log"));
  ASSERT_EQ(log.size(), 20u);
  // Rests, three G, E flat, rests, three F, D: each note sounds for seven
  // eighths of its length and is silent for the rest.
  const double g = 1193182.0 / 3013, e_flat = 1193182.0 / 3806;
  EXPECT_EQ(log[0].frequency, 0);
  EXPECT_NEAR(log[2].frequency, g, 1e-5);
  EXPECT_NEAR(log[8].frequency, e_flat, 1e-5);
  EXPECT_NEAR(log[2].length, 85 * kGameUnit, 1e-6);
  EXPECT_NEAR(log[3].length, 12 * kGameUnit, 1e-6);
  for (std::size_t i = 1; i < log.size(); ++i)
    EXPECT_NEAR(log[i].start, log[i - 1].start + log[i - 1].length, 2e-6) << i;
  EXPECT_NEAR(log.back().start + log.back().length - log.front().start, 1972 * kGameUnit, 1e-5);
}

TEST(Farewell, ClosingTheWindowCutsTheMelodyAtOnce) {
  HeadlessRunner run;
  const Outcome r =
      run.run(KRAVIT_BINARY, kSkipIntro + std::string("key Up\nkey Enter\nwait 20\nend\n"),
              {{"KRAVIT_SOUND_LOG", "sound.log"}});
  EXPECT_EQ(r.exit_status, 0) << r.standard_error;
  const auto log = read_log(run.file_bytes("sound.log"));
  ASSERT_FALSE(log.empty());
  const double cut = (481 + 20) * 65536.0 / 1193182;
  EXPECT_NEAR(log.back().start + log.back().length, cut, 1e-5);
}

}  // namespace
}  // namespace kravit_test
