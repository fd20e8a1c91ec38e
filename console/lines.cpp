#include "lines.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace console {

namespace {
// Products of two coordinate differences need more than 64 bits.
__extension__ using Wide = __int128;
}  // namespace

// Bresenham: one pixel for every coordinate of the longer axis, both ends
// included; the n-th step along it has moved floor((2 n minor + major) /
// (2 major)) along the shorter one, which is exactly where the step-by-step
// walk with its error term would be. So only the steps whose longer
// coordinate is on the screen are taken, in 64 bits, however far outside
// the ends lie, and what is drawn is the same as for the whole walk.
void plot_line(Screen& screen, Point from, Point to, int colour) {
  const std::int64_t dx = std::int64_t{to.x} - from.x;
  const std::int64_t dy = std::int64_t{to.y} - from.y;
  const bool x_major = std::llabs(dx) >= std::llabs(dy);
  const std::int64_t major = std::llabs(x_major ? dx : dy);
  const std::int64_t minor = std::llabs(x_major ? dy : dx);
  const std::int64_t major_step = (x_major ? from.x < to.x : from.y < to.y) ? 1 : -1;
  const std::int64_t minor_step = (x_major ? from.y < to.y : from.x < to.x) ? 1 : -1;
  const std::int64_t major_start = x_major ? from.x : from.y;
  const std::int64_t minor_start = x_major ? from.y : from.x;
  const std::int64_t last_on_screen = (x_major ? screen.width() : screen.height()) - 1;

  // The steps whose longer coordinate lies within the screen.
  std::int64_t first = 0, last = major;
  if (major_step > 0) {
    first = std::max<std::int64_t>(first, -major_start);
    last = std::min(last, last_on_screen - major_start);
  } else {
    first = std::max(first, major_start - last_on_screen);
    last = std::min(last, major_start);
  }
  for (std::int64_t n = first; n <= last; ++n) {
    const std::int64_t along = major_start + major_step * n;
    const std::int64_t across =
        major == 0 ? 0
                   : static_cast<std::int64_t>((Wide{2} * n * minor + major) / (Wide{2} * major));
    const std::int64_t other = minor_start + minor_step * across;
    const std::int64_t x = x_major ? along : other, y = x_major ? other : along;
    if (x >= 0 && y >= 0 && x < screen.width() && y < screen.height())
      screen.plot(static_cast<int>(x), static_cast<int>(y), colour);
  }
}

// Top, right, bottom, then left edge.
void plot_box(Screen& screen, Point a, Point b, int colour) {
  plot_line(screen, {a.x, a.y}, {b.x, a.y}, colour);
  plot_line(screen, {b.x, a.y}, {b.x, b.y}, colour);
  plot_line(screen, {b.x, b.y}, {a.x, b.y}, colour);
  plot_line(screen, {a.x, b.y}, {a.x, a.y}, colour);
}

void plot_filled_box(Screen& screen, Point a, Point b, int colour) {
  const int x0 = std::max(std::min(a.x, b.x), 0);
  const int x1 = std::min(std::max(a.x, b.x), screen.width() - 1);
  const int y0 = std::max(std::min(a.y, b.y), 0);
  const int y1 = std::min(std::max(a.y, b.y), screen.height() - 1);
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) screen.plot(x, y, colour);
}

}  // namespace console
