#include "letters.h"

#include <initializer_list>
#include <utility>

#include "console/console.h"

namespace title {

namespace {
using namespace console;
constexpr int kYellow = 14;

// A closed outline through the points, filled from a point inside it.
void filled_shape(int x, int y, std::initializer_list<std::pair<int, int>> corners,
                  std::pair<int, int> inside) {
  const auto* last = corners.end() - 1;
  draw_line(x + last->first, y + last->second, x + corners.begin()->first,
            y + corners.begin()->second, kYellow);
  for (const auto& [cx, cy] : corners) draw_line_to(x + cx, y + cy, kYellow);
  flood_fill(x + inside.first, y + inside.second, kYellow, kYellow);
}

void bar(int x, int y, int x1, int y1, int x2, int y2) {
  fill_box(x + x1, y + y1, x + x2, y + y2, kYellow);
}

constexpr double kUp = 1.5707963;   // pi / 2
constexpr double kDown = 4.712389;  // 3 pi / 2
}  // namespace

void draw_k(int x, int y) {
  bar(x, y, 13, 10, 28, 70);
  filled_shape(x, y, {{29, 30}, {52, 10}, {70, 10}, {29, 48}}, {45, 25});
  filled_shape(x, y, {{29, 44}, {40, 36}, {70, 70}, {52, 70}}, {50, 60});
}

void draw_r(int x, int y) {
  bar(x, y, 13, 10, 28, 70);  // the stem
  bar(x, y, 13, 10, 45, 25);  // the bowl's top
  bar(x, y, 13, 35, 45, 50);  // and its bottom
  // The bowl's round side: an outer and an inner half ellipse, the ring
  // between them filled.
  draw_circle(x + 45, y + 30, 25, kYellow, kDown, kUp, 0.8);
  draw_circle(x + 45, y + 30, 9, kYellow, kDown, kUp, 0.45);
  flood_fill(x + 62, y + 30, kYellow, kYellow);
  filled_shape(x, y, {{30, 50}, {46, 50}, {70, 70}, {54, 70}}, {50, 60});
}

void draw_a(int x, int y) {
  filled_shape(x, y, {{13, 70}, {34, 10}, {49, 10}, {70, 70}, {54, 70}, {41, 32}, {29, 70}},
               {20, 62});
  bar(x, y, 30, 46, 53, 55);  // the crossbar
}

void draw_v(int x, int y) {
  filled_shape(x, y, {{13, 10}, {29, 10}, {41, 48}, {54, 10}, {70, 10}, {49, 70}, {34, 70}},
               {21, 14});
}

void draw_i(int x, int y) {
  bar(x, y, 25, 10, 56, 20);
  bar(x, y, 33, 10, 48, 70);
  bar(x, y, 25, 60, 56, 70);
}

void draw_t(int x, int y) {
  bar(x, y, 13, 10, 70, 25);
  bar(x, y, 34, 10, 49, 70);
}

}  // namespace title
