// Drawing strings: a pen moved by a string of short commands.
#pragma once

#include <string_view>

#include "screen.h"

namespace console {

// Runs the drawing string from last_point, leaving last_point at the pen's
// final position. Commands, in upper or lower case, each directly followed
// by its decimal number n:
//   C n  pen colour 0 to 15 for the rest of this string only; before the
//        first C the pen draws in the screen's foreground colour
//   U D L R n      a line n pixels up, down, left or right
//   E F G H n      n pixels up-right, down-right, down-left, up-left
// Each move is a straight line from the pen to its new place, both included.
// Blanks may stand before a command and at the end. Illegal function call,
// with nothing drawn and last_point kept: any other character, a command
// without its number, a colour above 15, a move above 32767 pixels, a pen
// driven beyond the range of int coordinates.
void run_drawing_string(Screen& screen, std::string_view commands);

}  // namespace console
