// The flood fill: the wipe, bounded areas, four-way spreading, the barrier
// rule, seeds that paint nothing, and agreement with a plain pixel-by-pixel
// fill on screens where the barrier rule cannot apply.
#include "console/flood_fill.h"

#include <deque>
#include <ostream>
#include <random>

#include "console/lines.h"
#include "drawing_fixture.h"

namespace drawing_test {
namespace {

using console::plot_box;
using console::plot_filled_box;
using console::plot_flood_fill;
using console::plot_line;

// Everything the animations leave on the screen before their wipes, in any
// colour but 1: boxes, closed outlines, areas enclosed by them.
Screen busy_screen(int mode) {
  Screen screen = screen_in_mode(mode);
  plot_filled_box(screen, {0, 0}, {80, 80}, 4);
  plot_filled_box(screen, {560, 0}, {639, 80}, 4);
  plot_box(screen, {20, 20}, {60, 60}, 14);
  plot_filled_box(screen, {30, 30}, {50, 50}, 14);
  plot_line(screen, {0, 0}, {639, screen.height() - 1}, 15);
  plot_box(screen, {200, 100}, {400, 300}, 7);
  for (int x = 0; x < screen.width(); x += 3) screen.plot(x, screen.height() - 1, 2);
  return screen;
}

TEST(FloodFillTest, WipeReachesEveryPixelWhenNeitherColourOccurs) {
  struct Case {
    int mode;
    Point seed;
  };
  for (const Case c : {Case{9, {81, 1}}, Case{12, {5, 5}}, Case{12, {30, 30}}}) {
    Screen screen = busy_screen(c.mode);
    plot_flood_fill(screen, c.seed, 1, 1);
    EXPECT_EQ(count_of_colour(screen, 1),
              static_cast<std::size_t>(screen.width()) * screen.height())
        << "mode " << c.mode;
    EXPECT_EQ(screen.last_point, c.seed);
  }
}

TEST(FloodFillTest, SeedsThatPaintNothingStillSetTheLastPoint) {
  for (const Point seed : {Point{200, 150}, Point{-1, 10}, Point{640, 10}, Point{10, 350}}) {
    Screen screen = busy_screen(9);
    const auto before = copy_of(screen);
    plot_flood_fill(screen, seed, 9, 7);  // (200, 150) is on the grey outline
    EXPECT_EQ(copy_of(screen), before) << seed.x << ", " << seed.y;
    EXPECT_EQ(screen.last_point, seed);
  }
}

TEST(FloodFillTest, StaysInsideItsBorder) {
  Screen screen = busy_screen(9);
  Screen expected = screen;
  plot_filled_box(expected, {201, 101}, {399, 299}, 9);
  // The white diagonal crosses the box; bounded by grey only, it is painted over.
  plot_flood_fill(screen, {300, 200}, 9, 7);
  EXPECT_EQ(copy_of(screen), copy_of(expected));
}

// A 45° line touches its neighbours only at corners; the fill must not slip
// through them.
TEST(FloodFillTest, NeverSpreadsDiagonally) {
  Screen screen = screen_in_mode(9);
  plot_line(screen, {0, 0}, {349, 349}, 7);
  plot_flood_fill(screen, {300, 10}, 9, 7);
  EXPECT_TRUE(pixels_are(screen, [](int x, int y) { return x == y ? 7 : x > y ? 9 : 0; }));
}

// A grey box split by a line across its inside, like the gap between the
// cat's legs closed by a dark grey line.
struct BarrierCase {
  const char* name;
  int line_right;  // the line runs from x = 101 to here
  Point seed;
  bool lower_half_filled;
};
void PrintTo(const BarrierCase& c, std::ostream* os) { *os << c.name; }

class Barrier : public testing::TestWithParam<BarrierCase> {};

TEST_P(Barrier, RunAlreadyInTheFillColour) {
  const BarrierCase& c = GetParam();
  Screen screen = screen_in_mode(12);
  plot_box(screen, {100, 100}, {200, 200}, 7);
  plot_line(screen, {101, 150}, {c.line_right, 150}, 8);
  plot_flood_fill(screen, c.seed, 8, 7);
  EXPECT_EQ(screen.pixel(150, 120), 8);
  EXPECT_EQ(screen.pixel(150, 180), c.lower_half_filled ? 8 : 0);
  EXPECT_EQ(screen.pixel(199, 199), c.lower_half_filled ? 8 : 0);
  EXPECT_EQ(screen.pixel(50, 50), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Rule, Barrier,
    testing::Values(BarrierCase{"WholeLineStopsTheFill", 199, {150, 120}, false},
                    // One pixel of the run still changes, so the fill goes on from it.
                    BarrierCase{"LineWithAGapDoesNot", 198, {150, 120}, true},
                    BarrierCase{"SeedRunSpreadsAnyway", 199, {150, 150}, true}),
    [](const auto& info) { return info.param.name; });

TEST(FloodFillTest, FillInTheBorderColourFillsTheArea) {
  Screen screen = screen_in_mode(12);
  plot_box(screen, {100, 100}, {200, 200}, 14);
  Screen expected = screen;
  plot_filled_box(expected, {100, 100}, {200, 200}, 14);
  plot_flood_fill(screen, {150, 150}, 14, 14);
  EXPECT_EQ(copy_of(screen), copy_of(expected));
}

// A path one pixel wide winding up and down across the whole screen, every
// pixel of it a run of its own: far too deep for a fill that recursed once
// per run.
TEST(FloodFillTest, WindingPathAcrossTheWholeScreen) {
  Screen screen = screen_in_mode(12);
  for (int x = 1; x < 640; x += 2) {
    plot_line(screen, {x, 0}, {x, 479}, 7);
    screen.plot(x, (x / 2) % 2 == 0 ? 479 : 0, 0);
  }
  plot_flood_fill(screen, {0, 0}, 9, 7);
  EXPECT_EQ(count_of_colour(screen, 0), 0u);
}

// The four-connected area of non-border pixels around the seed.
std::vector<std::uint8_t> plain_fill(const Screen& screen, Point seed, int fill, int border) {
  std::vector<std::uint8_t> pixels = copy_of(screen);
  const int w = screen.width(), h = screen.height();
  std::vector<bool> seen(pixels.size());
  std::deque<Point> queue{seed};
  seen[seed.y * w + seed.x] = true;
  while (!queue.empty()) {
    const Point p = queue.front();
    queue.pop_front();
    pixels[p.y * w + p.x] = static_cast<std::uint8_t>(fill);
    for (const Point n :
         {Point{p.x + 1, p.y}, Point{p.x - 1, p.y}, Point{p.x, p.y + 1}, Point{p.x, p.y - 1}}) {
      if (n.x < 0 || n.y < 0 || n.x >= w || n.y >= h) continue;
      const std::size_t i = n.y * w + n.x;
      if (seen[i] || screen.pixels()[i] == border) continue;
      seen[i] = true;
      queue.push_back(n);
    }
  }
  return pixels;
}

// Noise of colours 0 to 3, border 3, fill 5: no pixel holds the fill colour,
// so no run is a barrier and the fill is the plain four-way area.
TEST(FloodFillTest, MatchesAPlainFillOnNoise) {
  std::mt19937 random(12345);
  for (const int percent_border : {20, 35, 45, 55}) {
    Screen screen = screen_in_mode(9);
    for (auto& p : screen.pixels())
      p = static_cast<std::uint8_t>(std::uniform_int_distribution<int>(0, 99)(random) <
                                            percent_border
                                        ? 3
                                        : std::uniform_int_distribution<int>(0, 2)(random));
    const Point seed{320, 175};
    screen.plot(seed.x, seed.y, 0);
    const auto expected = plain_fill(screen, seed, 5, 3);
    plot_flood_fill(screen, seed, 5, 3);
    EXPECT_EQ(copy_of(screen), expected) << percent_border << "% border";
  }
}

TEST(FloodFillTest, ColoursOutsideTheRangeAreIllegal) {
  for (const auto& [fill, border] : {std::pair{16, 7}, std::pair{-1, 7}, std::pair{8, 16}}) {
    Screen screen = busy_screen(12);
    EXPECT_TRUE(fails_untouched(screen,
                                [&](Screen& s) {
                                  plot_flood_fill(s, {300, 200}, fill, border);
                                }))
        << fill << "/" << border;
  }
}

}  // namespace
}  // namespace drawing_test
