/*
 * Runs a companion program by a plain call on the caller's own host, and turns frames of palette
 * indices into RGBA bytes. A launch goes from the given name to a companion's file name, and from
 * that to a program of the module. A name that leads to none is only reported on stderr.
 */
#include "module_programs.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

#include "../../program.h"
#include "../ega_colours.h"

namespace console::host {

namespace {
// The text state has no pixels of its own: it is shown as a black screen.
constexpr int kTextStateWidth = 640;
constexpr int kTextStateHeight = 350;

std::string lower_latin(std::string_view name) {
  std::string lower(name);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

}  // namespace

void launch_in_module(Host& host, std::span<const ModuleProgram> programs, std::string_view name,
                      std::span<const Companion> companions) {
  const std::string lower = lower_latin(name);
  for (const Companion& companion : companions) {
    if (lower != lower_latin(companion.dos_name)) continue;
    // A companion whose file is not among the programs does not end the search: a later one of the
    // same name may still match.
    for (const ModuleProgram& program : programs) {
      if (program.file_name != companion.file_name) continue;
      run_on_host(host, program.flow, *program.description);
      // Keys typed for the launched program are not the caller's.
      while (host.take_key()) {
      }
      return;
    }
  }
  std::fprintf(stderr, "%.*s: not found\n", static_cast<int>(name.size()), name.data());
  std::fflush(stderr);
}

void to_rgba(const Frame& frame, Rgba& out) {
  const bool text_state = frame.width == 0;
  out.width = text_state ? kTextStateWidth : frame.width;
  out.height = text_state ? kTextStateHeight : frame.height;
  out.bytes.assign(static_cast<std::size_t>(out.width) * out.height * 4, 0);
  // Opaque everywhere, so the text state and any pixels the frame lacks show as black.
  for (std::size_t i = 0; i < out.bytes.size(); i += 4) out.bytes[i + 3] = 255;
  if (text_state) return;
  std::array<Rgb, 16> colours;
  for (std::size_t c = 0; c < colours.size(); ++c) colours[c] = ega_rgb(frame.palette[c]);
  const std::size_t count = std::min(frame.pixels.size(), out.bytes.size() / 4);
  for (std::size_t i = 0; i < count; ++i) {
    // The mask keeps the index within the 16 colours: 17 reads as colour 1.
    const Rgb c = colours[frame.pixels[i] & 15];
    out.bytes[4 * i] = c.r;
    out.bytes[4 * i + 1] = c.g;
    out.bytes[4 * i + 2] = c.b;
  }
}

}  // namespace console::host
