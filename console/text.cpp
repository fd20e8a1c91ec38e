// The text layer: glyphs drawn into whole character cells, the pending
// wrap at the end of the scrolling region, and scrolling.
#include <algorithm>

#include "glyphs.h"
#include "screen.h"

namespace console {

namespace {
// Both tables hold one byte per pixel row, glyph after glyph: byte 65 starts at 65 * 14 = 910 in
// the 8x14 one.
const std::uint8_t* glyph(int cell_height, std::uint8_t byte) {
  return cell_height == 14 ? &kGlyphs8x14[byte * 14u] : &kGlyphs8x16[byte * 16u];
}
}  // namespace

void Screen::draw_glyph(int row, int column, std::uint8_t byte) {
  if (!is_graphics()) return;
  if (row >= 1 && row <= text_rows_ && column >= 1 && column <= kTextColumns) {
    const auto cell = static_cast<std::size_t>(row - 1) * kTextColumns + (column - 1);
    characters_[cell] = byte;
    unread_[cell] = speaking ? 1 : 0;
    has_unread_ = has_unread_ || speaking;
  }
  const std::uint8_t* rows = glyph(cell_height_, byte);
  const int x0 = 8 * (column - 1);
  const int y0 = cell_height_ * (row - 1);
  for (int dy = 0; dy < cell_height_; ++dy)
    for (int dx = 0; dx < 8; ++dx)
      plot(x0 + dx, y0 + dy, (rows[dy] & (0x80 >> dx)) ? foreground : 0);
}

void Screen::invert_cell(int row, int column) {
  if (!is_graphics()) return;
  const int x0 = 8 * (column - 1);
  const int y0 = cell_height_ * (row - 1);
  // pixel() has no bounds check of its own, unlike plot(). Inverting twice restores a cell: 15 -
  // (15 - c) = c.
  for (int dy = 0; dy < cell_height_; ++dy)
    for (int dx = 0; dx < 8; ++dx)
      if (on_screen(x0 + dx, y0 + dy)) plot(x0 + dx, y0 + dy, 15 - pixel(x0 + dx, y0 + dy));
}

// Text rows 2 to rows - 1 move up one row; the region's bottom row is blanked.
void Screen::scroll() {
  if (!is_graphics()) return;
  const std::size_t row_bytes = static_cast<std::size_t>(width_) * cell_height_;
  const int region_rows = text_rows_ - 1;
  auto region = pixels_.begin();
  std::copy(region + static_cast<std::ptrdiff_t>(row_bytes),
            region + static_cast<std::ptrdiff_t>(row_bytes * region_rows), region);
  std::fill(region + static_cast<std::ptrdiff_t>(row_bytes * (region_rows - 1)),
            region + static_cast<std::ptrdiff_t>(row_bytes * region_rows), 0);
  // The text moves with its pixels, and what was not yet read with it.
  for (auto* cells : {&characters_, &unread_}) {
    const auto begin = cells->begin();
    std::copy(begin + kTextColumns, begin + kTextColumns * region_rows, begin);
    std::fill(begin + kTextColumns * (region_rows - 1), begin + kTextColumns * region_rows,
              cells == &characters_ ? ' ' : 0);
  }
}

void Screen::print(std::string_view bytes) {
  const int region_bottom = text_rows_ - 1;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (cursor_column == 0) {
      scroll();
      cursor_row = region_bottom;
      cursor_column = 1;
    }
    draw_glyph(cursor_row, cursor_column, static_cast<std::uint8_t>(bytes[i]));
    if (++cursor_column <= kTextColumns) continue;
    if (cursor_row + 1 <= region_bottom) {
      ++cursor_row;
      cursor_column = 1;
    } else if (i + 1 == bytes.size()) {
      // The wrap waits on the row just printed, which may be the one below
      // the region: an erase after it must find that row's cells.
      cursor_column = 0;
    } else {
      scroll();
      cursor_row = region_bottom;
      cursor_column = 1;
    }
  }
}

void Screen::new_line() {
  const int region_bottom = text_rows_ - 1;
  // A pending wrap scrolls here for itself and again below for the new line, since it leaves the
  // cursor on the bottom row; a blank row results.
  if (cursor_column == 0) scroll();
  if (cursor_row + 1 <= region_bottom) {
    ++cursor_row;
  } else {
    scroll();
    cursor_row = region_bottom;
  }
  cursor_column = 1;
}

}  // namespace console
