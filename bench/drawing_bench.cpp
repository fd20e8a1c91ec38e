// The drawing the animations do between two pacing tones, which must stay
// well under two clock ticks (110 ms), and the screen wipe.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <span>

#include "console/circle.h"
#include "console/drawing_string.h"
#include "console/flood_fill.h"
#include "console/image.h"
#include "console/lines.h"
#include "console/screen.h"

namespace {

using console::Point;
using console::Screen;

Screen screen_in_mode(int mode) {
  Screen screen;
  screen.set_mode(mode);
  return screen;
}

// Every pixel of the screen, alternating between two colours neither of
// which is on the screen before it is used. Each wipe is followed by a
// memset of the same screen bytes, timed apart, so fill_over_memset tells
// how far the fill is from memory speed on this machine in this run.
void BM_WipeFill(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  Screen screen = screen_in_mode(static_cast<int>(state.range(0)));
  console::plot_filled_box(screen, {0, 0}, {80, 80}, 4);
  console::plot_box(screen, {200, 100}, {400, 300}, 14);
  const std::span<std::uint8_t> bytes = screen.pixels();
  std::chrono::duration<double> filling{}, setting{};
  int colour = 1;
  for (auto _ : state) {
    const auto start = Clock::now();
    console::plot_flood_fill(screen, {81, 1}, colour, colour);
    benchmark::ClobberMemory();
    const auto filled = Clock::now();
    // The colour the fill just left, so the next wipe still finds nothing of its own.
    std::memset(bytes.data(), colour, bytes.size());
    benchmark::DoNotOptimize(bytes.data());
    benchmark::ClobberMemory();
    const auto set = Clock::now();
    filling += filled - start;
    setting += set - filled;
    state.SetIterationTime(std::chrono::duration<double>(filled - start).count());
    colour = 3 - colour;
  }
  state.SetItemsProcessed(state.iterations() * screen.width() * screen.height());
  state.counters["fill_over_memset"] = filling / setting;
}
BENCHMARK(BM_WipeFill)->Arg(9)->Arg(12)->UseManualTime()->Unit(benchmark::kMicrosecond);

// One step of the tile flight: six replacing puts and six exclusive-or puts
// of 81 × 81 images in mode 9.
void BM_TwelvePuts(benchmark::State& state) {
  Screen screen = screen_in_mode(9);
  console::plot_filled_box(screen, {0, 0}, {80, 80}, 4);
  console::plot_filled_box(screen, {20, 10}, {60, 70}, 14);
  std::array<console::ImageBuffer, 6> tiles;
  for (auto& tile : tiles) {
    tile.bytes.resize(3604);
    console::capture_image(screen, {0, 0}, {80, 80}, tile);
  }
  const std::array<Point, 6> at = {
      {{120, 65}, {340, 65}, {519, 65}, {40, 195}, {220, 195}, {439, 195}}};
  for (auto _ : state) {
    for (int k = 0; k < 6; ++k)
      console::put_image(screen, at[k], tiles[k], console::PutMode::replace);
    for (int k = 0; k < 6; ++k) console::put_image(screen, at[k], tiles[k], console::PutMode::xor_);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_TwelvePuts)->Unit(benchmark::kMicrosecond);

// One step of the eye rims (radius 25) and of the disc (radius 40).
void BM_TwoCircles(benchmark::State& state) {
  Screen screen = screen_in_mode(12);
  const int radius = static_cast<int>(state.range(0));
  for (auto _ : state) {
    console::plot_circle(screen, {300, 140}, radius, 2, {}, {}, {});
    console::plot_circle(screen, {300, 140}, radius + 1, 8, {}, {}, {});
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_TwoCircles)->Arg(25)->Arg(40)->Unit(benchmark::kMicrosecond);

// One swing of the tail: its outline and fill, then both in blue.
void BM_TailSwing(benchmark::State& state) {
  Screen screen = screen_in_mode(12);
  console::plot_flood_fill(screen, {5, 5}, 1, 1);
  for (auto _ : state) {
    screen.last_point = {260, 340};
    console::run_drawing_string(screen, "c7 h20 u60 h20 l20 g20 f20 e10 f10 d40 f40");
    console::plot_flood_fill(screen, {220, 260}, 8, 7);
    screen.last_point = {260, 340};
    console::run_drawing_string(screen, "c1 h20 u60 h20 l20 g20 f20 e10 f10 d40 f40 u20");
    console::plot_flood_fill(screen, {220, 260}, 1, 1);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_TailSwing)->Unit(benchmark::kMicrosecond);

}  // namespace
