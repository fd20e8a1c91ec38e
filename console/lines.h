// Straight lines and rectangles into the screen, clipped.
#pragma once

#include "screen.h"

namespace console {

void plot_line(Screen& screen, Point from, Point to, int colour);
void plot_box(Screen& screen, Point a, Point b, int colour);
void plot_filled_box(Screen& screen, Point a, Point b, int colour);

}  // namespace console
