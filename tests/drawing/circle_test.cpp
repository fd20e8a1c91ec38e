// Ellipses and arcs: radii and aspect, the shape of the outline, which part
// an arc keeps, clipping and the illegal calls.
#include "console/circle.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <ostream>

#include "console/flood_fill.h"
#include "drawing_fixture.h"

namespace drawing_test {
namespace {

using console::plot_circle;
using console::plot_flood_fill;
constexpr double kPi = std::numbers::pi;

struct Extent {
  int left, right, up, down;  // reach of the pixels from the centre
  friend bool operator==(const Extent&, const Extent&) = default;
  friend std::ostream& operator<<(std::ostream& os, const Extent& e) {
    return os << "left " << e.left << " right " << e.right << " up " << e.up << " down " << e.down;
  }
};

Extent extent(const PixelSet& pixels, Point c) {
  Extent e{0, 0, 0, 0};
  for (const auto& [x, y] : pixels) {
    e.left = std::max(e.left, c.x - x);
    e.right = std::max(e.right, x - c.x);
    e.up = std::max(e.up, c.y - y);
    e.down = std::max(e.down, y - c.y);
  }
  return e;
}

// The ideal ellipse passes within a pixel of (dx, dy): it separates some of
// the points of a 3 × 3 grid over the square of half-side 1 around it.
bool near_ellipse(int dx, int dy, int a, int b) {
  if (a == 0 || b == 0) return (a == 0 && dx == 0) || (b == 0 && dy == 0);
  bool inside = false, outside = false;
  for (const double ox : {-1.0, 0.0, 1.0})
    for (const double oy : {-1.0, 0.0, 1.0}) {
      const double u = (dx + ox) / a, v = (dy + oy) / b;
      (u * u + v * v <= 1 ? inside : outside) = true;
    }
  return inside && outside;
}

// How many pixels of the set its first pixel reaches through steps to any
// of the eight neighbours.
std::size_t eight_connected_part(const PixelSet& pixels) {
  if (pixels.empty()) return 0;
  PixelSet reached{*pixels.begin()};
  std::vector<std::pair<int, int>> to_visit{*pixels.begin()};
  while (!to_visit.empty()) {
    const auto [x, y] = to_visit.back();
    to_visit.pop_back();
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (pixels.count({x + dx, y + dy}) && reached.insert({x + dx, y + dy}).second)
          to_visit.push_back({x + dx, y + dy});
  }
  return reached.size();
}

PixelSet circle(int mode, Point c, double radius, std::optional<double> aspect,
                std::optional<double> start = {}, std::optional<double> end = {}) {
  Screen screen = screen_in_mode(mode);
  plot_circle(screen, c, radius, 4, start, end, aspect);
  return pixels_of_colour(screen, 4);
}

struct RadiusCase {
  const char* name;
  int mode;
  double radius;
  std::optional<double> aspect;
  int horizontal, vertical;
};
void PrintTo(const RadiusCase& c, std::ostream* os) { *os << c.name; }

class Radii : public testing::TestWithParam<RadiusCase> {};

TEST_P(Radii, ReachOfTheOutline) {
  const RadiusCase& c = GetParam();
  const Point centre{320, 240};
  const int h = c.horizontal, v = c.vertical;
  EXPECT_EQ(extent(circle(c.mode, centre, c.radius, c.aspect), centre), (Extent{h, h, v, v}));
}

INSTANTIATE_TEST_SUITE_P(Examples, Radii,
                         testing::Values(RadiusCase{"TrueCircleInMode12", 12, 60, {}, 60, 60},
                                         RadiusCase{"HalfAspect", 12, 10, 0.5, 10, 5},
                                         RadiusCase{"Mode9DefaultAspect", 9, 40, {}, 40, 29},
                                         RadiusCase{"AspectAboveOneNarrows", 12, 10, 2.0, 5, 10},
                                         RadiusCase{"RadiusRounded", 12, 59.6, 1.0, 60, 60},
                                         // 0.502 applied as 129/256 gives 100.8, not 100.4.
                                         RadiusCase{"AspectInSteps", 12, 200, 0.502, 200, 101},
                                         RadiusCase{"FlatToALine", 12, 30, 0.001, 30, 0},
                                         RadiusCase{"ZeroRadius", 12, 0, {}, 0, 0}),
                         [](const auto& info) { return info.param.name; });

TEST(CircleTest, ZeroRadiusIsTheCentrePixel) {
  EXPECT_EQ(circle(12, {100, 50}, 0.2, {}), (PixelSet{{100, 50}}));
}

// Symmetric about both axes, near the true ellipse, one 8-connected ring,
// and closed: a fill from the centre bounded by the outline's colour stays
// within it.
TEST(CircleTest, OutlinesAreSymmetricCloseAndClosed) {
  const Point c{320, 240};
  for (const double aspect : {0.05, 0.3, 0.5, 0.729, 1.0, 1.4, 3.0, 12.0}) {
    for (int radius = 1; radius <= 230; radius += radius < 30 ? 1 : 11) {
      SCOPED_TRACE(testing::Message() << "radius " << radius << " aspect " << aspect);
      Screen screen = screen_in_mode(12);
      plot_circle(screen, c, radius, 4, {}, {}, aspect);
      const PixelSet ring = pixels_of_colour(screen, 4);
      const Extent e = extent(ring, c);
      int off_curve = 0, asymmetric = 0;
      for (const auto& [x, y] : ring) {
        if (!ring.count({2 * c.x - x, y}) || !ring.count({x, 2 * c.y - y})) ++asymmetric;
        if (!near_ellipse(x - c.x, y - c.y, e.right, e.down)) ++off_curve;
      }
      EXPECT_EQ(asymmetric, 0);
      EXPECT_EQ(off_curve, 0);
      EXPECT_EQ(eight_connected_part(ring), ring.size());

      // The ring lies wholly on the screen, so a fill that got out of it
      // would reach the corner.
      plot_flood_fill(screen, c, 9, 4);
      EXPECT_EQ(screen.pixel(0, 0), 0) << "the fill leaked";
    }
  }
}

// Rings of the next radius never share a pixel, so drawing one over the
// other in another colour cannot open a gap: the growing disc and the
// shrinking eye rims rely on that.
TEST(CircleTest, NeighbouringRadiiShareNoPixel) {
  for (int radius = 1; radius < 150; ++radius) {
    PixelSet inner = circle(12, {320, 240}, radius, {});
    PixelSet outer = circle(12, {320, 240}, radius + 1, {});
    std::vector<std::pair<int, int>> shared;
    std::set_intersection(inner.begin(), inner.end(), outer.begin(), outer.end(),
                          std::back_inserter(shared));
    EXPECT_TRUE(shared.empty()) << "radius " << radius;
  }
}

TEST(CircleTest, DiscGrownRingByRingFillsWithoutLeaking) {
  Screen screen = screen_in_mode(12);
  plot_flood_fill(screen, {5, 5}, 1, 1);
  for (int r = 3; r <= 40; ++r) {
    plot_circle(screen, {500, 100}, r, 14, {}, {}, {});
    plot_circle(screen, {500, 100}, r - 1, 1, {}, {}, {});
  }
  plot_flood_fill(screen, {500, 100}, 14, 14);
  EXPECT_TRUE(pixels_are(screen, [](int x, int y) {
    const double d = std::hypot(x - 500, y - 100);
    return d < 39 ? 14 : d > 41 ? 1 : -1;
  }));
}

struct ArcCase {
  const char* name;
  std::optional<double> start, end;
  bool (*keeps)(int dx, int dy);  // dy grows downwards
  std::vector<std::pair<int, int>> must_hold;
};
void PrintTo(const ArcCase& c, std::ostream* os) { *os << c.name; }

class Arcs : public testing::TestWithParam<ArcCase> {};

// Smile-sized: radius 10, aspect 0.5, so the ends of the halves are exact
// pixels on the axes.
TEST_P(Arcs, KeepOnlyTheirPartOfTheEllipse) {
  const ArcCase& c = GetParam();
  const Point centre{320, 180};
  const PixelSet whole = circle(12, centre, 10, 0.5);
  const PixelSet arc = circle(12, centre, 10, 0.5, c.start, c.end);
  PixelSet expected;
  for (const auto& [x, y] : whole)
    if (c.keeps(x - centre.x, y - centre.y)) expected.insert({x, y});
  EXPECT_EQ(arc, expected);
  for (const auto& [dx, dy] : c.must_hold)
    EXPECT_TRUE(arc.count({centre.x + dx, centre.y + dy})) << dx << ", " << dy;
}

INSTANTIATE_TEST_SUITE_P(
    Halves, Arcs,
    testing::Values(
        // The program's own π, a little above the true one, still reaches the left end.
        ArcCase{"LowerHalfThroughZero",
                3.1415927,
                0.0,
                [](int, int dy) { return dy >= 0; },
                {{-10, 0}, {10, 0}, {0, 5}}},
        ArcCase{"RightHalfThroughZero",
                3 * kPi / 2,
                kPi / 2,
                [](int dx, int) { return dx >= 0; },
                {{0, -5}, {0, 5}, {10, 0}}},
        ArcCase{"UpperLeftQuarter",
                kPi / 2,
                kPi,
                [](int dx, int dy) { return dx <= 0 && dy <= 0; },
                {{0, -5}, {-10, 0}}},
        ArcCase{"StartOnlyRunsToTwoPi",
                kPi,
                {},
                [](int, int dy) { return dy >= 0; },
                {{-10, 0}, {10, 0}}},
        ArcCase{"EndOnlyRunsFromZero",
                {},
                kPi / 2,
                [](int dx, int dy) { return dx >= 0 && dy <= 0; },
                {{10, 0}, {0, -5}}},
        // 2π as a program writes it in single precision, a little above 2π.
        ArcCase{"ZeroToTwoPiIsWhole", 0.0, 6.2831855, [](int, int) { return true; }, {}}),
    [](const auto& info) { return info.param.name; });

TEST(CircleTest, SmileDrawsNothingAboveItsRow) {
  const PixelSet smile = circle(12, {320, 180}, 10, 0.5, 3.1415927, 0.0);
  ASSERT_FALSE(smile.empty());
  EXPECT_GE(std::min_element(smile.begin(), smile.end(),
                             [](auto& p, auto& q) { return p.second < q.second; })
                ->second,
            180);
}

TEST(CircleTest, ClipsAtTheEdgesAndSetsTheLastPoint) {
  Screen screen = screen_in_mode(9);
  plot_circle(screen, {0, 0}, 50, 4, {}, {}, 1.0);
  EXPECT_EQ(screen.pixel(50, 0), 4);
  EXPECT_EQ(screen.pixel(0, 50), 4);
  EXPECT_EQ(screen.last_point, (Point{0, 0}));

  const auto before = copy_of(screen);
  const int far = std::numeric_limits<int>::max();
  plot_circle(screen, {far, -far}, 32767, 4, {}, {}, {});
  EXPECT_EQ(copy_of(screen), before);
  EXPECT_EQ(screen.last_point, (Point{far, -far}));
}

TEST(CircleTest, IllegalCallsDrawNothing) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    double radius;
    int colour;
    std::optional<double> start, end, aspect;
  };
  const Case cases[] = {
      {"negative radius", -1, 4, {}, {}, {}},
      {"slightly negative radius", -0.2, 4, {}, {}, {}},
      {"radius past the coordinates", 32768, 4, {}, {}, {}},
      {"radius not a number", nan, 4, {}, {}, {}},
      {"zero aspect", 10, 4, {}, {}, 0.0},
      {"negative aspect", 10, 4, {}, {}, -0.5},
      {"aspect not a number", 10, 4, {}, {}, nan},
      {"negative start", 10, 4, -0.5, 1.0, {}},
      {"end past 2 pi", 10, 4, 0.0, 6.3, {}},
      {"start not a number", 10, 4, nan, {}, {}},
      {"colour 16", 10, 16, {}, {}, {}},
      {"colour -1", 10, -1, {}, {}, {}},
  };
  for (const Case& c : cases) {
    Screen screen = screen_in_mode(12);
    EXPECT_TRUE(fails_untouched(screen, [&](Screen& s) {
      plot_circle(s, {320, 240}, c.radius, c.colour, c.start, c.end, c.aspect);
    })) << c.name;
  }
}

}  // namespace
}  // namespace drawing_test
