// The program's picture drawn into the window, by the GPU through SDL's
// renderer or by the CPU into the window's surface; both give the same
// shape for each of the player's scalings (scaling.h): the layout's
// whole-pixel upscale, then a smooth stretch onto its rectangle, black
// around it.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "../kit/scaling_mode.h"

namespace console::host {

struct FrameCopy {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
  std::array<std::uint8_t, 16> palette{};
  bool is_graphics() const {
    return width > 0 && height > 0 &&
           pixels.size() >= static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  }
};

class WindowPicture {
 public:
  virtual ~WindowPicture() = default;
  // Draws `frame` (black in the text state) and shows it; `changed` when it
  // is not the frame drawn last. False when no picture could be drawn.
  virtual bool draw(const FrameCopy& frame, bool changed, Scaling scaling) = 0;
  // The renderer has lost its textures: they are made again at the next draw.
  virtual void textures_lost() {}
};

// Through `renderer`, which stays the caller's.
std::unique_ptr<WindowPicture> make_gpu_picture(SDL_Renderer* renderer);
// Into the window's surface; nothing when the window has no 32-bit surface.
std::unique_ptr<WindowPicture> make_cpu_picture(SDL_Window* window);

// The frame's pixels as 32-bit pixels of `format`, through its palette of
// EGA colours.
void frame_colours(const FrameCopy& frame, const SDL_PixelFormat& format,
                   std::vector<std::uint32_t>& out);

}  // namespace console::host
