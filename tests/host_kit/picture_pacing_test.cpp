// When a drawn picture is shown: at once when the program waits, and while
// it draws without waiting, once an interval has passed since the first
// change not yet shown.
#include "console/host/kit/picture_pacing.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {
using console::host::PicturePacing;
using Clock = PicturePacing::Clock;
using std::chrono::milliseconds;

// A run of events a millisecond-stamped program makes: 'd' draws, 'w'
// waits, digits let that many milliseconds pass. What is shown is
// written down as the event's index.
std::vector<int> shown(std::optional<milliseconds> interval, const std::string& events) {
  PicturePacing pacing(interval ? std::optional<Clock::duration>(*interval) : std::nullopt);
  Clock::time_point now{};
  std::vector<int> pictures;
  for (std::size_t i = 0; i < events.size(); ++i) {
    const char e = events[i];
    if (e >= '0' && e <= '9') now += milliseconds(e - '0');
    if ((e == 'd' && pacing.changed(now)) || (e == 'w' && pacing.waiting()))
      pictures.push_back(static_cast<int>(i));
  }
  return pictures;
}

struct Case {
  const char* what;
  std::optional<milliseconds> interval;
  const char* events;
  std::vector<int> shown;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

class Pacing : public ::testing::TestWithParam<Case> {};

TEST_P(Pacing, ShowsWhatTheRuleSays) {
  EXPECT_EQ(shown(GetParam().interval, GetParam().events), GetParam().shown) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Rule, Pacing,
    ::testing::Values(
        Case{"a step that draws and waits shows one picture, at the wait",
             milliseconds(8),
             "ddddw",
             {4}},
        Case{"a wait with nothing new shows nothing", milliseconds(8), "dww", {1}},
        Case{"the interval counts from the first change not shown",
             milliseconds(8),
             "w9d5d5dw",
             {6}},
        Case{"a long burst costs one picture an interval", milliseconds(8), "d1d1d9d1dw", {6, 9}},
        Case{"a change right after a picture starts a new interval",
             milliseconds(8),
             "dw1d7d1d",
             {1, 7}},
        Case{"without an interval only waits show", std::nullopt, "d9d9dw9dw", {5, 8}}),
    [](const auto& info) { return std::to_string(info.index); });

}  // namespace
