// The code page 866 fonts of the two screen modes, built into the programs.
#pragma once

#include <array>
#include <cstdint>

namespace console {

// 256 glyphs, one byte a pixel row, bit 7 the leftmost pixel.
extern const std::array<std::uint8_t, 256 * 14> kGlyphs8x14;
extern const std::array<std::uint8_t, 256 * 16> kGlyphs8x16;

}  // namespace console
