/*
 * Stretches a picture of 32-bit pixels into a larger output buffer on the CPU, with bars of
 * background around it. Sizes and scaling mode are first turned into tables, one tap per output
 * column and row, which are kept until one of them changes. Each frame then goes through those
 * tables twice: across into a buffer of stretched rows, then down into the output, where scanline
 * rows are also darkened.
 */
#include "cpu_scaler.h"

#include <algorithm>
#include <cstring>

namespace console::host {

// Samples as a linear filter would over the source enlarged `factor` times by repeating pixels,
// without building that enlargement. Only pixels next to a source pixel's edge blend. With source
// 2, factor 2 and out 6, pixel 2 has centre 426 and at 298, so whole is 1: it mixes source 0 and 1
// with weight 42.
std::vector<Tap> stretch_taps(int source, int factor, int out) {
  std::vector<Tap> taps(static_cast<std::size_t>(std::max(out, 0)));
  const int upscaled = source * factor;
  if (source <= 0 || out <= 0) return taps;
  // At the borders a sample may fall outside, so it is held to the edge texel: pixel 0 of that
  // example has at -43 and takes source 0 twice.
  const auto texel = [&](std::int64_t t) { return std::clamp<std::int64_t>(t, 0, upscaled - 1); };
  for (int i = 0; i < out; ++i) {
    // In 256ths of an upscaled texel, rounded down: where the linear filter
    // samples, half a texel back from where the pixel's centre lands.
    const std::int64_t centre = (std::int64_t{2 * i + 1} * upscaled << 8) / (2 * std::int64_t{out});
    const std::int64_t at = centre - 128;
    const std::int64_t whole = at >> 8;  // floor, also below zero
    Tap& tap = taps[static_cast<std::size_t>(i)];
    tap.first = static_cast<int>(texel(whole) / factor);
    tap.second = static_cast<int>(texel(whole + 1) / factor);
    // Both taps on one source pixel need no blend; weight 0 lets `scale` copy instead.
    tap.weight = tap.first == tap.second ? 0 : static_cast<int>(at - (whole << 8));
  }
  return taps;
}

void CpuScaler::prepare(Extent size, Extent out_size, Scaling scaling) {
  if (size == size_ && out_size == out_size_ && scaling == scaling_) return;
  size_ = size;
  out_size_ = out_size;
  scaling_ = scaling;
  const Layout layout = scaled_layout(scaling, size, out_size, 0);
  place_ = layout.place;
  columns_ = stretch_taps(size.width, layout.factors.width, place_.width);
  rows_ = stretch_taps(size.height, layout.factors.height, place_.height);
  scanlines_.assign(static_cast<std::size_t>(std::max(place_.height, 0)), false);
  for (const int y : scanline_rows(scaling, size.height, place_.height))
    scanlines_[static_cast<std::size_t>(y)] = true;
  // One stretched row for each source row, as `rows_` indexes them.
  lines_.resize(static_cast<std::size_t>(size.height) * static_cast<std::size_t>(place_.width));
}

void CpuScaler::scale(std::span<const std::uint32_t> picture, Extent size, std::uint32_t* out,
                      Extent out_size, int pitch, std::uint32_t background, Scaling scaling) {
  prepare(size, out_size, scaling);
  // `pitch` counts pixels, not bytes, since it steps a 32-bit pointer.
  const auto row_of = [&](int y) { return out + static_cast<std::ptrdiff_t>(y) * pitch; };
  // The signs are tested before the casts, which would turn a negative size into a huge one. A
  // picture with too few pixels gives background alone.
  const bool shown = place_.width > 0 && place_.height > 0 && size.width > 0 && size.height > 0 &&
                     picture.size() >= static_cast<std::size_t>(size.width) *
                                           static_cast<std::size_t>(size.height);
  // Black where the picture does not go: all of it, or the bars around it.
  for (int y = 0; y < out_size.height; ++y) {
    std::uint32_t* row = row_of(y);
    if (!shown || y < place_.y || y >= place_.y + place_.height) {
      std::fill_n(row, out_size.width, background);
      continue;
    }
    std::fill_n(row, place_.x, background);
    std::fill_n(row + place_.x + place_.width, out_size.width - place_.x - place_.width,
                background);
  }
  if (!shown) return;

  // Across first, once a source row; then each output row is one stretched
  // row, or a blend of two where it falls between them.
  const std::size_t line_length = static_cast<std::size_t>(place_.width);
  for (int sy = 0; sy < size.height; ++sy) {
    const std::uint32_t* in = picture.data() + static_cast<std::size_t>(sy) * size.width;
    std::uint32_t* line = lines_.data() + static_cast<std::size_t>(sy) * line_length;
    for (std::size_t x = 0; x < line_length; ++x) {
      const Tap& t = columns_[x];
      line[x] = t.weight == 0 ? in[t.first] : blend(in[t.first], in[t.second], t.weight);
    }
  }
  for (int y = 0; y < place_.height; ++y) {
    const Tap& t = rows_[static_cast<std::size_t>(y)];
    std::uint32_t* target = row_of(place_.y + y) + place_.x;
    const std::uint32_t* a = lines_.data() + static_cast<std::size_t>(t.first) * line_length;
    // Tested before the plain copy below, so that a scanline row with weight 0 is darkened too.
    if (scanlines_[static_cast<std::size_t>(y)]) {
      // Darkened towards the background, whose alpha lane it keeps.
      const std::uint32_t* b = lines_.data() + static_cast<std::size_t>(t.second) * line_length;
      for (std::size_t x = 0; x < line_length; ++x)
        target[x] =
            blend(t.weight == 0 ? a[x] : blend(a[x], b[x], t.weight), background, kScanlineShade);
      continue;
    }
    if (t.weight == 0) {
      std::memcpy(target, a, line_length * sizeof(std::uint32_t));
      continue;
    }
    const std::uint32_t* b = lines_.data() + static_cast<std::size_t>(t.second) * line_length;
    for (std::size_t x = 0; x < line_length; ++x) target[x] = blend(a[x], b[x], t.weight);
  }
}

}  // namespace console::host
