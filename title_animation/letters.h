// The six letters of the title, each drawn in yellow on its red tile.
#pragma once

namespace title {

// Letters are 61 rows high, rows 10 to 70 of the tile, within its columns
// 13 to 70, with main strokes 16 pixels wide; (x, y) is the tile's
// top-left corner.
void draw_k(int x, int y);
void draw_r(int x, int y);
void draw_a(int x, int y);
void draw_v(int x, int y);
void draw_i(int x, int y);
void draw_t(int x, int y);

}  // namespace title
