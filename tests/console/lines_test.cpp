// Lines, boxes, filled boxes and pixels: what they set, clipping, the last
// point referenced and the default colour.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "console_checks.h"
#include "console_fixture.h"

namespace kravit_test {
namespace {

using PixelSet = std::set<std::pair<int, int>>;
using console::Point;

// Checks the drawing operations by reading the whole screen back as a set of coloured pixels and
// comparing it with a set built independently. Expected sets come from plain rectangles, from the
// geometric rules in is_digital_line, from a shifted copy of the same line, or from the
// step-by-step reference in walked. Tests also follow the last point, which carries over from one
// operation to the next and is where draw_line_to starts. A table of drawings lets the colour
// rules be checked on every operation alike.
struct Segment {
  int x1, y1, x2, y2;
  friend std::ostream& operator<<(std::ostream& os, const Segment& s) {
    return os << "(" << s.x1 << ", " << s.y1 << ")-(" << s.x2 << ", " << s.y2 << ")";
  }
};

class LinesTest : public ConsoleTest {
 protected:
  // Mode 9 is 640 by 350 pixels, which the expected sets rely on: the last pixel is (639, 349) and
  // the centre (320, 175). Tests that need more height switch to mode 12, with 480 rows.
  void SetUp() override { console_.set_screen_mode(9); }

