// The 64 colours of the EGA: a 6-bit value rgbRGB, the upper-case bits at
// two-thirds intensity and the lower-case ones at one third.
#pragma once

#include <array>
#include <cstdint>

namespace console::host {

struct Rgb {
  std::uint8_t r, g, b;
};

constexpr Rgb ega_rgb(std::uint8_t value) {
  const auto level = [value](int primary_bit, int secondary_bit) {
    return static_cast<std::uint8_t>(((value >> primary_bit) & 1) * 0xAA +
                                     ((value >> secondary_bit) & 1) * 0x55);
  };
  return {level(2, 5), level(1, 4), level(0, 3)};
}

}  // namespace console::host
