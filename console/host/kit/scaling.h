// Where a frame goes in the window. A monitor of the time showed both
// 640 x 350 and 640 x 480 filling the same 4:3 tube, so mode 9's pixels
// are tall. Four ways to show it (the player's `Scaling`):
//  - sharp: scaled up by whole pixels first, then stretched smoothly onto
//    the largest 4:3 rectangle;
//  - crt: laid out as sharp, with scanlines (`scanline_rows`) over it;
//  - smooth: one smooth stretch onto that rectangle;
//  - pixel-perfect: whole multiples in both axes, black around them. Across
//    the largest k that fits, down the whole multiple nearest to k times
//    the 4:3 height (480 rows for 640 columns, so k * 480 / 350 in mode 9:
//    1 for 1, 3 for 2, 4 for 3, 5 for 4), the largest k whose pair fits.
//    A window smaller than the screen itself has no whole multiple: it is
//    shown as sharp shows it.
#pragma once

#include <vector>

#include "scaling_mode.h"

namespace console::host {

struct Extent {
  int width = 0;
  int height = 0;
  friend bool operator==(const Extent&, const Extent&) = default;
};

struct Placement {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const Placement&, const Placement&) = default;
};

// The largest 4:3 rectangle centred in the output, black bars around it.
Placement fit_four_by_three(Extent output);

// The rectangle the picture fills and the whole-pixel factors it is scaled
// up by before it is stretched onto that rectangle (none: 1 x 1).
struct Layout {
  Placement place;
  Extent factors{1, 1};
  friend bool operator==(const Layout&, const Layout&) = default;
};

// The layout of a `source` picture in an `output` of that many pixels;
// `max_texture_size` (0: no limit) bounds the upscaled picture.
Layout scaled_layout(Scaling scaling, Extent source, Extent output, int max_texture_size);

// A tube's scanlines over the picture, for crt: of the `placed` rows that
// show `source` rows, the last row of each source row (the one under whose
// centre it is), counted from the placement's top. None where a source row
// has fewer than two rows: every row would be darkened, or a moiré of them.
std::vector<int> scanline_rows(Scaling scaling, int source, int placed);

// How far a scanline row goes towards black, in 256ths: to 75 %.
inline constexpr int kScanlineShade = 64;

// Whole-pixel factors per axis that bring the source at least up to the
// destination (so the smooth stretch only ever shrinks a little), as far
// as the largest texture allows; never below 1.
Extent integer_factors(Extent source, Extent destination, int max_texture_size);

}  // namespace console::host
