// The text layer: glyph cells, the pending wrap, scrolling of rows 1 to 24
// under a fixed bottom row, and print_spaces.
#include <string>
#include <utility>

#include "console/errors.h"
#include "console_checks.h"
#include "console_fixture.h"

namespace kravit_test {
namespace {

class TextTest : public ConsoleTest {
 protected:
  // Mode 9 has 25 rows of cells 14 pixels high, which is where the factor 14 in the pixel sums
  // below comes from.
  void SetUp() override { console_.set_screen_mode(9); }

  Pixels screen() const { return pixels_of(console_.screen()); }
  // Column 0 stands for a pending wrap: column 80 of that row has been filled and the next byte
  // will go to the following row.
  std::pair<int, int> cursor() const {
    return {console_.screen().cursor_row, console_.screen().cursor_column};
  }

  // Each row shows its own letter in column 1, so a scroll can be traced.
  static std::string stamp(int row) { return std::string(1, static_cast<char>('A' + row - 1)); }
  // Gives rows 1 to 25 the letters A to Y. The one byte printed on row 25 does not scroll, so all
  // the stamps stay in place.
  void stamp_rows() {
    for (int row = 1; row <= 25; ++row) {
      console_.move_cursor(row, 1);
      console_.print_text(stamp(row));
    }
  }
  // Rows 1 to `last` show the stamps of the rows below them.
  void expect_scrolled_once(int last = 23) {
    // After one scroll row 1 shows B and row 23 shows X, the stamp of row 24. A test that has
    // overwritten row 24 beforehand has to stop at row 22.
    for (int row = 1; row <= last; ++row) EXPECT_TRUE(text_shows(screen(), row, 1, stamp(row + 1)));
  }

