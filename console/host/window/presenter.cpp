/*
 * Recognises OpenGL that runs on the CPU by its renderer names, and reads the setting that can
 * override that choice.
 */
#include "presenter.h"

#include <array>
#include <string>

namespace console::host {

namespace {
// Changes ASCII letters alone, whatever the locale.
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}
}  // namespace

bool is_software_rasteriser(std::string_view sdl_renderer, std::string_view gl_renderer) {
  if (lower(sdl_renderer) == "software") return true;
  const std::string gl = lower(gl_renderer);
  constexpr std::array<std::string_view, 4> kSoftware = {"llvmpipe", "softpipe", "swrast",
                                                         "software rasterizer"};
  // Searched for inside the string, since drivers add details such as versions after the name.
  for (const std::string_view name : kSoftware)
    if (gl.find(name) != std::string::npos) return true;
  return false;
}

// Null counts as empty. The match is exact, so "CPU" gives nothing.
std::optional<PresenterChoice> presenter_asked(const char* value) {
  const std::string_view v = value ? value : "";
  if (v.empty()) return PresenterChoice::by_renderer;
  if (v == "cpu") return PresenterChoice::cpu;
  if (v == "gpu") return PresenterChoice::gpu;
  return std::nullopt;
}

}  // namespace console::host
