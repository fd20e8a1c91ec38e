// How the window shows the screen, as the player chooses it: on the
// command line, in the remembered settings, and with Ctrl+F12.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace console::host {

enum class Scaling {
  // Scaled up by whole pixels, then stretched smoothly onto the largest
  // 4:3 rectangle: crisp, and filling the window.
  sharp,
  // Whole multiples only, black around them: every pixel the same size.
  pixel_perfect,
  // One smooth stretch onto the largest 4:3 rectangle.
  smooth,
  // Sharp, with each source row's last output row a little darker, as the
  // gaps between a tube's scanlines were.
  crt,
};

// Each way with its names, in the order Ctrl+F12 turns through them: the name
// the option and the settings file use, and the one the title shows.
struct ScalingNames {
  Scaling scaling;
  std::string_view name;
  std::string_view russian;
};
inline constexpr std::array<ScalingNames, 4> kScalings = {{
    {Scaling::sharp, "sharp", "чёткий"},
    {Scaling::pixel_perfect, "pixel-perfect", "пиксель в пиксель"},
    {Scaling::smooth, "smooth", "сглаженный"},
    {Scaling::crt, "crt", "ЭЛТ"},
}};

std::string_view scaling_name(Scaling scaling);
std::string_view russian_scaling_name(Scaling scaling);
std::optional<Scaling> scaling_named(std::string_view name);

// The one Ctrl+F12 turns to: sharp, pixel-perfect, smooth, crt, and round again.
Scaling next_scaling(Scaling scaling);

}  // namespace console::host
