/*
 * Packs a screen rectangle into a caller's buffer at two pixels a byte and draws such a buffer
 * back. capture_image writes the size into the first four bytes, and put_image reads it from there
 * through shape_of, so the buffer describes itself. Both make their checks before the first write
 * and throw RuntimeError when one fails.
 */
#include "image.h"

#include <algorithm>
#include <cstdint>

#include "errors.h"

namespace console {

namespace {

constexpr std::int64_t kLargestSide = 65535;  // what the 16-bit header holds
constexpr std::size_t kHeader = 4;

[[noreturn]] void illegal_function_call() { throw RuntimeError(kIllegalFunctionCall); }

// An odd width rounds up: 5 pixels take 3 bytes.
std::size_t row_bytes(int width) { return (static_cast<std::size_t>(width) + 1) / 2; }

struct Shape {
  int width = 0, height = 0;
};

Shape shape_of(const ImageBuffer& buffer) {
  const auto& b = buffer.bytes;
  if (b.size() < kHeader) illegal_function_call();
  // Low byte first: bytes 64 and 1 give 64 + 256 = 320. A zeroed buffer has width 0 and is refused
  // below.
  const Shape shape{b[0] | b[1] << 8, b[2] | b[3] << 8};
  if (shape.width == 0 || shape.height == 0 ||
      b.size() < kHeader + row_bytes(shape.width) * shape.height)
    illegal_function_call();
  return shape;
}

}  // namespace

std::size_t image_bytes_needed(int width, int height) {
  // At least what the packed rows take: 5 × 2 pixels need 4 + 4 · 1 · 2 = 12 bytes here, while
  // capture_image writes 4 + 3 · 2 = 10.
  return kHeader + 4 * ((static_cast<std::size_t>(width) + 7) / 8) * height;
}

void capture_image(const Screen& screen, Point a, Point b, ImageBuffer& buffer) {
  const int left = std::min(a.x, b.x), top = std::min(a.y, b.y);
  // In 64 bits, because the distance between two int corners can overflow an int.
  const std::int64_t width = std::int64_t{std::max(a.x, b.x)} - left + 1;
  const std::int64_t height = std::int64_t{std::max(a.y, b.y)} - top + 1;
  if (width > kLargestSide || height > kLargestSide) illegal_function_call();
  const int w = static_cast<int>(width), h = static_cast<int>(height);
  if (buffer.bytes.size() < image_bytes_needed(w, h)) illegal_function_call();

  const auto pixels = screen.pixels();
  const auto pixel_at = [&](std::int64_t x, std::int64_t y) -> std::uint8_t {
    // On a screen 640 wide, x = 640, y = 0 gives index 640, the first pixel of row 1.
    const std::int64_t i = y * screen.width() + x;
    return i >= 0 && i < static_cast<std::int64_t>(pixels.size()) ? pixels[i] : 0;
  };
  std::uint8_t* out = buffer.bytes.data();
  *out++ = static_cast<std::uint8_t>(w);
  *out++ = static_cast<std::uint8_t>(w >> 8);
  *out++ = static_cast<std::uint8_t>(h);
  *out++ = static_cast<std::uint8_t>(h >> 8);
  for (int dy = 0; dy < h; ++dy) {
    for (int dx = 0; dx < w; dx += 2) {
      const std::uint8_t high = pixel_at(std::int64_t{left} + dx, std::int64_t{top} + dy);
      const std::uint8_t low =
          dx + 1 < w ? pixel_at(std::int64_t{left} + dx + 1, std::int64_t{top} + dy) : 0;
      *out++ = static_cast<std::uint8_t>(high << 4 | low);
    }
  }
}

void put_image(Screen& screen, Point top_left, const ImageBuffer& buffer, PutMode mode) {
  const Shape shape = shape_of(buffer);
  const std::int64_t right = std::int64_t{top_left.x} + shape.width - 1;
  const std::int64_t bottom = std::int64_t{top_left.y} + shape.height - 1;
  if (!screen.on_screen(top_left.x, top_left.y) || right >= screen.width() ||
      bottom >= screen.height())
    illegal_function_call();

  const std::uint8_t* in = buffer.bytes.data() + kHeader;
  const std::size_t stride = row_bytes(shape.width);
  // Every row starts on a fresh byte, so the input moves by the whole stride even when an odd
  // width leaves half a byte unused.
  for (int dy = 0; dy < shape.height; ++dy, in += stride) {
    std::uint8_t* row = screen.pixels().data() +
                        static_cast<std::size_t>(top_left.y + dy) * screen.width() + top_left.x;
    for (int dx = 0; dx < shape.width; ++dx) {
      const std::uint8_t pixel = dx % 2 == 0 ? in[dx / 2] >> 4 : in[dx / 2] & 15;
      // Exclusive-or undoes itself: 6 ^ 3 = 5, and drawing again gives 5 ^ 3 = 6, the old pixel.
      row[dx] = mode == PutMode::replace ? pixel : row[dx] ^ pixel;
    }
  }
}

}  // namespace console
