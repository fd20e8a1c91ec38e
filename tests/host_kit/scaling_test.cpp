#include "console/host/kit/scaling.h"

#include <gtest/gtest.h>

#include <cmath>

namespace console::host {
namespace {

TEST(FitFourByThree, LargestCentredRectangle) {
  struct Case {
    Extent output;
    Placement expected;
  };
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
      const Extent f = integer_factors(source, {w, h}, 1 << 20);
      ASSERT_GE(source.width * f.width, w);
      ASSERT_GE(source.height * f.height, h);
      if (f.width > 1) {
        ASSERT_LT(source.width * (f.width - 1), w);
      }
      if (f.height > 1) {
        ASSERT_LT(source.height * (f.height - 1), h);
      }
    }
  }
}

// The three scalings of both modes in common windows: sharp and smooth fill
// the 4:3 rectangle (smooth with no whole-pixel step), pixel-perfect takes
// whole multiples, mode 9's rows the multiple nearest to 4:3.
TEST(ScaledLayout, EveryScalingInCommonWindows) {
  struct Case {
    Scaling scaling;
    Extent source, output;
    int max_texture;
    Layout expected;
  };
  constexpr Extent kMode9{640, 350}, kMode12{640, 480};
  const Case cases[] = {
      {Scaling::sharp, kMode9, {1280, 960}, 0, {{0, 0, 1280, 960}, {2, 3}}},
      {Scaling::sharp, kMode12, {1280, 960}, 0, {{0, 0, 1280, 960}, {2, 2}}},
      {Scaling::sharp, kMode9, {1920, 1080}, 0, {{240, 0, 1440, 1080}, {3, 4}}},
      {Scaling::sharp, kMode12, {320, 240}, 0, {{0, 0, 320, 240}, {1, 1}}},
      {Scaling::smooth, kMode9, {1280, 960}, 0, {{0, 0, 1280, 960}, {1, 1}}},
      {Scaling::smooth, kMode12, {1920, 1080}, 0, {{240, 0, 1440, 1080}, {1, 1}}},
      {Scaling::smooth, kMode9, {1000, 1000}, 0, {{0, 125, 1000, 750}, {1, 1}}},
      {Scaling::pixel_perfect, kMode12, {1280, 960}, 0, {{0, 0, 1280, 960}, {2, 2}}},
      {Scaling::pixel_perfect, kMode12, {1920, 1080}, 0, {{320, 60, 1280, 960}, {2, 2}}},
      {Scaling::pixel_perfect, kMode12, {3840, 2160}, 0, {{640, 120, 2560, 1920}, {4, 4}}},
      {Scaling::pixel_perfect, kMode12, {800, 600}, 0, {{80, 60, 640, 480}, {1, 1}}},
      // Mode 9: 2 across wants 3 down (1050 rows), which 960 cannot hold.
      {Scaling::pixel_perfect, kMode9, {1280, 960}, 0, {{320, 305, 640, 350}, {1, 1}}},
      {Scaling::pixel_perfect, kMode9, {1920, 1080}, 0, {{320, 15, 1280, 1050}, {2, 3}}},
      {Scaling::pixel_perfect, kMode9, {2560, 1440}, 0, {{320, 20, 1920, 1400}, {3, 4}}},
      {Scaling::pixel_perfect, kMode9, {3840, 2160}, 0, {{640, 205, 2560, 1750}, {4, 5}}},
      {Scaling::pixel_perfect, kMode9, {1000, 400}, 0, {{180, 25, 640, 350}, {1, 1}}},
      // Held by the largest texture the GPU takes.
      {Scaling::pixel_perfect, kMode9, {3840, 2160}, 2048, {{960, 380, 1920, 1400}, {3, 4}}},
      // Smaller than the screen itself: as sharp shows it.
      {Scaling::pixel_perfect, kMode12, {640, 479}, 0, {{0, 0, 639, 479}, {1, 1}}},
      {Scaling::pixel_perfect, kMode9, {320, 240}, 0, {{0, 0, 320, 240}, {1, 1}}},
      // The text state: nothing to scale.
      {Scaling::pixel_perfect, {0, 0}, {1280, 960}, 0, {{0, 0, 1280, 960}, {1, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << scaling_name(c.scaling) << " " << c.source.width << "x" << c.source.height
                 << " in " << c.output.width << "x" << c.output.height);
    EXPECT_EQ(scaled_layout(c.scaling, c.source, c.output, c.max_texture), c.expected);
  }
}

TEST(ScaledLayout, PixelPerfectIsWholeMultiplesCentredInAnyWindow) {
  for (const Extent source : {Extent{640, 350}, Extent{640, 480}}) {
    for (int w = 640; w <= 4000; w += 41) {
      for (int h = 480; h <= 2400; h += 37) {
        const Layout l = scaled_layout(Scaling::pixel_perfect, source, {w, h}, 0);
        const Extent k = l.factors;
        ASSERT_EQ(l.place.width, source.width * k.width) << w << "x" << h;
        ASSERT_EQ(l.place.height, source.height * k.height) << w << "x" << h;
        ASSERT_EQ(l.place.x, (w - l.place.width) / 2);
        ASSERT_EQ(l.place.y, (h - l.place.height) / 2);
        ASSERT_LE(l.place.width, w);
        ASSERT_LE(l.place.height, h);
        // Rows: the multiple nearest to 4:3 for the columns.
        const double four_by_three = k.width * source.width * 3.0 / 4 / source.height;
        ASSERT_LE(std::abs(k.height - four_by_three), 0.5) << w << "x" << h;
        // No larger column multiple would have fitted with its rows.
        const int wider = k.width + 1;
        const int rows =
            static_cast<int>(std::lround(wider * source.width * 3.0 / 4 / source.height));
        ASSERT_TRUE(wider * source.width > w || rows * source.height > h) << w << "x" << h;
      }
    }
  }
}

}  // namespace
}  // namespace console::host