  // A negative colour collects every pixel that is not 0, any other only exact matches. Comparing
  // both results with one expected set also proves that no pixel of another colour was left.
  PixelSet drawn(int colour = -1) const {
    PixelSet set;
    const auto& s = console_.screen();
    for (int y = 0; y < s.height(); ++y)
      for (int x = 0; x < s.width(); ++x)
        if (colour < 0 ? pixel(x, y) != 0 : pixel(x, y) == colour) set.insert({x, y});
    return set;
  }
  // Clears first, so the result holds this line alone and a test can call it repeatedly.
  PixelSet line(const Segment& s) {
    console_.clear_screen();
    console_.draw_line(s.x1, s.y1, s.x2, s.y2, 15);
    return drawn();
  }
};

// Both corners are included, and left and top must be the smaller values, or the set comes out
// empty.
PixelSet rectangle(int left, int top, int right, int bottom) {
  PixelSet set;
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x) set.insert({x, y});
  return set;
}

// The digital straight line between the ends: both ends, one pixel for each
// coordinate of the longer axis, each within half a pixel of the true line,
// neighbours touching.
testing::AssertionResult is_digital_line(const PixelSet& pixels, const Segment& s) {
  const long dx = s.x2 - s.x1, dy = s.y2 - s.y1;
  const bool x_major = std::labs(dx) >= std::labs(dy);
  const long length = std::max(std::labs(dx), std::labs(dy));
  if (!pixels.count({s.x1, s.y1}) || !pixels.count({s.x2, s.y2}))
    return testing::AssertionFailure() << "an end point is missing";
  // Maps each position on the longer axis to the one on the shorter. A failed emplace therefore
  // means two pixels share a position, and the ordered keys let the last loop compare neighbours.
  std::map<int, int> minor_at;
  for (const auto& [x, y] : pixels) {
    const int major = x_major ? x : y;
    if (!minor_at.emplace(major, x_major ? y : x).second)
      return testing::AssertionFailure() << "two pixels at " << major;
    // Distance from the true line, in units of 1 / (2 * length) of a pixel.
    const long off =
        x_major ? (y - s.y1) * dx - (x - s.x1) * dy : (x - s.x1) * dy - (y - s.y1) * dx;
    // A pixel exactly halfway passes, so either choice at a tie is accepted. For (0, 0)-(2, 1),
    // pixel (1, 0) gives off = -1, and 2 * 1 is not above the length 2; (1, 1) passes in the same
    // way.
    if (2 * std::labs(off) > length)
      return testing::AssertionFailure() << "(" << x << ", " << y << ") is off the line";
  }
  if (static_cast<long>(pixels.size()) != length + 1)
    return testing::AssertionFailure() << pixels.size() << " pixels, not " << length + 1;
  // The map cannot be empty here, since both ends were found above; for a line of one pixel the
  // loop does not run.
  for (auto it = minor_at.begin(); std::next(it) != minor_at.end(); ++it) {
    const auto next = std::next(it);
    if (next->first != it->first + 1 || std::abs(next->second - it->second) > 1)
      return testing::AssertionFailure() << "not connected after " << it->first;
  }
  return testing::AssertionSuccess();
}

TEST_F(LinesTest, DrawBoxSetsExactlyTheOutlineWhicheverCornersComeFirst) {
  PixelSet outline;
  for (int x = 230; x <= 350; ++x) outline.insert({{x, 152}, {x, 166}});
  for (int y = 152; y <= 166; ++y) outline.insert({{230, y}, {350, y}});
  const Segment corners[] = {
      {230, 152, 350, 166}, {350, 166, 230, 152}, {350, 152, 230, 166}, {230, 166, 350, 152}};
  for (const Segment& c : corners) {
    SCOPED_TRACE(c);
    // The four outlines cover the same pixels, so without clearing, an earlier one could hide a
    // box that was not drawn.
    console_.clear_screen();
    console_.draw_box(c.x1, c.y1, c.x2, c.y2, 15);
    EXPECT_EQ(drawn(15), outline);
    EXPECT_EQ(drawn(), outline);
    // The last point is the second corner as passed, not the lower right one: (350, 166)-(230,
    // 152) leaves (230, 152).
    EXPECT_EQ(console_.last_point(), (Point{c.x2, c.y2}));
  }
}

TEST_F(LinesTest, RedrawingTheBoxInColourOneLeavesNoTraceOnBlue) {
  console_.set_colours(10, 1);
  console_.clear_screen();
  console_.draw_box(230, 152, 350, 166, 15);
  console_.draw_box(230, 152, 350, 166, 1);
  EXPECT_TRUE(drawn(15).empty());
  const auto& palette = console_.screen().palette();
  // The background colour shows through palette entry 0. Pixels redrawn in colour 1 need not hold
  // 0, so they are compared by the palette entry they show, not by their number.
  for (const auto& [x, y] : drawn()) ASSERT_EQ(palette[pixel(x, y)], palette[0]) << x << ", " << y;
}

TEST_F(LinesTest, FillBoxColoursTheRectangleClippedToTheScreen) {
  struct Case {
    Segment corners;
    PixelSet filled;
  };
  const Case cases[] = {
      {{560, 80, 640, 0}, rectangle(560, 0, 639, 80)},  // one column past the edge
      {{640, 0, 560, 80}, rectangle(560, 0, 639, 80)},
      {{0, 0, 0, 0}, rectangle(0, 0, 0, 0)},
      {{-10, -20, 5, 3}, rectangle(0, 0, 5, 3)},
      {{630, 340, 700, 400}, rectangle(630, 340, 639, 349)},
      {{700, 10, 800, 20}, {}},
      {{10, -50, 20, -1}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.corners);
    console_.clear_screen();
    console_.fill_box(c.corners.x1, c.corners.y1, c.corners.x2, c.corners.y2, 4);
    EXPECT_EQ(drawn(4), c.filled);
    EXPECT_EQ(drawn(), c.filled);
    // Clipping affects only the pixels; the last point keeps the corner as given, even at x = 640
    // or wholly off the screen.
    EXPECT_EQ(console_.last_point(), (Point{c.corners.x2, c.corners.y2}));
  }
}

TEST_F(LinesTest, LineWithEqualEndsIsOnePixel) {
  EXPECT_EQ(line({100, 100, 100, 100}), (PixelSet{{100, 100}}));
  EXPECT_EQ(line({639, 349, 639, 349}), (PixelSet{{639, 349}}));
  EXPECT_EQ(line({-1, 5, -1, 5}), PixelSet{});
}

TEST_F(LinesTest, LinesAreDigitalStraightLinesTheSameInBothDirections) {
  // The first eight offsets cover all eight octants; the rest add level, upright and diagonal
  // lines and short ones. Some of those have ties, such as (2, 1), whose middle pixel lies half
  // way between two rows.
  const int offsets[][2] = {
      {201, 37},   {37, 151}, {-201, 37}, {-37, 151}, {201, -37},  {37, -151}, {-201, -37},
      {-37, -151}, {150, 0},  {0, -150},  {100, 100}, {-100, 100}, {2, 1},     {1, 2},
      {4, 2},      {-6, 3},   {10, 4},    {1, 0},     {0, 1},
  };
  for (const auto& [a, b] : offsets) {
    const Segment s{320, 175, 320 + a, 175 + b};
    SCOPED_TRACE(s);
    const PixelSet forward = line(s);
    EXPECT_TRUE(is_digital_line(forward, s));
    // With an odd length no pixel is a tie, so the line is the same set
    // whichever end it starts from.
    if (std::max(std::abs(a), std::abs(b)) % 2 == 1) {
      EXPECT_EQ(line({s.x2, s.y2, s.x1, s.y1}), forward);
    }
  }
}

TEST_F(LinesTest, LineLeavingTheScreenSetsExactlyItsPixelsOnTheScreen) {
  console_.set_screen_mode(12);
  struct Case {
    Segment s;
    int shift_x, shift_y;  // moves the whole line onto the screen
  };
  const Case cases[] = {
      {{-40, 20, 100, 91}, 50, 0},      {{600, 300, 700, 381}, -100, -40},
      {{300, -30, 321, 40}, 0, 40},     {{-100, -60, 200, 200}, 110, 70},
      {{660, 470, 100, 500}, -30, -40}, {{-20, -20, 20, 20}, 30, 30},
      {{-50, -50, -10, -5}, 100, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.s);
    // The line is first drawn where it fits entirely, then its pixels are moved back and cut at
    // the edges. For the first case, shifted by 50, columns 10 to 49 map to x = -40 to -1 and are
    // dropped, and column 50 becomes x = 0. Clipping must not change which pixels the visible part
    // uses.
    const PixelSet whole =
        line({c.s.x1 + c.shift_x, c.s.y1 + c.shift_y, c.s.x2 + c.shift_x, c.s.y2 + c.shift_y});
    PixelSet on_screen;
    for (const auto& [x, y] : whole) {
      const int ux = x - c.shift_x, uy = y - c.shift_y;
      if (ux >= 0 && ux < 640 && uy >= 0 && uy < 480) on_screen.insert({ux, uy});
    }
    EXPECT_EQ(line(c.s), on_screen);
    EXPECT_EQ(console_.last_point(), (Point{c.s.x2, c.s.y2}));
  }
  // Far longer than the screen: the step from row 5 to row 6 lies just left of x = 0.
  PixelSet row_six;
  for (int x = 0; x < 640; ++x) row_six.insert({x, 6});
  // The line spans 20001 columns, so it crosses half way at x = -0.5: x = -1 still belongs to row
  // 5 and x = 0 already to row 6.
  EXPECT_EQ(line({-10001, 5, 10000, 6}), row_six);
}

TEST_F(LinesTest, LastPointFollowsEveryDrawingOperation) {
  EXPECT_EQ(console_.last_point(), (Point{320, 175}));
  console_.draw_line_to(330, 175, 15);
  EXPECT_EQ(drawn(15), rectangle(320, 175, 330, 175));
  console_.draw_line_to(330, 180, 14);
  // The starting pixel is drawn again, so the corner (330, 175) changes from colour 15 to 14.
  EXPECT_EQ(drawn(14), rectangle(330, 175, 330, 180));
  EXPECT_EQ(console_.last_point(), (Point{330, 180}));

  console_.draw_line(0, 0, 10, 0, 13);
  console_.draw_line_to(10, 5, 12);
  EXPECT_EQ(drawn(12), rectangle(10, 0, 10, 5));

  console_.draw_box(50, 60, 40, 55, 11);
  EXPECT_EQ(console_.last_point(), (Point{40, 55}));
  console_.fill_box(100, 100, 640, 120, 10);
  console_.draw_line_to(600, 120, 9);  // from just off the screen
  // The line starts at the unclipped corner (640, 120), so its first visible pixel is at x = 639.
  EXPECT_EQ(drawn(9), rectangle(600, 120, 639, 120));
  console_.set_pixel(-5, 700, 8);
  EXPECT_EQ(console_.last_point(), (Point{-5, 700}));
  EXPECT_TRUE(drawn(8).empty());
  console_.set_pixel(3, 4, 8);
  EXPECT_EQ(drawn(8), rectangle(3, 4, 3, 4));
  EXPECT_EQ(console_.last_point(), (Point{3, 4}));

  console_.clear_screen();
  EXPECT_EQ(console_.last_point(), (Point{320, 175}));
  // Moves the last point away from the centre, so that the reset by the mode change can be seen.
  console_.draw_line(1, 1, 2, 2);
  console_.set_screen_mode(12);
  EXPECT_EQ(console_.last_point(), (Point{320, 240}));
  console_.draw_line(1, 1, 2, 2);
  console_.clear_screen();
  EXPECT_EQ(console_.last_point(), (Point{320, 240}));
}

// One drawing operation with its coordinates fixed and only the colour open; nullopt stands for an
// omitted colour.
struct Drawing {
  const char* name;
  std::function<void(console::Console&, std::optional<int>)> draw;
  Point probe;  // a pixel the drawing sets
};

// Probes suit the shape: an end point for lines, the right edge for the box, the inside for the
// filled box. draw_line_to is probed at its end because its start depends on the last point.
const Drawing kDrawings[] = {
    {"draw_line",
     [](console::Console& c, std::optional<int> k) { c.draw_line(5, 5, 20, 9, k); },
     {5, 5}},
    {"draw_line_to",
     [](console::Console& c, std::optional<int> k) { c.draw_line_to(300, 170, k); },
     {300, 170}},
    {"draw_box",
     [](console::Console& c, std::optional<int> k) { c.draw_box(5, 5, 20, 9, k); },
     {20, 7}},
    {"fill_box",
     [](console::Console& c, std::optional<int> k) { c.fill_box(5, 5, 20, 9, k); },
     {12, 7}},
    {"set_pixel", [](console::Console& c, std::optional<int> k) { c.set_pixel(7, 8, k); }, {7, 8}},
};

TEST_F(LinesTest, OmittedColourIsTheForeground) {
  for (const Drawing& d : kDrawings) {
    SCOPED_TRACE(d.name);
    // The previous round ended in mode 12, so the mode is set again for each drawing.
    console_.set_screen_mode(9);
    console_.set_colours(10, 1);
    console_.clear_screen();
    d.draw(console_, std::nullopt);
    EXPECT_EQ(pixel(d.probe.x, d.probe.y), 10);

    console_.set_screen_mode(12);  // the foreground is 15 again
    d.draw(console_, std::nullopt);
    EXPECT_EQ(pixel(d.probe.x, d.probe.y), 15);
  }
}

TEST_F(LinesTest, ColourOutsideZeroToFifteenIsAnIllegalFunctionCall) {
  // -1 must fail like the others: only nullopt means the foreground colour.
  for (const Drawing& d : kDrawings)
    for (const int colour : {-1, 16, 255}) {
      SCOPED_TRACE(testing::Message() << d.name << " " << colour);
      EXPECT_TRUE(fails_with_error_5([&] { d.draw(console_, colour); }));
    }
}

// The plain walk with its error term, step by step over every point, on
// or off the screen: what a line must set.
PixelSet walked(const Segment& s, int width, int height) {
  PixelSet set;
  // Widened before subtracting, so distant ends do not overflow. dy is kept negative, which lets a
  // single error term serve both axes.
  const long long dx = std::llabs(static_cast<long long>(s.x2) - s.x1);
  const long long dy = -std::llabs(static_cast<long long>(s.y2) - s.y1);
  const int sx = s.x1 < s.x2 ? 1 : -1, sy = s.y1 < s.y2 ? 1 : -1;
  long long error = dx + dy;
  for (long long x = s.x1, y = s.y1;;) {
    if (x >= 0 && y >= 0 && x < width && y < height) set.insert({int(x), int(y)});
    if (x == s.x2 && y == s.y2) break;
    // Both tests use this one value, so a step may move along x and y together. For (0, 0)-(2, 1)
    // the error starts at 1: twice = 2 moves both to (1, 1), then twice = 4 moves only x to (2,
    // 1).
    const long long twice = 2 * error;
    if (twice >= dy) error += dy, x += sx;
    if (twice <= dx) error += dx, y += sy;
  }
  return set;
}

// Random lines, many of them far outside and crossing the screen only in
// part: exactly the pixels the plain walk sets on it.
TEST_F(LinesTest, OnlyTheStepsOnTheScreenAreTakenAndTheyAreTheWalksOwn) {
  // A fixed seed gives the same 300 lines on every run, so a failure can be repeated.
  std::uint32_t state = 12345;
  const auto next = [&](int low, int high) {
    // Unsigned arithmetic wraps by definition. The low 8 bits are dropped because they are the
    // least random in such a generator; the result lies in low to high, both included.
    state = state * 1664525u + 1013904223u;
    return low + static_cast<int>((state >> 8) % static_cast<std::uint32_t>(high - low + 1));
  };
  for (int i = 0; i < 300; ++i) {
    const int reach = i % 3 == 0 ? 700 : i % 3 == 1 ? 5000 : 40000;
    // Values in braces are evaluated left to right, so the four calls give x1, y1, x2 and y2 in a
    // fixed order.
    const Segment s{next(-reach, reach), next(-reach, reach), next(-reach, reach),
                    next(-reach, reach)};
    SCOPED_TRACE(testing::Message() << s);
    ASSERT_EQ(line(s), walked(s, 640, 350));
  }
}

// Ends at the far edges of the numbers: drawn at once, as their part on
// the screen.
TEST_F(LinesTest, EndsFarOutsideDrawTheirPartOnTheScreen) {
  constexpr int kMin = std::numeric_limits<int>::min(), kMax = std::numeric_limits<int>::max();
  // Expected sets are written out here, since walked visits every point and these lines have a
  // billion or more.
  EXPECT_EQ(line({-(1 << 29), 175, 1 << 29, 175}), rectangle(0, 175, 639, 175));
  EXPECT_EQ(line({kMin, 175, kMax, 175}), rectangle(0, 175, 639, 175));
  EXPECT_EQ(line({kMax, 175, kMin, 175}), rectangle(0, 175, 639, 175));
  EXPECT_EQ(line({320, kMin, 320, kMax}), rectangle(320, 0, 320, 349));
  // A diagonal through the corner: slope 1, so the pixels of x = y.
  PixelSet diagonal;
  // Stops at 349, the last row, although the screen is wider.
  for (int k = 0; k < 350; ++k) diagonal.insert({k, k});
  EXPECT_EQ(line({-(1 << 30), -(1 << 30), 1 << 30, 1 << 30}), diagonal);

  console_.clear_screen();
  // Both upright sides lie far off the screen, so only rows 10 and 100 remain, each across the
  // full width.
  console_.draw_box(kMin / 2, 10, kMax / 2, 100, 4);
  PixelSet box = rectangle(0, 10, 639, 10);
  const PixelSet bottom = rectangle(0, 100, 639, 100);
  box.insert(bottom.begin(), bottom.end());
  EXPECT_EQ(drawn(4), box);
}

}  // namespace
}  // namespace kravit_test
