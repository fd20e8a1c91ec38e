/*
 * Stateless integer arithmetic on sizes: one function centres a 4:3 rectangle in an output, the
 * other picks each axis's enlargement separately.
 */
#include "scaling.h"

#include <algorithm>

namespace console::host {

namespace {
int ceil_div(int a, int b) { return (a + b - 1) / b; }

// The wanted factor rounds up (350 rows onto 1000 give 3) while the texture's cap rounds down; a
// limit of 0 or less means no cap.
int factor(int source, int destination, int max_texture_size) {
  if (source <= 0) return 1;
  const int wanted = ceil_div(std::max(destination, 1), source);
  const int allowed = max_texture_size > 0 ? max_texture_size / source : wanted;
  return std::max(1, std::min(wanted, allowed));
}
}  // namespace

Placement fit_four_by_three(Extent output) {
  if (output.width <= 0 || output.height <= 0) return {};
  // Wider than 4:3: the height decides; otherwise the width does.
  const long long w = output.width, h = output.height;
  Placement p;
  // Cross-multiplied to stay exact: 1920 x 1080 compares 5760 with 4320, giving a width of 1440
  // and x of 240.
  if (w * 3 >= h * 4) {
    p.height = output.height;
    p.width = static_cast<int>((h * 4 + 1) / 3);
    p.width = std::min(p.width, output.width);
  } else {
    p.width = output.width;
    p.height = static_cast<int>((w * 3 + 2) / 4);
    p.height = std::min(p.height, output.height);
  }
  // An odd pixel left over goes to the right or bottom bar.
  p.x = (output.width - p.width) / 2;
  p.y = (output.height - p.height) / 2;
  return p;
}

Extent integer_factors(Extent source, Extent destination, int max_texture_size) {
  return {factor(source.width, destination.width, max_texture_size),
          factor(source.height, destination.height, max_texture_size)};
}

}  // namespace console::host
