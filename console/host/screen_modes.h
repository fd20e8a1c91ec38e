// The graphics modes the programs draw in and their shapes: the console's
// screen takes them on, and a host that is handed frames from elsewhere
// (the launch server, from a launched program) accepts only their sizes.
// Header-only, beneath both: a host serves the core and never calls into it.
#pragma once

#include <array>

namespace console::host {

struct ScreenMode {
  int mode;  // the number a program selects it by
  int width, height;
  int text_rows, cell_height;
};

// EGA 640 x 350 and VGA 640 x 480.
inline constexpr std::array<ScreenMode, 2> kScreenModes = {{
    {9, 640, 350, 25, 14},
    {12, 640, 480, 30, 16},
}};

}  // namespace console::host
