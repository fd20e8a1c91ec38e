// Drawing strings: the moves, the pen's colour and start, blanks and case,
// and the strings that are illegal.
#include "console/drawing_string.h"

#include <ostream>
#include <string>

#include "console/flood_fill.h"
#include "console/lines.h"
#include "drawing_fixture.h"

namespace drawing_test {
namespace {

using console::plot_line;
using console::run_drawing_string;

TEST(DrawingStringTest, RightEarOfTheCat) {
  Screen screen = screen_in_mode(12);
  screen.plot(320, 120, 8);
  screen.last_point = {320, 120};
  Screen expected = screen;
  plot_line(expected, {320, 120}, {380, 60}, 8);
  plot_line(expected, {380, 60}, {380, 141}, 8);

  run_drawing_string(screen, "c8 e60 d81");
  EXPECT_EQ(copy_of(screen), copy_of(expected));
  EXPECT_EQ(screen.last_point, (Point{380, 141}));
}

struct MoveCase {
  const char* commands;
  int dx, dy;
};
void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.commands; }

class Moves : public testing::TestWithParam<MoveCase> {};

TEST_P(Moves, OneLineFromThePen) {
  const MoveCase& c = GetParam();
  const Point start{100, 100}, end{100 + c.dx, 100 + c.dy};
  Screen screen = screen_in_mode(9);
  screen.last_point = start;
  Screen expected = screen;
  plot_line(expected, start, end, 6);

  run_drawing_string(screen, c.commands);
  EXPECT_EQ(copy_of(screen), copy_of(expected));
  EXPECT_EQ(screen.last_point, end);
}

INSTANTIATE_TEST_SUITE_P(
    EachCommand, Moves,
    testing::Values(MoveCase{"C6U7", 0, -7}, MoveCase{"C6D7", 0, 7}, MoveCase{"C6L7", -7, 0},
                    MoveCase{"C6R7", 7, 0}, MoveCase{"C6E7", 7, -7}, MoveCase{"C6F7", 7, 7},
                    MoveCase{"C6G7", -7, 7}, MoveCase{"C6H7", -7, -7}, MoveCase{"c6u7", 0, -7},
                    MoveCase{"c6h7", -7, -7}, MoveCase{"c6r0", 0, 0}, MoveCase{"c6r123", 123, 0},
                    MoveCase{"   c6   r7  ", 7, 0}, MoveCase{"c6r0007", 7, 0}));

TEST(DrawingStringTest, PenColourBelongsToTheString) {
  Screen screen = screen_in_mode(12);
  screen.foreground = 3;
  screen.last_point = {10, 10};
  run_drawing_string(screen, "r4 c12 d4 C2 l4");
  EXPECT_EQ(screen.pixel(12, 10), 3);  // before any C: the foreground colour
  EXPECT_EQ(screen.pixel(14, 12), 12);
  EXPECT_EQ(screen.pixel(12, 14), 2);
  EXPECT_EQ(screen.foreground, 3);

  run_drawing_string(screen, "r4");  // a new string starts again from the foreground
  EXPECT_EQ(screen.pixel(12, 14), 3);
}

TEST(DrawingStringTest, EmptyOrBlankStringLeavesAllAsItWas) {
  for (const char* commands : {"", "    "}) {
    Screen screen = screen_in_mode(12);
    screen.last_point = {7, 8};
    run_drawing_string(screen, commands);
    EXPECT_EQ(count_of_colour(screen, 15), 0u);
    EXPECT_EQ(screen.last_point, (Point{7, 8}));
  }
}

// The pen may wander off the screen; what lies on it is drawn.
TEST(DrawingStringTest, MovesOffTheScreenAreClipped) {
  Screen screen = screen_in_mode(12);
  screen.last_point = {100, 100};
  run_drawing_string(screen, "c5 l500 u10 r600");
  EXPECT_EQ(screen.last_point, (Point{200, 90}));
  EXPECT_EQ(screen.pixel(0, 100), 5);
  EXPECT_EQ(screen.pixel(0, 90), 5);
  EXPECT_EQ(screen.pixel(200, 90), 5);
}

// The cat's body: the outline comes back to its start and closes, so its
// fill stays inside.
TEST(DrawingStringTest, BodyOutlineIsClosed) {
  Screen screen = screen_in_mode(12);
  screen.plot(320, 180, 8);
  screen.last_point = {320, 180};
  run_drawing_string(screen,
                     "c8 G60 D120 G20 R40 G20 R40 U80 E20 F20 D80 R40 H20 R40 H20 U120 H60");
  EXPECT_EQ(screen.last_point, (Point{320, 180}));
  console::plot_flood_fill(screen, {320, 280}, 7, 8);
  EXPECT_EQ(screen.pixel(320, 280), 7);
  EXPECT_TRUE(pixels_are(
      screen, [](int x, int y) { return x < 240 || x > 400 || y < 180 || y > 400 ? 0 : -1; }));
}

TEST(DrawingStringTest, IllegalStringsDrawNothing) {
  for (const char* commands : {
           "x5",                     // no such command
           "m10,10",                 // nor this one
           "r",                      // a move without its number
           "c",                      // a colour without its number
           "c8 e",                   // a number missing at the end
           "r 5",                    // the number must follow its command
           "r-5",                    // no signs
           "r5;",                    // no separators
           "r5\t",                   // only blanks may trail
           "c16 r5",                 // past the last colour
           "r32768",                 // past the largest move
           "r99999999999999999999",  // far past it
           "r5 r5 q",                // a bad command late: the earlier moves are not drawn
       }) {
    Screen screen = screen_in_mode(12);
    screen.last_point = {100, 100};
    EXPECT_TRUE(fails_untouched(screen, [&](Screen& s) { run_drawing_string(s, commands); }))
        << '"' << commands << '"';
  }
}

TEST(DrawingStringTest, PenDrivenPastTheCoordinatesIsIllegal) {
  Screen screen = screen_in_mode(12);
  std::string far;
  for (int i = 0; i < 70000; ++i) far += "r32767";
  EXPECT_TRUE(fails_untouched(screen, [&](Screen& s) { run_drawing_string(s, far); }));
}

}  // namespace
}  // namespace drawing_test
