// Which renderer SDL gives a window on this display, asked of a copy of
// this program that does nothing else. The OpenGL driver that answers
// (Mesa's software one brings some 50 MB of LLVM with it) is loaded into
// that copy only, and into this process only when it draws through it.
#pragma once

#include <SDL.h>

#include <optional>
#include <string>
#include <string_view>

namespace console::host {

struct RendererNames {
  std::string sdl;  // SDL's name for its renderer: "opengl", "software", ...
  std::string gl;   // the OpenGL driver's GL_RENDERER; empty when not OpenGL
  bool operator==(const RendererNames&) const = default;
};

// The names of the renderer a window of this process would get from the
// video driver named; nothing when the copy cannot be started, fails, or
// has not answered within a few seconds.
std::optional<RendererNames> probe_renderer(std::string_view video_driver);

// The names of this renderer, whose OpenGL context (if any) is current.
RendererNames names_of(SDL_Renderer* renderer);

// The probe's answer as it is printed, and back.
std::string printed(const RendererNames& names);
std::optional<RendererNames> read_printed(std::string_view text);

}  // namespace console::host
