#include "console/host/kit/clock.h"

#include <gtest/gtest.h>

namespace console::host {
namespace {

__extension__ using Wide = unsigned __int128;

TEST(HostClock, ExactAtWholeUnits) {
  EXPECT_EQ(units_from_nanoseconds(kNanosecondsPerSecond), kUnitsPerSecond);
  EXPECT_EQ(nanoseconds_from_units(kUnitsPerSecond), kNanosecondsPerSecond);
  EXPECT_EQ(units_from_nanoseconds(0), 0);
  EXPECT_EQ(nanoseconds_from_units(0), 0);
  // A tick is 65536 / 1193182 s = 54925401.15... ns: up for waiting, down for the clock.
  EXPECT_EQ(nanoseconds_from_units(kUnitsPerTick), 54925402);
  EXPECT_EQ(units_from_nanoseconds(54925402), kUnitsPerTick);
  EXPECT_EQ(units_from_nanoseconds(54925401), kUnitsPerTick - 1);
}

TEST(HostClock, NoOverflowOverYearsOfUptime) {
  const std::int64_t ten_years_ns = 10LL * 365 * 24 * 3600 * kNanosecondsPerSecond;
  for (std::int64_t ns = 1; ns < ten_years_ns; ns = ns * 3 + 12345) {
    const Wide exact = Wide(ns) * kUnitsPerSecond / kNanosecondsPerSecond;
    ASSERT_EQ(Wide(units_from_nanoseconds(ns)), exact) << ns;
  }
}

// Waiting until the converted deadline always finds the clock at the
// deadline itself, never a unit short and never a unit past.
TEST(HostClock, WaitingUntilADeadlineReachesItExactly) {
  for (Time units = 1; units < 100 * 86400 * kUnitsPerSecond; units = units * 5 + 777) {
    ASSERT_EQ(units_from_nanoseconds(nanoseconds_from_units(units)), units) << units;
  }
}

}  // namespace
}  // namespace console::host
