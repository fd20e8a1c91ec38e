#include "circle.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numbers>
#include <vector>

#include "errors.h"

namespace console {

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;
// Arc ends are inclusive within this much, so that π as a program writes it
// in single precision (3.1415927, a little above π) still takes the pixel
// straight left. One pixel at the largest radius spans 3e-5 radians.
constexpr double kAngleSlack = 1e-6;
// The largest coordinate a program can name.
constexpr double kLargestRadius = 32767;

[[noreturn]] void illegal_function_call() { throw RuntimeError(kIllegalFunctionCall); }

int round_to_pixel(double v) { return static_cast<int>(std::floor(v + 0.5)); }

struct Offset {
  int x, y;
};

// One quarter of the outline, x and y ≥ 0 (y counts up), in order along the
// curve from (0, ry) to (rx, 0). Where the curve is flatter than 45° it is
// sampled once per column, where it is steeper once per row, so the pixels
// follow the curve closely and, with the two samplings overlapping a little
// around 45°, every step is to a neighbour. Corner pixels that the step
// does not need are then dropped, leaving a one-pixel-thin curve.
std::vector<Offset> quarter(int rx, int ry) {
  std::vector<Offset> points;
  if (rx == 0 || ry == 0) {
    for (int y = ry; y >= 0; --y) points.push_back({0, y});
    for (int x = 1; x <= rx; ++x) points.push_back({x, 0});
    return points;
  }
  const double a = rx, b = ry;
  const double diagonal = std::sqrt(a * a + b * b);
  const int last_column = std::min(rx, static_cast<int>(std::ceil(a * a / diagonal)) + 1);
  const int last_row = std::min(ry, static_cast<int>(std::ceil(b * b / diagonal)) + 1);
  for (int x = 0; x <= last_column; ++x) {
    const double u = x / a;
    points.push_back({x, round_to_pixel(b * std::sqrt(std::max(0.0, 1 - u * u)))});
  }
  for (int y = 0; y <= last_row; ++y) {
    const double v = y / b;
    points.push_back({round_to_pixel(a * std::sqrt(std::max(0.0, 1 - v * v))), y});
  }
  // Both samplings round the same falling curve, so together they form one
  // staircase: ordered by x, then by falling y.
  std::sort(points.begin(), points.end(),
            [](Offset p, Offset q) { return p.x != q.x ? p.x < q.x : p.y > q.y; });
  points.erase(std::unique(points.begin(), points.end(),
                           [](Offset p, Offset q) { return p.x == q.x && p.y == q.y; }),
               points.end());
  std::vector<Offset> thin;
  thin.push_back(points.front());
  for (std::size_t i = 1; i + 1 < points.size(); ++i) {
    const Offset next = points[i + 1];
    const bool touching =
        std::abs(next.x - thin.back().x) <= 1 && std::abs(next.y - thin.back().y) <= 1;
    if (!touching) thin.push_back(points[i]);
  }
  thin.push_back(points.back());
  return thin;
}

// The direction of an offset as seen on the screen (y grows downwards), in
// 0 to 2π.
double direction(int dx, int dy_down) {
  const double angle = std::atan2(static_cast<double>(-dy_down), static_cast<double>(dx));
  return angle < 0 ? angle + kTwoPi : angle;
}

// 2π in single precision lies a little above 2π, so the same slack applies.
bool valid_angle(std::optional<double> angle) {
  return !angle || (*angle >= 0 && *angle <= kTwoPi + kAngleSlack);  // false for NaN
}

}  // namespace

double default_aspect(int mode) { return mode == 9 ? 4.0 / 3.0 * 350.0 / 640.0 : 1.0; }

void plot_circle(Screen& screen, Point centre, double radius, int colour,
                 std::optional<double> start_angle, std::optional<double> end_angle,
                 std::optional<double> aspect) {
  const double ratio = aspect.value_or(default_aspect(screen.mode()));
  if (!(radius >= 0 && radius <= kLargestRadius)) illegal_function_call();
  if (!(ratio > 0 && std::isfinite(ratio))) illegal_function_call();
  if (!valid_angle(start_angle) || !valid_angle(end_angle)) illegal_function_call();
  if (colour < 0 || colour > 15) illegal_function_call();

  // The ratio shrinks the other axis, never the named one, in 1/256 steps.
  const int r = round_to_pixel(radius);
  const double step = std::floor((ratio <= 1 ? ratio : 1 / ratio) * 256 + 0.5) / 256;
  const int shorter = round_to_pixel(r * step);
  const int rx = ratio <= 1 ? r : shorter;
  const int ry = ratio <= 1 ? shorter : r;

  const bool whole = !start_angle && !end_angle;
  const double start = start_angle.value_or(0), end = end_angle.value_or(kTwoPi);
  const auto on_arc = [&](int dx, int dy) {
    if (whole || (dx == 0 && dy == 0)) return true;
    const double angle = direction(dx, dy);
    const auto between = [&](double a) {
      return a >= start - kAngleSlack && a <= end + kAngleSlack;
    };
    // Straight right is both 0 and 2π: an arc ending at 2π reaches it too.
    if (start <= end) return between(angle) || between(angle + kTwoPi);
    return angle >= start - kAngleSlack || angle <= end + kAngleSlack;
  };
  const auto plot = [&](int dx, int dy) {
    const std::int64_t x = std::int64_t{centre.x} + dx, y = std::int64_t{centre.y} + dy;
    if (x < 0 || y < 0 || x >= screen.width() || y >= screen.height()) return;
    if (on_arc(dx, dy)) screen.plot(static_cast<int>(x), static_cast<int>(y), colour);
  };

  for (const Offset p : quarter(rx, ry)) {
    plot(p.x, -p.y);
    plot(-p.x, -p.y);
    plot(-p.x, p.y);
    plot(p.x, p.y);
  }
  screen.last_point = centre;
}

}  // namespace console
