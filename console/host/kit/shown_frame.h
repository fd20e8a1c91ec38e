// A frame as the player sees it: the palette applied, at the mode's own
// size, the text state (which has no pixels of its own) a black 640 x 350.
// The headless host's shots, the window's screenshots and the browser's
// image all show it so.
#pragma once

#include <cstdint>
#include <vector>

#include "../host.h"

namespace console::host {

struct ShownFrame {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> bytes;  // row by row, `channels` bytes a pixel
};

// `channels` 3 gives RGB, 4 RGBA with every pixel opaque. Pixels the frame
// lacks stay black; `out`'s buffer is reused.
void show_frame(const Frame& frame, int channels, ShownFrame& out);

// The screen as a browser's image: opaque RGBA.
using Rgba = ShownFrame;
inline void to_rgba(const Frame& frame, Rgba& out) { show_frame(frame, 4, out); }

}  // namespace console::host
