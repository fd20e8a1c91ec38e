// Ellipses and arcs of ellipses, clipped to the screen.
#pragma once

#include <optional>

#include "screen.h"

namespace console {

// The vertical-to-horizontal radius ratio that looks round on a 4:3
// display: 4/3 × 350/640 in mode 9, 1 in mode 12 (and any other state).
double default_aspect(int mode);

// The outline of the ellipse centred on `centre`, or of its arc from
// `start_angle` counter-clockwise to `end_angle` (radians, 0 to the right,
// π/2 up as seen on the screen; a start above the end passes through 0).
// A missing start is 0 and a missing end 2π; a missing aspect is the mode's.
// The outline is one 8-connected closed ring of pixels, symmetric about both
// axes, so a fill seeded inside stays inside. An arc keeps the pixels of that
// ring whose direction from the centre lies within the angles, both ends
// included. Radius 0 is the centre pixel alone.
// Illegal function call (nothing drawn): a negative radius, one above 32767,
// an aspect that is not a positive number, an angle outside 0 to 2π
// (negative angles included), a colour outside 0 to 15.
// Afterwards last_point is the centre.
void plot_circle(Screen& screen, Point centre, double radius, int colour,
                 std::optional<double> start_angle, std::optional<double> end_angle,
                 std::optional<double> aspect);

}  // namespace console
