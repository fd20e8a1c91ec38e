/*
 * Turns scaling modes into names and back, and steps through them; scaling_named searches with
 * scaling_name, so each name is written in one place.
 */
#include "scaling_mode.h"

namespace console::host {

std::string_view scaling_name(Scaling scaling) {
  switch (scaling) {
    case Scaling::pixel_perfect:
      return "pixel-perfect";
    case Scaling::smooth:
      return "smooth";
    case Scaling::sharp:
      break;
  }
  return "sharp";
}

std::optional<Scaling> scaling_named(std::string_view name) {
  for (const Scaling scaling : kScalings)
    if (scaling_name(scaling) == name) return scaling;
  return std::nullopt;
}

Scaling next_scaling(Scaling scaling) {
  // From smooth at index 2, (2 + 1) % 3 wraps to sharp.
  for (std::size_t i = 0; i < kScalings.size(); ++i)
    if (kScalings[i] == scaling) return kScalings[(i + 1) % kScalings.size()];
  return Scaling::sharp;
}

}  // namespace console::host
