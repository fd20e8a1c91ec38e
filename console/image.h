// Image blocks: a rectangle of pixels taken from the screen into a buffer
// and put back anywhere, replacing or combined by exclusive-or.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "screen.h"

namespace console {

// A block of memory the program reserves for one image; its size is the
// program's, capture only checks that the image fits. The layout inside: a
// width and a height (16 bits each, low byte first), then the rows, two
// pixels a byte, the left one in the high half.
struct ImageBuffer {
  std::vector<std::uint8_t> bytes;
};

// The bytes a buffer needs for a w × h image: 4 + 4 · ⌈w / 8⌉ · h (a header
// and four bit planes a row), whatever the layout inside.
std::size_t image_bytes_needed(int width, int height);

enum class PutMode { replace, xor_ };

// Copies the rectangle with corners a and b (either order, limits included)
// into `buffer`. The rectangle is not tested against the screen: the pixels
// are read as one continuous sequence of rows, so a column right of the last
// one is the start of the next row; a place before the first pixel or past
// the last reads colour 0. Illegal function call, buffer untouched: an image
// too big for the buffer, or wider or higher than 65535.
void capture_image(const Screen& screen, Point a, Point b, ImageBuffer& buffer);

// Draws the image with its top-left pixel at `top_left`, every pixel either
// replacing the screen's or exclusive-or'ed into it. Illegal function call,
// nothing drawn: part of the image off the screen, or a buffer that holds no
// image. last_point is left as it was.
void put_image(Screen& screen, Point top_left, const ImageBuffer& buffer, PutMode mode);

}  // namespace console
