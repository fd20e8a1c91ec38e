// Who makes the window's picture: the GPU through SDL's renderer (two GL
// passes), or the CPU into the window's surface where OpenGL itself runs
// on the CPU and those passes would cost far more than doing it directly.
#pragma once

#include <optional>
#include <string_view>

namespace console::host {

enum class Presenter { gpu, cpu };
enum class PresenterChoice { by_renderer, gpu, cpu };

// True for SDL's own software renderer and for OpenGL drivers that
// rasterise on the CPU (Mesa's llvmpipe, softpipe and swrast).
bool is_software_rasteriser(std::string_view sdl_renderer, std::string_view gl_renderer);

// KRAVIT_PRESENTER: "cpu" or "gpu" force one, unset or empty leaves it to
// the renderer; anything else is nothing (the caller says so).
std::optional<PresenterChoice> presenter_asked(const char* value);

}  // namespace console::host
