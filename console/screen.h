// The graphics screen of one program: mode, pixels, palette, the text
// cursor and the last point referenced.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace console {

inline constexpr int kTextState = 0;  // no graphics mode selected yet
inline constexpr int kTextColumns = 80;

// The standard EGA default palette, as 6-bit colour values.
inline constexpr std::array<std::uint8_t, 16> kDefaultPalette = {0,  1,  2,  3,  4,  5,  20, 7,
                                                                 56, 57, 58, 59, 60, 61, 62, 63};

struct Point {
  int x = 0;
  int y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

class Screen {
 public:
  Screen();

  // Modes 9 and 12; false for any other number (nothing changes then).
  bool set_mode(int mode);
  int mode() const { return mode_; }
  int width() const { return width_; }
  int height() const { return height_; }
  int text_rows() const { return text_rows_; }
  int cell_height() const { return cell_height_; }
  bool is_graphics() const { return mode_ != kTextState; }

  void clear();
  void set_palette_register(int index, std::uint8_t value) { palette_[index] = value; }
  void reset_palette() { palette_ = kDefaultPalette; }
  const std::array<std::uint8_t, 16>& palette() const { return palette_; }

  int foreground = 15;
  int cursor_row = 1;
  int cursor_column =
      1;  // 0: a wrap is pending on cursor_row, the region's bottom row or the one below
  Point last_point;

  // Pixels, clipped: writes outside the screen are dropped.
  bool on_screen(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
  void plot(int x, int y, int colour) {
    if (on_screen(x, y)) pixels_[static_cast<std::size_t>(y) * width_ + x] = colour & 15;
  }
  int pixel(int x, int y) const { return pixels_[static_cast<std::size_t>(y) * width_ + x]; }
  std::span<const std::uint8_t> pixels() const { return pixels_; }
  std::span<std::uint8_t> pixels() { return pixels_; }
  Point centre() const { return {width_ / 2, height_ / 2}; }

  // The text layer.
  void print(std::string_view bytes);
  void new_line();
  void draw_glyph(int row, int column, std::uint8_t byte);
  void invert_cell(int row, int column);
  void scroll();

  // What the text layer holds, row by row, kTextColumns code page 866
  // bytes each (blanks where nothing was printed), for the speech channel
  // and a page's copy of the rows; empty in the text state.
  std::span<const std::uint8_t> characters() const { return characters_; }
  // Which of those cells the program printed since they were last read
  // out. A print while `speaking` is false (a line's echo of the player's
  // own typing) is not to be read.
  bool speaking = true;
  std::span<const std::uint8_t> unread() const { return unread_; }
  bool has_unread() const { return has_unread_; }
  void mark_read();

 private:
  void clear_text();

  int mode_ = kTextState;
  int width_ = 0;
  int height_ = 0;
  int text_rows_ = 25;
  int cell_height_ = 14;
  std::array<std::uint8_t, 16> palette_ = kDefaultPalette;
  std::vector<std::uint8_t> pixels_;
  std::vector<std::uint8_t> characters_;
  std::vector<std::uint8_t> unread_;  // 1 for a cell printed and not read out
  bool has_unread_ = false;
};

}  // namespace console
