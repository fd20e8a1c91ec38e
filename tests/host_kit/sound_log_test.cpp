// The sound log given times that a sum or difference would overflow: the
// entry must be judged by where it really ends.
#include "console/host/kit/sound_log.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace console::host {
namespace {

constexpr Time kFar = Time{1} << 62;

std::string logged(const std::function<void(SoundLog&)>& use) {
  std::string pattern = (std::filesystem::temp_directory_path() / "sound_log-XXXXXX").string();
  const int fd = ::mkstemp(pattern.data());
  EXPECT_GE(fd, 0);
  {
    SoundLog log(::fdopen(fd, "w"));
    use(log);
  }
  std::stringstream text;
  text << std::ifstream(pattern).rdbuf();
  std::filesystem::remove(pattern);
  return text.str();
}

TEST(SoundLogFarAhead, AnEntryEndingFarAheadHasNotBeenPlayedYet) {
  EXPECT_EQ(logged([](SoundLog& log) {
              log.play({kFar, kFar, 440});
              log.played_until(kUnitsPerSecond);
            }),
            "");
}

TEST(SoundLogFarAhead, ACutShortensAnEntryEndingFarAhead) {
  char line[100];
  std::snprintf(line, sizeof line, "%.6f %.6f %.6f\n", static_cast<double>(kFar) / kUnitsPerSecond,
                static_cast<double>(kUnitsPerSecond) / kUnitsPerSecond, 440.0);
  EXPECT_EQ(logged([](SoundLog& log) {
              log.play({kFar, kFar, 440});
              log.cut(kFar + kUnitsPerSecond);
            }),
            line);
}

// A host that sleeps until a line is due must be told the entry's real end,
// and nothing once all has been written or when there is no log at all.
TEST(SoundLogNextDue, TheEndOfTheOldestEntryNotWrittenYet) {
  logged([](SoundLog& log) {
    EXPECT_EQ(log.next_due(), std::nullopt);
    log.play({100, 50, 440});
    log.play({150, 30, 880});
    EXPECT_EQ(log.next_due(), Time{150});
    log.played_until(160);
    EXPECT_EQ(log.next_due(), Time{180});
    log.cut(170);
    EXPECT_EQ(log.next_due(), std::nullopt);
  });
  SoundLog inactive;
  inactive.play({100, 50, 440});
  EXPECT_EQ(inactive.next_due(), std::nullopt);
}

}  // namespace
}  // namespace console::host
