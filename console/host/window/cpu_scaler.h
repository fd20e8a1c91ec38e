// The window's picture made on the CPU, for where OpenGL is itself a
// software rasteriser and two GL passes a picture would cost a core: the
// same shape as the GPU path (the layout's whole-pixel upscale, then a
// smooth stretch onto its rectangle, black around it), sampled the way a
// linear filter samples the upscaled picture; for crt its scanline rows
// are then darkened towards the background.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "../kit/scaling.h"

namespace console::host {

// Where one output column (or row) samples the upscaled picture: between
// source pixels `first` and `second`, `weight` / 256 of the way.
struct Tap {
  int first = 0;
  int second = 0;
  int weight = 0;  // 0 to 256
  friend bool operator==(const Tap&, const Tap&) = default;
};

// The taps of `out` output pixels showing `source` pixels scaled up by
// `factor` first: the centre of output pixel i lands at (i + 1/2) * upscaled
// / out in the upscaled picture, whose texels are clamped at its edges.
std::vector<Tap> stretch_taps(int source, int factor, int out);

class CpuScaler {
 public:
  // Paints `picture` (width x height, 32-bit pixels of four 8-bit lanes)
  // into `out` (rows `pitch` pixels apart): black (`background`) outside
  // the scaling's placement, the stretched picture inside.
  void scale(std::span<const std::uint32_t> picture, Extent size, std::uint32_t* out,
             Extent out_size, int pitch, std::uint32_t background,
             Scaling scaling = Scaling::sharp);

 private:
  void prepare(Extent size, Extent out_size, Scaling scaling);

  Extent size_;
  Extent out_size_;
  Scaling scaling_ = Scaling::sharp;
  Placement place_;
  std::vector<Tap> columns_;
  std::vector<Tap> rows_;
  std::vector<bool> scanlines_;       // per placed row: darkened, for crt
  std::vector<std::uint32_t> lines_;  // each source row stretched across
};

// Blends two pixels lane by lane, `weight` / 256 of the way from a to b.
constexpr std::uint32_t blend(std::uint32_t a, std::uint32_t b, int weight) {
  const std::uint32_t w = static_cast<std::uint32_t>(weight), v = 256 - w;
  const std::uint32_t even = ((a & 0x00FF00FFu) * v + (b & 0x00FF00FFu) * w) >> 8 & 0x00FF00FFu;
  const std::uint32_t odd = ((a >> 8 & 0x00FF00FFu) * v + (b >> 8 & 0x00FF00FFu) * w) & 0xFF00FF00u;
  return even | odd;
}

}  // namespace console::host
