// The pseudo-random generator and the clock in whole ticks since midnight.
#include <bit>
#include <cstdint>
#include <vector>

#include "console_fixture.h"

namespace kravit_test {
namespace {

using console::host::kUnitsPerSecond;
using console::host::kUnitsPerTick;
using console::host::Time;

constexpr double kTwoTo31 = 2147483648.0;

class RandomTest : public ConsoleTest {};

struct SeedCase {
  float seed;
  std::uint32_t halves[3];  // successive states shifted right by one
};

// Worked out by hand: state' = state * 134775813 + 1 mod 2^32.
//   0.0f  (bits 0): 1, 134775814, 3698175007
//  -0.0f  (bits 80000000h): 80000001h, 2282259462, 1550691359
//   1.0f  (bits 3F800000h): 1031798785, 998802438, 3723340831
const SeedCase kSeeds[] = {
    {0.0f, {0, 67387907, 1849087503}},
    {-0.0f, {1073741824, 1141129731, 775345679}},
    {1.0f, {515899392, 499401219, 1861670415}},
};

TEST_F(RandomTest, SeedIsTheFloatsBitPatternAndEachValueTheNextStateOverTwoTo32) {
  for (const SeedCase& c : kSeeds) {
    SCOPED_TRACE(std::bit_cast<std::uint32_t>(c.seed));
    console_.seed_random(c.seed);
    for (const std::uint32_t half : c.halves) EXPECT_EQ(console_.random_unit(), half / kTwoTo31);
  }
}

TEST_F(RandomTest, SameSeedGivesTheSameSequence) {
  const auto sequence = [this](float seed) {
    console_.seed_random(seed);
    std::vector<double> values;
    for (int i = 0; i < 50; ++i) values.push_back(console_.random_unit());
    return values;
  };
  const auto first = sequence(43200.0547f);
  sequence(12.5f);
  EXPECT_EQ(sequence(43200.0547f), first);
  EXPECT_NE(sequence(43200.0625f), first);
}

TEST_F(RandomTest, RandomUnitNeverReachesOne) {
  // These seeds lead to the states FFFFFFFFh and FFFFFFFEh, the largest values.
  for (const std::uint32_t bits : {0x4D60AE66u, 0x74110599u}) {
    console_.seed_random(std::bit_cast<float>(bits));
    const double value = console_.random_unit();
    EXPECT_EQ(value, 2147483647.0 / kTwoTo31);
    EXPECT_LT(value, 1.0);
  }
  console_.seed_random(3.25f);
  for (int i = 0; i < 100000; ++i) {
    const double value = console_.random_unit();
    ASSERT_GE(value, 0.0);
    ASSERT_LT(value, 1.0);
  }
}

TEST(TimerSeconds, CountsWholeTicksSinceMidnight) {
  struct Case {
    Time time_of_day;
    double ticks;  // worked out by hand: floor(seconds * 1193182 / 65536)
  };
  const Case cases[] = {
      {0, 0},
      {kUnitsPerSecond, 18},
      {101 * kUnitsPerTick - 1, 100},  // not yet the 101st tick
      {12 * 3600 * kUnitsPerSecond, 786521},
      {(23 * 3600 + 59 * 60 + 59) * kUnitsPerSecond, 1573024},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ticks);
    console::host::HeadlessHost host({}, c.time_of_day, ".");
    console::Console console(host);
    EXPECT_FLOAT_EQ(console.timer_seconds(), static_cast<float>(c.ticks * 0.054925493219799));
  }
}

}  // namespace
}  // namespace kravit_test
