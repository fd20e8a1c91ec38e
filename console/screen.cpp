/*
 * Sizes the pixel, character and unread buffers together from one mode entry, then blanks them in
 * place without resizing, so indexes worked out from the mode stay valid.
 */
#include "screen.h"

#include <algorithm>

#include "host/screen_modes.h"

namespace console {

Screen::Screen() = default;

bool Screen::set_mode(int mode) {
  const auto* shape = std::find_if(host::kScreenModes.begin(), host::kScreenModes.end(),
                                   [mode](const host::ScreenMode& s) { return s.mode == mode; });
  if (shape == host::kScreenModes.end()) return false;
  mode_ = mode;
  width_ = shape->width;
  height_ = shape->height;
  text_rows_ = shape->text_rows;
  cell_height_ = shape->cell_height;
  pixels_.assign(static_cast<std::size_t>(width_) * height_, 0);
  characters_.assign(static_cast<std::size_t>(text_rows_) * kTextColumns, ' ');
  unread_.assign(characters_.size(), 0);
  has_unread_ = false;
  palette_ = kDefaultPalette;
  foreground = 15;
  // Has to follow the new width and height, which centre() halves: 640 by 350 gives (320, 175).
  last_point = centre();
  return true;
}

void Screen::clear() {
  std::fill(pixels_.begin(), pixels_.end(), 0);
  clear_text();
  cursor_row = 1;
  cursor_column = 1;
  last_point = centre();
}

void Screen::clear_text() {
  std::fill(characters_.begin(), characters_.end(), ' ');
  mark_read();
}

void Screen::mark_read() {
  // While the flag is false no cell is marked, so the fill can be skipped; it may stay true after
  // the last marked cell is overwritten.
  if (!has_unread_) return;
  std::fill(unread_.begin(), unread_.end(), 0);
  has_unread_ = false;
}

}  // namespace console
