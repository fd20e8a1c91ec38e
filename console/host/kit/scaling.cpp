#include "scaling.h"

#include <algorithm>
#include <optional>

namespace console::host {

namespace {
int ceil_div(int a, int b) { return (a + b - 1) / b; }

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
  if (w * 3 >= h * 4) {
    p.height = output.height;
    p.width = static_cast<int>((h * 4 + 1) / 3);
    p.width = std::min(p.width, output.width);
  } else {
    p.width = output.width;
    p.height = static_cast<int>((w * 3 + 2) / 4);
    p.height = std::min(p.height, output.height);
  }
  p.x = (output.width - p.width) / 2;
  p.y = (output.height - p.height) / 2;
  return p;
}

std::vector<int> scanline_rows(Scaling scaling, int source, int placed) {
  std::vector<int> rows;
  if (scaling != Scaling::crt || source <= 0 || placed < 2 * source) return rows;
  rows.reserve(static_cast<std::size_t>(source));
  // Row y's centre, (y + 1/2) * source / placed, is in source row `under`.
  const auto under = [&](long long y) { return (2 * y + 1) * source / (2LL * placed); };
  for (int y = 0; y < placed; ++y)
    if (y + 1 == placed || under(y + 1) != under(y)) rows.push_back(y);
  return rows;
}

Extent integer_factors(Extent source, Extent destination, int max_texture_size) {
  return {factor(source.width, destination.width, max_texture_size),
          factor(source.height, destination.height, max_texture_size)};
}

namespace {
// The largest whole multiples (k across, m down) that fit, m nearest to
// k times the rows a 4:3 picture of that width would have; nothing when
// not even k = 1 fits.
std::optional<Extent> whole_multiples(Extent source, Extent output, int max_texture_size) {
  const long long sw = source.width, sh = source.height;
  std::optional<Extent> best;
  for (long long k = 1;; ++k) {
    // Rounded half up: k * sw * 3 / (4 * sh).
    const long long m = std::max(1LL, (k * sw * 6 + 4 * sh) / (8 * sh));
    const long long width = k * sw, height = m * sh;
    if (width > output.width || height > output.height) break;
    if (max_texture_size > 0 && (width > max_texture_size || height > max_texture_size)) break;
    best = Extent{static_cast<int>(k), static_cast<int>(m)};
  }
  return best;
}
}  // namespace

Layout scaled_layout(Scaling scaling, Extent source, Extent output, int max_texture_size) {
  const bool picture = source.width > 0 && source.height > 0;
  if (scaling == Scaling::pixel_perfect && picture) {
    if (const auto k = whole_multiples(source, output, max_texture_size)) {
      const int width = source.width * k->width, height = source.height * k->height;
      return {{(output.width - width) / 2, (output.height - height) / 2, width, height}, *k};
    }
  }
  Layout layout;
  layout.place = fit_four_by_three(output);
  if (scaling != Scaling::smooth && picture)
    layout.factors =
        integer_factors(source, {layout.place.width, layout.place.height}, max_texture_size);
  return layout;
}

}  // namespace console::host
