#include "flood_fill.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "errors.h"

namespace console {

namespace {

struct Run {
  int y, left, right;
};

}  // namespace

void plot_flood_fill(Screen& screen, Point seed, int fill, int border) {
  if (fill < 0 || fill > 15 || border < 0 || border > 15) throw RuntimeError(kIllegalFunctionCall);
  screen.last_point = seed;
  if (!screen.on_screen(seed.x, seed.y) || screen.pixel(seed.x, seed.y) == border) return;

  const int width = screen.width(), height = screen.height();
  std::uint8_t* const pixels = screen.pixels().data();
  // Runs already painted by this fill. Finding one again could change
  // nothing, so it is passed over without a second scan; that keeps the
  // fill linear in the pixels it reaches.
  std::vector<std::uint8_t> taken(static_cast<std::size_t>(width) * height, 0);
  const auto at = [width](int x, int y) { return static_cast<std::size_t>(y) * width + x; };

  // Paints the whole run through (x, y); tells whether any pixel changed.
  const auto take_run = [&](int x, int y, Run& run) {
    std::uint8_t* const row = pixels + at(0, y);
    int left = x, right = x;
    while (left > 0 && row[left - 1] != border) --left;
    while (right + 1 < width && row[right + 1] != border) ++right;
    bool changed = false;
    for (int i = left; i <= right; ++i) {
      changed |= row[i] != fill;
      row[i] = static_cast<std::uint8_t>(fill);
    }
    std::fill(taken.begin() + at(left, y), taken.begin() + at(right, y) + 1, 1);
    run = {y, left, right};
    return changed;
  };

  // An explicit stack: a screen of single-pixel rows would be far too deep
  // for recursion.
  std::vector<Run> to_search(1);
  take_run(seed.x, seed.y, to_search.back());
  while (!to_search.empty()) {
    const Run run = to_search.back();
    to_search.pop_back();
    for (const int y : {run.y - 1, run.y + 1}) {
      if (y < 0 || y >= height) continue;
      const std::uint8_t* const row = pixels + at(0, y);
      const std::uint8_t* const row_taken = taken.data() + at(0, y);
      for (int x = run.left; x <= run.right; ++x) {
        if (row[x] == border || row_taken[x]) continue;
        Run found;
        if (take_run(x, y, found)) to_search.push_back(found);
        x = found.right;
      }
    }
  }
}

}  // namespace console
