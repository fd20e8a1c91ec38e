// What a screen of mode 9 should show, built up from text and rectangle
// outlines, to compare a shot with pixel by pixel.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/glyphs.h"
#include "console/host/ega_colours.h"
#include "support/headless_runner.h"

namespace kravit_test {

class ScreenModel {
 public:
  static constexpr int kWidth = 640, kHeight = 350, kCell = 14;

  explicit ScreenModel(std::uint8_t background) { palette_[0] = background; }

  void text(int row, int column, std::string_view cp866, int colour) {
    for (const char ch : cp866) {
      const auto* rows = &console::kGlyphs8x14[static_cast<std::uint8_t>(ch) * 14u];
      for (int dy = 0; dy < kCell; ++dy)
        for (int dx = 0; dx < 8; ++dx)
          set(8 * (column - 1) + dx, kCell * (row - 1) + dy,
              (rows[dy] & (0x80 >> dx)) ? colour : 0);
      ++column;
    }
  }

  // An axis-aligned outline: its edges are plain runs of pixels.
  void box(int x1, int y1, int x2, int y2, int colour) {
    const auto [left, right] = std::minmax(x1, x2);
    const auto [top, bottom] = std::minmax(y1, y2);
    for (int x = left; x <= right; ++x) set(x, top, colour), set(x, bottom, colour);
    for (int y = top; y <= bottom; ++y) set(left, y, colour), set(right, y, colour);
  }

  // The line editor's cursor cell: every colour c becomes 15 - c.
  void invert(int row, int column) {
    for (int dy = 0; dy < kCell; ++dy)
      for (int dx = 0; dx < 8; ++dx) {
        auto& p = pixels_[(kCell * (row - 1) + dy) * kWidth + 8 * (column - 1) + dx];
        p = static_cast<std::uint8_t>(15 - p);
      }
  }

  Image image() const {
    Image out{kWidth, kHeight, std::vector<std::uint8_t>(kWidth * kHeight * 3)};
    for (std::size_t i = 0; i < pixels_.size(); ++i) {
      const auto c = console::host::ega_rgb(palette_[pixels_[i]]);
      out.rgb[3 * i] = c.r, out.rgb[3 * i + 1] = c.g, out.rgb[3 * i + 2] = c.b;
    }
    return out;
  }

 private:
  void set(int x, int y, int colour) {
    if (x >= 0 && y >= 0 && x < kWidth && y < kHeight) pixels_[y * kWidth + x] = colour;
  }

  std::array<std::uint8_t, 16> palette_ = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
  std::vector<std::uint8_t> pixels_ = std::vector<std::uint8_t>(kWidth * kHeight, 0);
};

// The first pixel where two shots differ, for a readable failure.
inline std::string first_difference(const Image& got, const Image& want) {
  if (got.width != want.width || got.height != want.height)
    return "size " + std::to_string(got.width) + "x" + std::to_string(got.height);
  for (int y = 0; y < got.height; ++y)
    for (int x = 0; x < got.width; ++x)
      if (got.at(x, y) != want.at(x, y))
        return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ")";
  return "none";
}

}  // namespace kravit_test
