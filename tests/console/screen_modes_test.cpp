// Screen modes, clearing, colours, the cursor's bounds and the error report.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "console/program.h"
#include "console_checks.h"
#include "console_fixture.h"

namespace kravit_test {
namespace {

using Palette = std::array<std::uint8_t, 16>;
// Black, blue, green, cyan, red, magenta, brown, light grey, then the bright ones.
constexpr Palette kEgaDefault = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};

// The expected shape of a mode. Rows times cell height gives the height, 25 * 14 = 350 and 30 * 16
// = 480, and the centre is half the width and half the height.
struct ModeShape {
  int mode, width, height, rows, cell_height;
  console::Point centre;
};
constexpr ModeShape kMode9{9, 640, 350, 25, 14, {320, 175}};
constexpr ModeShape kMode12{12, 640, 480, 30, 16, {320, 240}};

class ScreenModeTest : public ConsoleTest {
 protected:
  std::pair<int, int> cursor() const {
    return {console_.screen().cursor_row, console_.screen().cursor_column};
  }
  // Returns a copy, so that a picture taken before an operation can be compared with the screen
  // after it.
  std::vector<std::uint8_t> pixels() const {
    const auto p = console_.screen().pixels();
    return {p.begin(), p.end()};
  }
  bool all_pixels_zero() const {
    const auto p = console_.screen().pixels();
    return std::all_of(p.begin(), p.end(), [](std::uint8_t c) { return c == 0; });
  }
  // The colour the drawing operations use when given none.
  int default_colour() {
    // The colour is found by drawing with it and reading the pixel back. This overwrites pixel (0,
    // 0), so a test must check its pixels before it calls this.
    console_.set_pixel(0, 0);
    return pixel(0, 0);
  }
};

TEST_F(ScreenModeTest, StartsWithTheEgaDefaultPaletteAndModeNineGivesItsShape) {
  EXPECT_EQ(console_.screen().palette(), kEgaDefault);
  console_.set_screen_mode(9);
  EXPECT_EQ(console_.screen().width(), kMode9.width);
  EXPECT_EQ(console_.screen().height(), kMode9.height);
  EXPECT_EQ(console_.screen().text_rows(), kMode9.rows);
  EXPECT_EQ(console_.screen().cell_height(), kMode9.cell_height);
  EXPECT_EQ(console_.last_point(), kMode9.centre);
  EXPECT_TRUE(all_pixels_zero());
  EXPECT_EQ(default_colour(), 15);
}

TEST_F(ScreenModeTest, SettingTheModeAlreadySelectedChangesNothing) {
  console_.set_screen_mode(9);
  // Each value set here differs from what a mode change would leave: colour 10 instead of 15,
  // palette register 0 at 1 instead of 0, and the last point at the box's second corner instead of
  // (320, 175). A reset of any of them would show below.
  console_.set_colours(10, 1);
  console_.fill_box(100, 100, 200, 150, 4);
  console_.move_cursor(7, 9);
  const auto before = pixels();

  console_.set_screen_mode(9);
  EXPECT_EQ(pixels(), before);
  EXPECT_EQ(console_.screen().palette()[0], 1);
  EXPECT_EQ(console_.last_point(), (console::Point{200, 150}));
  EXPECT_EQ(cursor(), std::make_pair(7, 9));
  EXPECT_EQ(default_colour(), 10);
}

TEST_F(ScreenModeTest, ModeChangeResetsScreenPaletteColourAndLastPointButKeepsTheCursor) {
  const std::pair<ModeShape, ModeShape> changes[] = {{kMode9, kMode12}, {kMode12, kMode9}};
  for (const auto& [from, to] : changes) {
    SCOPED_TRACE(to.mode);
    // In the second round mode 12 is already selected, since the first round ended in it, so this
    // call changes nothing. The state to be reset comes from the three calls below.
    console_.set_screen_mode(from.mode);
    console_.set_colours(3, 1);
    // The box fits both heights, 350 and 480, and ends at (639, 300), which is the centre of
    // neither mode. Row 20 below likewise exists in both text grids.
    console_.fill_box(0, 0, 639, 300, 4);
    console_.move_cursor(20, 33);

    console_.set_screen_mode(to.mode);
    EXPECT_EQ(console_.screen().height(), to.height);
    EXPECT_EQ(console_.screen().text_rows(), to.rows);
    EXPECT_EQ(console_.screen().cell_height(), to.cell_height);
    EXPECT_TRUE(all_pixels_zero());
    EXPECT_EQ(console_.screen().palette(), kEgaDefault);
    EXPECT_EQ(console_.last_point(), to.centre);
    EXPECT_EQ(cursor(), std::make_pair(20, 33));
    EXPECT_EQ(default_colour(), 15);
  }
}

// The cat animation leaves mode 12 for mode 9 at its end; the cursor is
// said to keep its row and column even where that row is off the new grid.
TEST_F(ScreenModeTest, ModeChangeKeepsACursorRowBeyondTheNewGrid) {
  console_.set_screen_mode(12);
  // Row 30 is the last of mode 12, while mode 9 has only 25 rows. move_cursor would refuse it
  // there, but a mode change neither refuses nor clamps it.
  console_.move_cursor(30, 5);
  console_.set_screen_mode(9);
  EXPECT_EQ(cursor(), std::make_pair(30, 5));
}

TEST_F(ScreenModeTest, ModesOtherThanNineAndTwelveAreIllegal) {
  console_.set_screen_mode(9);
  for (const int mode : {-1, 0, 1, 7, 10, 11, 13, 256}) {
    SCOPED_TRACE(mode);
    EXPECT_TRUE(fails_with_error_5([&] { console_.set_screen_mode(mode); }));
  }
}

// Before any mode is selected no number is "the mode already selected".
TEST_F(ScreenModeTest, ModeZeroBeforeAnyModeIsIllegalToo) {
  for (const int mode : {0, -1, 1}) {
    SCOPED_TRACE(mode);
    EXPECT_TRUE(fails_with_error_5([&] { console_.set_screen_mode(mode); }));
    // A refused call must leave the console without a graphics mode, and the valid call after the
    // loop must still work.
    EXPECT_FALSE(console_.screen().is_graphics());
  }
  console_.set_screen_mode(9);
  EXPECT_EQ(console_.screen().mode(), 9);
}

TEST_F(ScreenModeTest, ClearScreenHomesTheCursorAndKeepsPaletteAndColour) {
  for (const ModeShape& shape : {kMode9, kMode12}) {
    SCOPED_TRACE(shape.mode);
    console_.set_screen_mode(shape.mode);
    // Set again in each round, because the mode change just above resets the palette and the
    // default colour. Clearing must keep both, which the last two checks of the round confirm.
    console_.set_colours(10, 1);
    console_.fill_box(10, 10, 600, 300, 4);
    console_.move_cursor(12, 40);

    console_.clear_screen();
    EXPECT_TRUE(all_pixels_zero());
    EXPECT_EQ(cursor(), std::make_pair(1, 1));
    // The box left the last point at (600, 300), so finding the centre here shows that clearing
    // moved it back.
    EXPECT_EQ(console_.last_point(), shape.centre);
    EXPECT_EQ(console_.screen().palette()[0], 1);
    EXPECT_EQ(default_colour(), 10);
  }
}

TEST_F(ScreenModeTest, SetColoursLoadsOnlyPaletteRegisterZero) {
  console_.set_screen_mode(9);
  // Each background replaces the one before it in register 0 and leaves the other fifteen at their
  // defaults. The value 1 has to come last, because the comparison after the loop relies on it
  // being in register 0.
  for (const int background : {42, 63, 0, 1}) {
    SCOPED_TRACE(background);
    console_.set_colours(14, background);
    Palette expected = kEgaDefault;
    expected[0] = static_cast<std::uint8_t>(background);
    EXPECT_EQ(console_.screen().palette(), expected);
  }
  // The game's blue: colour 0 and colour 1 now look alike.
  EXPECT_EQ(console_.screen().palette()[0], console_.screen().palette()[1]);

  // The foreground 14 is not loaded into the palette. It becomes the colour that text is drawn in.
  console_.print_text("A");
  EXPECT_TRUE(cell_shows(pixels_of(console_.screen()), 1, 1, 'A', 14));
}

struct CursorPlace {
  int mode, row, column;
  bool legal;
};

TEST_F(ScreenModeTest, MoveCursorAcceptsOnlyCellsOfTheTextGrid) {
  const CursorPlace places[] = {
      {9, 1, 1, true},    {9, 25, 80, true},   {9, 26, 1, false}, {9, 0, 1, false},
      {9, 1, 0, false},   {9, 1, 81, false},   {9, -1, 5, false}, {12, 30, 80, true},
      {12, 31, 1, false}, {12, 30, 81, false},
  };
  for (const CursorPlace& p : places) {
    SCOPED_TRACE(testing::Message()
                 << "mode " << p.mode << " (" << p.row << ", " << p.column << ")");
    // The mode is selected first because it decides the limits: row 26 is refused in mode 9, while
    // row 30 is accepted in mode 12. For neighbouring places with the same mode this call changes
    // nothing.
    console_.set_screen_mode(p.mode);
    if (p.legal) {
      console_.move_cursor(p.row, p.column);
      // In the last cell of the grid, (25, 80) or (30, 80), the character must stay where it was
      // printed. Filling that cell must not scroll the screen at once.
      console_.print_text("#");
      EXPECT_TRUE(cell_shows(pixels_of(console_.screen()), p.row, p.column, '#', 15));
    } else {
      EXPECT_TRUE(fails_with_error_5([&] { console_.move_cursor(p.row, p.column); }));
    }
  }
}

// The first argument is the error number and the second the step it failed at. Both appear as
// plain decimal digits, without padding or grouping, as 12345 shows.
TEST(ErrorReport, NamesTheErrorAndTheFailingStep) {
  EXPECT_EQ(console::error_report(5, 17), "Error 5 at pgm-ctr: 17");
  EXPECT_EQ(console::error_report(53, 1), "Error 53 at pgm-ctr: 1");
  EXPECT_EQ(console::error_report(62, 12345), "Error 62 at pgm-ctr: 12345");
}

}  // namespace
}  // namespace kravit_test
