// input_line: echo, editing keys, the 255-byte buffer, the inverted cursor
// cell, trapped keys meanwhile, and the first field it returns.
#include "console/line_input.h"

#include <string>
#include <string_view>
#include <vector>

#include "console/cp866.h"
#include "console_checks.h"
#include "console_fixture.h"
#include "support/cp866_text.h"

namespace kravit_test {
namespace {

using namespace console::literals;

// Every test here starts in mode 9, where a text cell is 8 by 14 pixels, and most expected
// positions depend on that. The keys are put in before input_line is called, so the checks see
// only the finished screen. The tests that look at the screen between keys use ScriptedConsole
// instead.
class LineInputTest : public ConsoleTest {
 protected:
  void SetUp() override { console_.set_screen_mode(9); }

  Pixels screen() const { return pixels_of(console_.screen()); }
  std::pair<int, int> cursor() const {
    return {console_.screen().cursor_row, console_.screen().cursor_column};
  }
  // Red under text row `row`, columns `first` to `last`.
  void paint_cells(int row, int first, int last) {
    // Turns 1-based cells into inclusive pixel corners. Row 7, columns 1 to 6, gives (0, 84) to
    // (47, 97).
    console_.fill_box(8 * (first - 1), 14 * (row - 1), 8 * last - 1, 14 * row - 1, 4);
  }
};

struct Field {
  std::string_view line;
  std::string_view field;
};

TEST(FirstField, SkipsLeadingBlanksAndEndsAtACommaOrTheClosingQuote) {
  // Blanks before a comma or at the end of the line belong to the field, and text after a closing
  // quote is dropped. A quote that is never closed runs to the end of the line. The last case
  // gives its lengths because a plain literal would end at the zero byte.
  const Field cases[] = {
      {"Москва"_866, "Москва"_866},
      {"", ""},
      {"   Тула"_866, "Тула"_866},
      {" \t\n\t Тула"_866, "Тула"_866},
      {"\rТула"_866, "\rТула"_866},  // only blank, tab and line feed are skipped
      {"Тула,Орёл"_866, "Тула"_866},
      {"Тула  ,Орёл"_866, "Тула  "_866},
      {"Тула   "_866, "Тула   "_866},
      {",Тула"_866, ""},
      {"\"Тула, Орёл\",Омск"_866, "Тула, Орёл"_866},
      {"  \"Тула, Орёл\" хвост"_866, "Тула, Орёл"_866},
      {"\"Тула, Орёл"_866, "Тула, Орёл"_866},
      {"\"\"", ""},
      {"Ту\"ла,\"Орёл\""_866, "Ту\"ла"_866},  // a quote inside is an ordinary byte
      {std::string_view("\0a,b", 4), std::string_view("\0a", 2)},
  };
  for (const Field& c : cases) {
    SCOPED_TRACE(utf8(c.line));
    EXPECT_EQ(console::first_field(c.line), c.field);
  }
}

TEST_F(LineInputTest, ReturnsTheFirstFieldOfTheTypedLineAndEchoesAllOfIt) {
  const Field cases[] = {
      {"Тула,Орёл"_866, "Тула"_866},          {"   Тула"_866, "Тула"_866},
      {"\t\n Тула"_866, "Тула"_866},          {"Тула  ,Омск"_866, "Тула  "_866},
      {"Тула  "_866, "Тула  "_866},           {"\"Орёл, Тула\",Омск"_866, "Орёл, Тула"_866},
      {"\"Орёл, Тула"_866, "Орёл, Тула"_866},
  };
  // Enter leaves the cursor on the row below, so each case starts two rows further down and keeps
  // clear of the one before. The seven cases use rows 1 to 13, far enough up that nothing scrolls.
  int row = 1;
  for (const Field& c : cases) {
    SCOPED_TRACE(utf8(c.line));
    console_.move_cursor(row, 1);
    type(c.line);
    press("Enter");
    EXPECT_EQ(console_.input_line("", false), c.field);
    EXPECT_TRUE(text_shows(screen(), row, 1, c.line));
    // This holds for the case with a typed tab and line feed too: neither moves the cursor to
    // another row, only Enter does.
    EXPECT_EQ(cursor(), std::make_pair(row + 1, 1));
    row += 2;
  }
}

TEST_F(LineInputTest, PromptAndQuestionMarkComeBeforeTheTypedText) {
  struct Case {
    std::string_view prompt;
    bool question_mark;
    std::string_view shown;
  };
  const Case cases[] = {
      {"", false, ""},
      {"введите город"_866, true, "введите город? "_866},
      {"Еще город д/н"_866, false, "Еще город д/н"_866},
      {"", true, "? "},
  };
  int row = 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(utf8(c.shown));
    console_.move_cursor(row, 1);
    type("да"_866);
    press("Enter");
    EXPECT_EQ(console_.input_line(c.prompt, c.question_mark), "да"_866);
    EXPECT_TRUE(text_shows(screen(), row, 1, std::string(c.shown) + std::string("да"_866)));
    // In code page 866 a byte is a cell, so size() counts columns. "да" fills the two cells after
    // the shown prompt, and + 3 is the first cell past it, where no cursor may remain. With the 15
    // bytes of "введите город? " that is column 18.
    EXPECT_TRUE(cell_filled(screen(), row, static_cast<int>(c.shown.size()) + 3, 0));
    row += 2;
  }
}

TEST_F(LineInputTest, EscEmptiesTheLineOnScreenAndInTheBuffer) {
  // The prompt Q takes column 69, so a to k fill columns 70 to 80 and l to o begin row 6. Esc has
  // to go back over the row end and stop just after the prompt, which is not part of the line.
  console_.move_cursor(5, 69);
  type("abcdefghijklmno");  // runs on into row 6
  press("Esc");
  type("d");
  press("Enter");
  EXPECT_EQ(console_.input_line("Q", false), "d");
  EXPECT_TRUE(text_shows(screen(), 5, 69, "Qd"));
  for (int column = 71; column <= 80; ++column) EXPECT_TRUE(cell_filled(screen(), 5, column, 0));
  EXPECT_TRUE(row_blank(screen(), 6));
  EXPECT_EQ(cursor(), std::make_pair(6, 1));
}

TEST_F(LineInputTest, BackspaceAndLeftFromColumnOneGoToColumnEightyOfTheRowAbove) {
  console_.move_cursor(5, 79);
  type("abc");  // a and b end row 5, c begins row 6
  press("Backspace");
  press("Left");
  type("z");
  press("Enter");
  EXPECT_EQ(console_.input_line("", false), "az");
  EXPECT_TRUE(text_shows(screen(), 5, 79, "az"));
  EXPECT_TRUE(row_blank(screen(), 6));
  // The z in column 80 fills row 5 again, so the line already continues on row 6. Enter goes one
  // row further, to row 7, although row 6 stays blank.
  EXPECT_EQ(cursor(), std::make_pair(7, 1));
}

// Typing into column 80 of the region's bottom row, or of the row below it
// (the last), leaves a pending wrap on that row: Backspace blanks that
// row's cells, not the row above's. Enter then scrolls the region once.
TEST_F(LineInputTest, BackspaceAfterAPendingWrapErasesOnTheRowTyped) {
  struct Case {
    int row;          // where the line is typed
    int typed_after;  // where it shows after Enter
    int above_after;  // where the text of the row above it shows then
  };
  // Row 24 scrolls with the region, so the typed text moves to 23 and the row above it to 22. Row
  // 25 lies below the region and stays, while row 24 above it moves to 23.
  const Case cases[] = {{24, 23, 22}, {25, 25, 23}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    // Both cases run on one console, and text left by the first would confuse the checks of the
    // second.
    console_.clear_screen();
    console_.move_cursor(c.row - 1, 79);
    // PQ stands in columns 79 and 80, right above the y and z to be erased. A Backspace working
    // one row too high would blank it.
    console_.print_text("PQ");
    console_.move_cursor(c.row, 78);
    type("xyz");
    press("Backspace");
    press("Backspace");
    press("Enter");
    EXPECT_EQ(console_.input_line("", false), "x");
    EXPECT_TRUE(text_shows(screen(), c.typed_after, 78, "x"));
    EXPECT_TRUE(cell_filled(screen(), c.typed_after, 79, 0));
    EXPECT_TRUE(cell_filled(screen(), c.typed_after, 80, 0));
    EXPECT_TRUE(text_shows(screen(), c.above_after, 79, "PQ"));
  }
}

TEST_F(LineInputTest, BackspaceLeftAndEscOnAnEmptyLineDoNothing) {
  console_.move_cursor(3, 10);
  // Text printed earlier is not part of the line. Backspace, Left and Esc must not eat into AB or
  // move the cursor off column 12, where q then appears.
  console_.print_text("AB");
  press("Backspace");
  press("Left");
  press("Esc");
  type("q");
  press("Enter");
  EXPECT_EQ(console_.input_line("", false), "q");
  EXPECT_TRUE(text_shows(screen(), 3, 10, "ABq"));
}

TEST_F(LineInputTest, UntrappedKeyWithoutCharacterAddsByteZeroAndDrawsGlyphZero) {
  // On black, a blank cell that was drawn could not be told from one never touched. Over red, the
  // five stored bytes must cover columns 1 to 5, and column 6, where the cursor ends, must still
  // be red after Enter.
  paint_cells(7, 1, 6);
  console_.move_cursor(7, 1);
  type("a");
  press("Right");
  press("Up");
  press("F5");
  type("b");
  press("Enter");
  EXPECT_EQ(console_.input_line("", false), std::string("a\0\0\0b", 5));
  EXPECT_TRUE(text_shows(screen(), 7, 1, std::string("a\0\0\0b", 5)));
  EXPECT_TRUE(cell_filled(screen(), 7, 6, 4));
}

// Keys typed while the line is being read, one batch per wait.
TEST(LineInputWhileWaiting, ShowsTheCursorCellInvertedAndRemovesItOnEnter) {
  ScriptedConsole s("type ab\nkey Enter\n");
  // Red under the cell the cursor reaches after "ab".
  s.console.fill_box(16, 28, 23, 41, 4);
  // The box above is row 3, column 3: x from 8 * 2 = 16 and y from 14 * 2 = 28.
  s.console.move_cursor(3, 1);
  EXPECT_EQ(s.console.input_line("", false), "ab");

  // One frame is kept per wait, and each script line ends one wait. Frame 0 is the screen before
  // "ab" and frame 1 the screen before Enter. The size is asserted first because the checks below
  // index into the frames.
  ASSERT_EQ(s.host.frames.size(), 2u);
  EXPECT_TRUE(cell_filled(s.host.frame(0), 3, 1, 15));
  EXPECT_TRUE(text_shows(s.host.frame(1), 3, 1, "ab"));
  EXPECT_TRUE(cell_filled(s.host.frame(1), 3, 3, 11));  // 15 - 4

  EXPECT_TRUE(text_shows(s.screen(), 3, 1, "ab"));
  EXPECT_TRUE(cell_filled(s.screen(), 3, 3, 4));
}

TEST(LineInputWhileWaiting, TakesTheTwoHundredFiftyFifthByteAndIgnoresTheNext) {
  const std::string full(255, 'x');
  // The 255 x's fill the buffer and y is ignored. Backspace then removes the last x, not the y,
  // and z takes the freed place, which leaves 254 x's and z.
  ScriptedConsole s("type " + full + "\ntype y\nkey Backspace\ntype z\nkey Enter\n");
  EXPECT_EQ(s.console.input_line("", false), std::string(254, 'x') + "z");

  ASSERT_EQ(s.host.frames.size(), 5u);
  // 255 bytes from row 1, column 1 end at row 4, column 15.
  EXPECT_TRUE(cell_filled(s.host.frame(1), 4, 16, 15));
  EXPECT_EQ(s.host.frames[2], s.host.frames[1]) << "the 256th byte changed the screen";
  EXPECT_TRUE(text_shows(s.host.frame(3), 4, 1, std::string(14, 'x')));
  EXPECT_TRUE(cell_filled(s.host.frame(3), 4, 15, 15));

  EXPECT_TRUE(text_shows(s.screen(), 4, 1, std::string(14, 'x') + "z"));
  EXPECT_TRUE(cell_filled(s.screen(), 4, 16, 0));
}

TEST(LineInputWhileWaiting, TrappedKeyIsNeitherEchoedNorStoredAndFiresAfterEnter) {
  ScriptedConsole s("type ab\nkey F10\ntype c\nkey Enter\n");
  int runs = 0;
  s.console.on_key_event(console::Key::F10, [&] { ++runs; });
  s.console.key_events_on(console::Key::F10);
  s.console.move_cursor(10, 1);

  EXPECT_EQ(s.console.input_line("", false), "abc");
  EXPECT_EQ(runs, 0) << "a handler ran inside input_line";
  ASSERT_EQ(s.host.frames.size(), 4u);
  // Frame 1 was taken after "ab" and frame 2 after F10, so equal frames mean the key drew nothing
  // and left the cursor where it was.
  EXPECT_EQ(s.host.frames[2], s.host.frames[1]) << "F10 showed something";
  EXPECT_TRUE(text_shows(s.screen(), 10, 1, "abc"));
  EXPECT_TRUE(cell_filled(s.screen(), 10, 4, 0));

  // The held press runs its handler at the next operation, here print_text. The poll after it
  // finds no key, so the press was not also left for the program to read.
  s.console.print_text("next");
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(s.console.poll_key(), "");
}

}  // namespace
}  // namespace kravit_test
