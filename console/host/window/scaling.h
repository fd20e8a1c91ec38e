// Where a frame goes in the window: scaled up by whole pixels first, then
// stretched smoothly onto the largest 4:3 rectangle, as a monitor of the
// time showed both 640 x 350 and 640 x 480 filling the same tube.
#pragma once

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

// Whole-pixel factors per axis that bring the source at least up to the
// destination (so the smooth stretch only ever shrinks a little), as far
// as the largest texture allows; never below 1.
Extent integer_factors(Extent source, Extent destination, int max_texture_size);

}  // namespace console::host
