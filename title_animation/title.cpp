// start: the title animation. Six tiles with the letters of KRAVIT fly
// together into one row, a tune plays, a key ends it.
#include "title.h"

#include <array>
#include <cmath>

#include "console/console.h"
#include "letters.h"

namespace title {

namespace {
using namespace console;

constexpr int kRed = 4;
constexpr std::size_t kImageBytes = 3604;  // room for one 81 x 81 tile

struct Tile {
  int x1, y1, x2, y2;  // as drawn and captured
  void (*letter)(int x, int y);
};

// In the order they are drawn and captured: the corners and the middles
// of the top and bottom edges.
const std::array<Tile, 6> kTiles = {{
    {0, 80, 80, 0, draw_a},
    {280, 80, 360, 0, draw_i},
    {560, 80, 640, 0, draw_t},
    {0, 340, 80, 260, draw_k},
    {280, 340, 360, 260, draw_r},
    {560, 340, 640, 260, draw_v},
}};

struct Position {
  int x, y;
};

// Where tile k stands at a step of the flight; all in single precision.
Position position(std::size_t k, float step) {
  const int down = static_cast<int>(std::floor(step * 13 / 24));
  const int half = static_cast<int>(std::floor(step / 2));
  const int third = static_cast<int>(std::floor(step / 3));
  switch (k) {
    case 0:
      return {static_cast<int>(step), down};
    case 1:
      return {280 + half, down};
    case 2:
      return {559 - third, down};
    case 3:
      return {third, 260 - down};
    case 4:
      return {280 - half, 260 - down};
    default:
      return {560 - static_cast<int>(step), 260 - down};
  }
}

void put_tiles(const std::array<ImageBuffer, 6>& images, float step, PutMode mode) {
  for (std::size_t k = 0; k < images.size(); ++k) {
    const Position p = position(k, step);
    put_image(p.x, p.y, images[k], mode);
  }
}

}  // namespace

void title_animation() {
  clear_screen();
  set_screen_mode(9);
  set_colours(14, 1);
  // The flight shows nothing a player who cannot see it would hear of: say
  // what it is, how long it takes (240 steps of 2 ticks) and how it ends.
  announce(
      "Заставка KRAVIT, около 26 секунд. Любая клавиша закончит её, когда буквы встанут в ряд.");

  for (const Tile& t : kTiles) fill_box(t.x1, t.y1, t.x2, t.y2, kRed);
  for (const Tile& t : kTiles) t.letter(std::min(t.x1, t.x2), std::min(t.y1, t.y2));

  std::array<ImageBuffer, 6> images;
  for (std::size_t k = 0; k < kTiles.size(); ++k) {
    images[k].bytes.resize(kImageBytes);
    const Tile& t = kTiles[k];
    get_image(t.x1, t.y1, t.x2, t.y2, images[k]);
  }

  // No pixel has colour 1 yet: the fill takes the whole screen, tiles too.
  flood_fill(81, 1, 1, 1);

  float step = 1;
  for (; step <= 240; step += 1) {
    put_tiles(images, step, PutMode::replace);
    sound_tone(20000, 2);
    put_tiles(images, step, PutMode::xor_);
  }
  put_tiles(images, step, PutMode::replace);  // the final frame, at step 241

  play_music("MBo3L8ED+ED+Eo2Bo3DCL2o2A");
  announce("Кравит. Нажмите любую клавишу, чтобы пропустить заставку.");
  wait_for_key();
}

}  // namespace title
