// The flood fill: the wipe, bounded areas, four-way spreading, the barrier
// rule, seeds that paint nothing, and agreement with plain pixel-by-pixel
// fills: a four-way one where the barrier rule cannot apply, and one that
// follows every rule on random pictures.
#include "console/flood_fill.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <iterator>
#include <ostream>
#include <random>
#include <vector>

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

// The fill's rules, pixel by pixel on the picture as it was: a run is a
// row's stretch of non-border pixels; the seed run is reached, and so is
// every run sharing a column with a spreading run in the row above or below
// it. Every reached run spreads, except one already all in the fill colour
// that is not the seed run. Every reached run ends up in the fill colour.
std::vector<std::uint8_t> rule_fill(const Screen& screen, Point seed, int fill, int border) {
  std::vector<std::uint8_t> pixels = copy_of(screen);
  const int w = screen.width(), h = screen.height();
  if (!screen.on_screen(seed.x, seed.y) || screen.pixel(seed.x, seed.y) == border) return pixels;
  struct Span {
    int y, left, right;
  };
  std::vector<std::uint8_t> reached(pixels.size());
  std::vector<Span> spreading;
  const auto reach = [&](int x, int y, bool spreads_anyway) {
    int left = x, right = x;
    while (left > 0 && screen.pixel(left - 1, y) != border) --left;
    while (right + 1 < w && screen.pixel(right + 1, y) != border) ++right;
    bool changes = false;
    for (int i = left; i <= right; ++i) {
      reached[static_cast<std::size_t>(y) * w + i] = true;
      changes |= screen.pixel(i, y) != fill;
    }
    if (changes || spreads_anyway) spreading.push_back({y, left, right});
  };
  reach(seed.x, seed.y, true);
  while (!spreading.empty()) {
    const Span span = spreading.back();
    spreading.pop_back();
    for (const int y : {span.y - 1, span.y + 1})
      for (int x = span.left; y >= 0 && y < h && x <= span.right; ++x)
        if (screen.pixel(x, y) != border && !reached[static_cast<std::size_t>(y) * w + x])
          reach(x, y, false);
  }
  for (std::size_t i = 0; i < pixels.size(); ++i)
    if (reached[i]) pixels[i] = static_cast<std::uint8_t>(fill);
  return pixels;
}

// Pictures where every rule matters: border lines, boxes and speckle; rooms
// with gaps in their walls and lines in the fill colour across them, which
// stop the fill unless it starts on them; the fill colour scattered about,
// in lines with and without border pixels at their ends.
Screen random_picture(std::mt19937& random, int mode, int fill, int border) {
  Screen screen = screen_in_mode(mode);
  const int w = screen.width(), h = screen.height();
  const auto pick = [&](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  const auto anywhere = [&] { return Point{pick(0, w - 1), pick(0, h - 1)}; };
  std::vector<int> others;
  for (int colour = 0; colour < 16; ++colour)
    if (colour != fill && colour != border) others.push_back(colour);
  const auto other = [&] { return others[pick(0, static_cast<int>(others.size()) - 1)]; };

  plot_filled_box(screen, {0, 0}, {w - 1, h - 1}, other());
  const int shapes = pick(0, 3) == 0 ? 0 : pick(1, 16);
  for (int k = 0; k < shapes; ++k) {
    const Point a = anywhere();
    switch (pick(0, 6)) {
      case 0:
        plot_line(screen, a, anywhere(), border);
        break;
      case 1:
        plot_box(screen, a, anywhere(), border);
        break;
      case 2:  // a room
      {
        const Point b{std::min(w - 1, a.x + pick(4, 200)), std::min(h - 1, a.y + pick(4, 150))};
        plot_box(screen, a, b, border);
        for (int y = a.y + 2; y < b.y; y += pick(2, 12))
          plot_line(screen, {a.x + 1, y}, {b.x - 1 - (pick(0, 3) == 0), y}, fill);
        for (int gaps = pick(0, 3); gaps > 0; --gaps)
          screen.plot(pick(a.x, b.x), pick(0, 1) ? a.y : b.y, pick(0, 1) ? fill : other());
        break;
      }
      case 3:  // a line in the fill colour, capped by the border or not
      {
        const int right = std::min(w - 1, a.x + pick(1, 300));
        plot_line(screen, a, {right, a.y}, fill);
        if (pick(0, 1)) {
          screen.plot(a.x - 1, a.y, border);
          screen.plot(right + 1, a.y, border);
        }
        break;
      }
      case 4:
        plot_filled_box(screen, a, {a.x + pick(0, 60), a.y + pick(0, 40)}, fill);
        break;
      default:  // speckle of border and fill pixels over a patch
      {
        const Point size{pick(1, 200), pick(1, 150)};
        const int dots = size.x * size.y * pick(5, 50) / 100;
        for (int d = 0; d < dots; ++d)
          screen.plot(a.x + pick(0, size.x), a.y + pick(0, size.y), pick(0, 3) ? border : fill);
      }
    }
  }
  return screen;
}

// The pixel where the two pictures first differ, and how many differ.
testing::AssertionResult same_pixels(const Screen& screen, const std::vector<std::uint8_t>& want) {
  const auto got = screen.pixels();
  std::size_t differ = 0, first = 0;
  for (std::size_t i = got.size(); i-- > 0;)
    if (got[i] != want[i]) ++differ, first = i;
  if (differ == 0) return testing::AssertionSuccess();
  return testing::AssertionFailure()
         << differ << " pixels differ, first (" << first % screen.width() << ", "
         << first / screen.width() << "): " << int{got[first]} << ", not " << int{want[first]};
}

TEST(FloodFillTest, FollowsItsRulesOnRandomPictures) {
  struct Colours {
    int fill, border;
  };
  const Colours pairs[] = {{8, 7}, {1, 1}, {14, 14}, {5, 3}, {0, 15}, {15, 0}, {9, 7}, {4, 4}};
  std::mt19937 random(20240917);
  const auto pick = [&](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  for (int picture = 0; picture < 320; ++picture) {
    const int mode = picture % 2 ? 12 : 9;
    const Colours c = pairs[picture / 2 % std::size(pairs)];
    Screen screen = random_picture(random, mode, c.fill, c.border);
    Point seed{pick(0, screen.width() - 1), pick(0, screen.height() - 1)};
    // Some seeds on the border; a few off the screen.
    for (int tries = 0; picture % 7 == 3 && tries < 200; ++tries) {
      if (screen.pixel(seed.x, seed.y) == c.border) break;
      seed = {pick(0, screen.width() - 1), pick(0, screen.height() - 1)};
    }
    if (picture % 29 == 0) seed = {pick(0, 1) ? -1 : screen.width(), seed.y};
    const auto expected = rule_fill(screen, seed, c.fill, c.border);
    plot_flood_fill(screen, seed, c.fill, c.border);
    EXPECT_TRUE(same_pixels(screen, expected))
        << "picture " << picture << ", mode " << mode << ", fill " << c.fill << ", border "
        << c.border << ", seed (" << seed.x << ", " << seed.y << ")";
    EXPECT_EQ(screen.last_point, seed);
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