  // Exactly one full row: the alphabet three times, 78 letters, then "ab".
  static std::string eighty_bytes() {
    std::string s;
    for (int i = 0; i < 80; ++i) s += static_cast<char>('a' + i % 26);
    return s;
  }
};

struct EightyBytes {
  int start_row;
  int line_ends_on;  // where the printed line is once the next row has begun
  // GoogleTest finds this by overload and uses it to name the parameter when a case fails.
  friend void PrintTo(const EightyBytes& e, std::ostream* os) { *os << "from row " << e.start_row; }
};

class EightyBytesThenNewLine : public TextTest, public testing::WithParamInterface<EightyBytes> {};

TEST_P(EightyBytesThenNewLine, LeavesTheFollowingRowEmpty) {
  const auto [start_row, line_row] = GetParam();
  console_.move_cursor(start_row, 1);
  console_.print_text(eighty_bytes());
  // The full row leaves a wrap pending, and the new line comes on top of it, so the cursor goes
  // down two rows. From row 10 the text "next" lands on row 12 and row 11 stays empty; from row 24
  // the same two steps are two scrolls, which carry the line up to row 22.
  console_.new_line();
  console_.print_text("next");

  EXPECT_TRUE(text_shows(screen(), line_row, 1, eighty_bytes()));
  EXPECT_TRUE(row_blank(screen(), line_row + 1));
  EXPECT_TRUE(text_shows(screen(), line_row + 2, 1, "next"));
  EXPECT_EQ(cursor(), std::make_pair(line_row + 2, 5));
  EXPECT_TRUE(row_blank(screen(), 25));
}

INSTANTIATE_TEST_SUITE_P(Rows, EightyBytesThenNewLine,
                         testing::Values(EightyBytes{10, 10}, EightyBytes{1, 1},
                                         // the bottom of the scrolling region: two scrolls
                                         EightyBytes{24, 22}));

TEST_F(TextTest, PendingWrapOnTheRegionBottomWaitsForTheNextByte) {
  stamp_rows();
  console_.move_cursor(24, 1);
  console_.print_text(eighty_bytes());

  EXPECT_TRUE(text_shows(screen(), 1, 1, stamp(1))) << "scrolled before a byte needed the room";
  EXPECT_TRUE(text_shows(screen(), 24, 1, eighty_bytes()));
  // The cursor still counts as being on row 24; only the column shows that the row is full.
  EXPECT_EQ(cursor(), std::make_pair(24, 0));

  console_.print_text("y");
  // The eighty bytes replaced the stamp of row 24, so row 23 now holds them instead of a letter.
  expect_scrolled_once(22);
  EXPECT_TRUE(text_shows(screen(), 23, 1, eighty_bytes()));
  EXPECT_TRUE(text_shows(screen(), 24, 1, "y"));
  EXPECT_EQ(cursor(), std::make_pair(24, 2));
}

TEST_F(TextTest, PrintPastTheRegionBottomScrollsRowsTwoToTwentyFourOnly) {
  stamp_rows();
  console_.move_cursor(24, 76);
  // Five bytes fill columns 76 to 80. The 6 needs a new row, so the region scrolls: "12345" moves
  // to row 23, "6789" starts row 24 and the cursor ends in column 5.
  console_.print_text("123456789");

  expect_scrolled_once();
  EXPECT_TRUE(text_shows(screen(), 23, 76, "12345"));
  EXPECT_TRUE(text_shows(screen(), 24, 1, "6789"));
  for (int column = 5; column <= 80; ++column) EXPECT_TRUE(cell_filled(screen(), 24, column, 0));
  EXPECT_EQ(cursor(), std::make_pair(24, 5));
  // The bottom row of the screen holds only what was printed on it.
  EXPECT_TRUE(text_shows(screen(), 25, 1, stamp(25)));
  for (int column = 2; column <= 80; ++column) EXPECT_TRUE(cell_filled(screen(), 25, column, 0));
}

TEST_F(TextTest, LeavingTheBottomScreenRowLandsOnTheRegionBottomAfterAScroll) {
  stamp_rows();
  console_.move_cursor(25, 10);
  // Row 25 is outside the scrolling region, so a new line there moves rows 1 to 24 up and puts the
  // cursor on row 24, never back on row 25.
  console_.new_line();
  EXPECT_EQ(cursor(), std::make_pair(24, 1));
  console_.print_text("z");
  expect_scrolled_once();
  EXPECT_TRUE(text_shows(screen(), 24, 1, "z"));
  EXPECT_TRUE(text_shows(screen(), 25, 1, stamp(25)));

  // Printing off the end of row 25 goes the same way.
  console_.move_cursor(25, 79);
  // "ab" fills columns 79 and 80 of row 25. The c causes a second scroll, which lifts the z from
  // row 24 to row 23, and c itself goes to the start of row 24.
  console_.print_text("abc");
  EXPECT_TRUE(text_shows(screen(), 25, 79, "ab"));
  EXPECT_TRUE(text_shows(screen(), 25, 1, stamp(25)));
  EXPECT_TRUE(text_shows(screen(), 23, 1, "z"));
  EXPECT_TRUE(text_shows(screen(), 24, 1, "c"));
  EXPECT_EQ(cursor(), std::make_pair(24, 2));
}

TEST_F(TextTest, GlyphCellsReplaceWhatWasUnderThemAndNoByteIsAControl) {
  for (const int mode : {9, 12}) {
    SCOPED_TRACE(mode);
    console_.set_screen_mode(mode);
    const int h = console_.screen().cell_height();
    // Text row r covers pixel lines (r - 1) * h to r * h - 1, here 56 to 69 in mode 9 and 64 to 79
    // in mode 12.
    console_.fill_box(0, 4 * h, 639, 5 * h - 1, 4);  // text row 5 in red
    console_.set_colours(14, 1);
    console_.move_cursor(5, 10);
    // Seven bytes take seven cells, columns 10 to 16. Carriage return and line feed are among them
    // and must draw glyphs without moving the cursor elsewhere, so columns 9 and 17 stay red.
    const std::string bytes = "A\x01\r\n\x86 \xdb";
    console_.print_text(bytes);

    EXPECT_TRUE(text_shows(screen(), 5, 10, bytes, 14));
    EXPECT_TRUE(cell_filled(screen(), 5, 9, 4));
    EXPECT_TRUE(cell_filled(screen(), 5, 17, 4));
    EXPECT_EQ(cursor(), std::make_pair(5, 17));
  }
}

TEST_F(TextTest, PrintSpacesBlanksAStretchToColourZero) {
  console_.fill_box(0, 9 * 14, 639, 10 * 14 - 1, 4);  // text row 10
  console_.set_colours(10, 1);
  console_.move_cursor(10, 30);
  // Thirty cells from column 30 end at column 59. They must hold 0, neither the foreground 10 nor
  // the background value 1.
  console_.print_spaces(30);

  for (int column = 30; column <= 59; ++column) EXPECT_TRUE(cell_filled(screen(), 10, column, 0));
  EXPECT_TRUE(cell_filled(screen(), 10, 29, 4));
  EXPECT_TRUE(cell_filled(screen(), 10, 60, 4));
  EXPECT_EQ(cursor(), std::make_pair(10, 60));
}

TEST_F(TextTest, PrintSpacesPrintsCountModuloEighty) {
  // 80 prints nothing, and 255 = 3 * 80 + 15 prints 15.
  const std::pair<int, int> cases[] = {{0, 0}, {1, 1}, {79, 79}, {80, 0}, {85, 5}, {255, 15}};
  for (const auto& [count, printed] : cases) {
    SCOPED_TRACE(count);
    // Painted red again for each count, or blanks left by a longer earlier run would hide a run
    // that is too short.
    console_.fill_box(0, 9 * 14, 639, 10 * 14 - 1, 4);
    console_.move_cursor(10, 1);
    console_.print_spaces(count);
    for (int column = 1; column <= printed; ++column)
      EXPECT_TRUE(cell_filled(screen(), 10, column, 0));
    EXPECT_TRUE(cell_filled(screen(), 10, printed + 1, 4));
    EXPECT_EQ(cursor(), std::make_pair(10, printed + 1));
  }
}

TEST_F(TextTest, PrintSpacesOutsideZeroTo255IsAnIllegalFunctionCall) {
  // The range applies to the count before the modulo: 256 is refused although 256 modulo 80 is
  // only 16. 255, in the test above, is the largest count accepted.
  for (const int count : {-1, 256, 1000}) {
    SCOPED_TRACE(count);
    EXPECT_TRUE(fails_with_error_5([&] { console_.print_spaces(count); }));
  }
}

}  // namespace
}  // namespace kravit_test
