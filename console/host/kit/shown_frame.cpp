/*
 * Turns palette-indexed pixels into packed RGB or RGBA bytes: the buffer is first sized and filled
 * with black, then overwritten with as many pixels as the frame supplies.
 */
#include "shown_frame.h"

#include <algorithm>
#include <array>

#include "../ega_colours.h"

namespace console::host {

namespace {
constexpr int kTextStateWidth = 640;
constexpr int kTextStateHeight = 350;
}  // namespace

void show_frame(const Frame& frame, int channels, ShownFrame& out) {
  const bool text_state = frame.width == 0;
  out.width = text_state ? kTextStateWidth : frame.width;
  out.height = text_state ? kTextStateHeight : frame.height;
  const auto step = static_cast<std::size_t>(channels);
  out.bytes.assign(static_cast<std::size_t>(out.width) * out.height * step, 0);
  // The fill left alpha at 0 too, so it is raised here, before the text state returns early.
  if (channels == 4)
    for (std::size_t i = 3; i < out.bytes.size(); i += 4) out.bytes[i] = 255;
  if (text_state) return;
  std::array<Rgb, 16> colours;
  for (std::size_t c = 0; c < colours.size(); ++c) colours[c] = ega_rgb(frame.palette[c]);
  // The smaller count keeps reads and writes in bounds when the pixels and the stated size
  // disagree.
  const std::size_t count = std::min(frame.pixels.size(), out.bytes.size() / step);
  for (std::size_t i = 0; i < count; ++i) {
    const Rgb c = colours[frame.pixels[i] & 15];
    out.bytes[step * i] = c.r;
    out.bytes[step * i + 1] = c.g;
    out.bytes[step * i + 2] = c.b;
  }
}

}  // namespace console::host
