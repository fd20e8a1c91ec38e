// The flood fill: the area around a point bounded by one colour.
#pragma once

#include "screen.h"

namespace console {

// Paints the run of non-border pixels through `seed` in `fill`, then every
// run above or below a painted run that shares a column with it, spreading
// up, down, left and right, never diagonally. A run found in which no pixel
// changed (all of it already in `fill`) is a barrier: it is not spread from.
// The seed run is always spread from. A seed off the screen or on a border
// pixel paints nothing. Colours outside 0 to 15 are an illegal function
// call. Afterwards last_point is the seed.
void plot_flood_fill(Screen& screen, Point seed, int fill, int border);

}  // namespace console
