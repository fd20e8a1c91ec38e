/*
 * Checks the two steps of scaling a picture to a window: placing the largest centred 4:3 rectangle
 * in the output, and choosing whole-number factors that enlarge the source until it covers that
 * rectangle. Each step has a table of worked sizes, then a sweep that checks its defining
 * properties.
 */
#include "console/host/window/scaling.h"

#include <gtest/gtest.h>

namespace console::host {
namespace {

TEST(FitFourByThree, LargestCentredRectangle) {
  struct Case {
    Extent output;
    Placement expected;
  };
  // For 1920x1080 the height limits: 1080 * 4 / 3 = 1440 columns, and the 480 left over halve to
  // an x of 240.
  const Case cases[] = {
      {{1280, 960}, {0, 0, 1280, 960}},      // exactly 4:3
      {{1920, 1080}, {240, 0, 1440, 1080}},  // wide: bars left and right
      {{1000, 1000}, {0, 125, 1000, 750}},   // tall: bars above and below
      {{1281, 960}, {0, 0, 1280, 960}},      // one spare column, bar of 0 and 1
      {{800, 601}, {0, 0, 800, 600}},        // one spare row
      {{1001, 500}, {167, 0, 667, 500}},     // 666.67 rounds to 667
      {{0, 480}, {0, 0, 0, 0}},              // minimised
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.output.width << "x" << c.output.height);
    EXPECT_EQ(fit_four_by_three(c.output), c.expected);
  }
}

TEST(FitFourByThree, AlwaysInsideAndTouchingTwoSides) {
  for (int w = 1; w <= 400; w += 7) {
    for (int h = 1; h <= 400; h += 5) {
      const Placement p = fit_four_by_three({w, h});
      ASSERT_GE(p.x, 0);
      ASSERT_GE(p.y, 0);
      ASSERT_LE(p.x + p.width, w);
      ASSERT_LE(p.y + p.height, h);
      // Filling one side exactly is what makes the rectangle the largest that fits.
      ASSERT_TRUE(p.width == w || p.height == h) << w << "x" << h;
      // Within rounding of 4:3.
      ASSERT_LE(std::abs(p.width * 3 - p.height * 4), 4) << w << "x" << h;
    }
  }
}

TEST(IntegerFactors, BothModesAtCommonSizes) {
  struct Case {
    Extent source, destination;
    int max_texture;
    Extent expected;
  };
  // The factors are independent per axis and never below 1. In the 4096 row, covering 7680x5760
  // would take 12 and 17, but 4096 / 640 and 4096 / 350 allow only 6 and 11.
  const Case cases[] = {
      {{640, 350}, {1280, 960}, 16384, {2, 3}},  // tall pixels: 1280x1050, shrunk to 960 rows
      {{640, 480}, {1280, 960}, 16384, {2, 2}},  // exact
      {{640, 350}, {1440, 1080}, 16384, {3, 4}}, {{640, 480}, {640, 480}, 16384, {1, 1}},
      {{640, 480}, {320, 240}, 16384, {1, 1}},    // a small window only ever shrinks
      {{640, 350}, {7680, 5760}, 4096, {6, 11}},  // held by the largest texture
      {{640, 350}, {1280, 960}, 0, {2, 3}},       // no limit known
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.source.width << "x" << c.source.height << " to "
                                      << c.destination.width << "x" << c.destination.height);
    EXPECT_EQ(integer_factors(c.source, c.destination, c.max_texture), c.expected);
  }
}

TEST(IntegerFactors, SmallestWholeScaleCoveringTheDestination) {
  for (const Extent source : {Extent{640, 350}, Extent{640, 480}}) {
    for (int w = 100; w <= 4000; w += 37) {
      const int h = w * 3 / 4;
      // The texture limit is far above any size reached here, so it never lowers a factor.
      const Extent f = integer_factors(source, {w, h}, 1 << 20);
      ASSERT_GE(source.width * f.width, w);
      ASSERT_GE(source.height * f.height, h);
      // At 1 there is no smaller factor to rule out. For w = 1284 the factor is 3, as 2 * 640 =
      // 1280 falls short.
      if (f.width > 1) {
        ASSERT_LT(source.width * (f.width - 1), w);
      }
      if (f.height > 1) {
        ASSERT_LT(source.height * (f.height - 1), h);
      }
    }
  }
}

}  // namespace
}  // namespace console::host
