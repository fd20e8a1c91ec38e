#include "lines.h"

#include <algorithm>
#include <cstdlib>

namespace console {

// Bresenham: one pixel for every coordinate of the longer axis, both ends
// included. Clipping skips pixels, so what is drawn inside the screen is
// the same as for the unclipped line.
void plot_line(Screen& screen, Point from, Point to, int colour) {
  const int dx = std::abs(to.x - from.x);
  const int dy = -std::abs(to.y - from.y);
  const int sx = from.x < to.x ? 1 : -1;
  const int sy = from.y < to.y ? 1 : -1;
  int error = dx + dy;
  for (Point p = from;;) {
    screen.plot(p.x, p.y, colour);
    if (p == to) break;
    const int twice = 2 * error;
    if (twice >= dy) {
      error += dy;
      p.x += sx;
    }
    if (twice <= dx) {
      error += dx;
      p.y += sy;
    }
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
