/*
 * Checks the reading of a text screen as words: spoken_row turns one row of CP866 cells into a
 * trimmed UTF-8 line, and ScreenRows remembers those readings and reports the rows whose reading
 * differs from the last update. The tests build layers by hand in TextLayer and pass its cells in.
 * ScreenRows keeps state between updates, so the order of the updates within a test matters.
 */
#include "console/host/web/screen_rows.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "console/cp866.h"

namespace console::host {
namespace {

// A text layer of `rows` blank rows, written into by (row, column) from 0.
struct TextLayer {
  explicit TextLayer(int rows) : cells(static_cast<std::size_t>(rows) * kTextRowBytes, ' ') {}
  // CP866 has one byte for each character, so columns count characters even for Cyrillic. The copy
  // does not grow cells, so the text must end within the layer. Returning the layer lets a case
  // chain several writes.
  TextLayer& put(int row, int column, std::string_view utf8) {
    const std::string bytes = utf8_to_cp866(utf8).value();
    std::copy(bytes.begin(), bytes.end(), cells.begin() + row * kTextRowBytes + column);
    return *this;
  }
  TextLayer& put_bytes(int row, int column, std::vector<std::uint8_t> bytes) {
    std::copy(bytes.begin(), bytes.end(), cells.begin() + row * kTextRowBytes + column);
    return *this;
  }
  // The span points into cells, so it is good only while the layer lives.
  std::span<const std::uint8_t> row(int r) const {
    return std::span(cells).subspan(r * kTextRowBytes, kTextRowBytes);
  }
  std::vector<std::uint8_t> cells;
};

TEST(SpokenRow, ReadsTheWordsOfARow) {
  struct Case {
    const char* what;
    TextLayer layer;
    std::string spoken;
  };
  // Blanks, frame characters and control bytes separate words, and a run of them reads as one
  // blank. In the control-byte case 0x07 and 0xFF lie between the letters and give "a b", while
  // the 0x00 before and the 0x1F after leave nothing.
  const Case cases[] = {
      {"nothing printed", TextLayer(1), ""},
      {"a line, blanks around it", TextLayer(1).put(0, 29, "Программа KRAVIT приветствует вас."),
       "Программа KRAVIT приветствует вас."},
      {"two columns, one blank between", TextLayer(1).put(0, 4, "Москва").put(0, 44, "абакан"),
       "Москва абакан"},
      {"a frame of box drawing", TextLayer(1).put(0, 10, "╔══╗ Игра ║░▓█"), "Игра"},
      {"control bytes and the no-break space",
       TextLayer(1).put_bytes(0, 0, {0x00, 'a', 0x07, 0xFF, 'b', 0x1F}), "a b"},
      {"the letters beyond the alphabet's block", TextLayer(1).put(0, 79, "ё"), "ё"},
      {"Ё and signs that are words", TextLayer(1).put(0, 0, "Ё № 1°"), "Ё № 1°"},
  };
  for (const Case& c : cases) EXPECT_EQ(spoken_row(c.layer.row(0)), c.spoken) << c.what;
}

using Changes = std::vector<ScreenRows::Change>;

TEST(ScreenRows, TellsOnlyTheRowsWhoseReadingChanged) {
  ScreenRows rows;
  Changes changes;
  TextLayer layer(25);
  // The first picture: 25 rows, all empty, none to tell.
  EXPECT_TRUE(rows.update(layer.cells, changes));
  EXPECT_EQ(rows.rows(), 25);
  EXPECT_EQ(changes, Changes{});

  struct Step {
    const char* what;
    std::function<void(TextLayer&)> edit;
    bool changed;
    Changes told;
  };
  // Each step edits the layer the one before it left. Row 12 has its word at column 29, then at
  // 31, then frame marks at 28 and 40, so the last step's 13 blanks from column 28 clear exactly
  // columns 28 to 40.
  const Step steps[] = {
      {"the same rows again", [](TextLayer&) {}, false, {}},
      {"two rows printed",
       [](TextLayer& l) {
         l.put(10, 29, "Программа KRAVIT приветствует вас.").put(12, 29, "Игра");
       },
       true,
       {{10, "Программа KRAVIT приветствует вас."}, {12, "Игра"}}},
      {"a row's words moved along it: it reads the same",
       [](TextLayer& l) { l.put(12, 29, "    ").put(12, 31, "Игра"); },
       false,
       {}},
      {"a frame drawn round a row's words",
       [](TextLayer& l) { l.put(12, 28, "║").put(12, 40, "║"); },
       false,
       {}},
      {"one row rewritten",
       [](TextLayer& l) { l.put(10, 29, "Ваш ход, буква К                  "); },
       true,
       {{10, "Ваш ход, буква К"}}},
      {"a row cleared",
       [](TextLayer& l) { l.put(12, 28, std::string(13, ' ')); },
       true,
       {{12, ""}}},
  };
  for (const Step& step : steps) {
    step.edit(layer);
    // Emptied first, so that the list compared below can hold only this step's changes.
    changes.clear();
    EXPECT_EQ(rows.update(layer.cells, changes), step.changed) << step.what;
    EXPECT_EQ(changes, step.told) << step.what;
    EXPECT_EQ(rows.rows(), 25) << step.what;
  }
}

TEST(ScreenRows, ANewRowCountTellsEveryRowThatSaysSomething) {
  ScreenRows rows;
  Changes changes;
  rows.update(TextLayer(25).put(0, 0, "KRAVIT").put(24, 0, "Выход").cells, changes);
  ASSERT_EQ(changes, (Changes{{0, "KRAVIT"}, {24, "Выход"}}));
  // Mode 12's 30 rows: the page starts afresh, the same words told again.
  changes.clear();
  // Row 0 reads the same as before and is still told, because the count went from 25 to 30. The
  // old row 24 is not told as cleared.
  EXPECT_TRUE(rows.update(TextLayer(30).put(0, 0, "KRAVIT").put(29, 0, "Ы").cells, changes));
  EXPECT_EQ(rows.rows(), 30);
  EXPECT_EQ(changes, (Changes{{0, "KRAVIT"}, {29, "Ы"}}));
  // No text layer at all: no rows.
  changes.clear();
  // The result is true though no change is listed: a new row count alone counts as a change, as
  // with the first picture above.
  EXPECT_TRUE(rows.update({}, changes));
  EXPECT_EQ(rows.rows(), 0);
  EXPECT_EQ(changes, Changes{});
}

}  // namespace
}  // namespace console::host
