/*
 * Turns a command string into a list of coloured line segments, then plots them in order. The pen
 * starts at the screen's last point, and each segment begins where the one before it ended. Colour
 * changes stay in the parser's own copy, so the screen's foreground is left alone.
 */
#include "drawing_string.h"

#include <cctype>
#include <cstdint>
#include <limits>
#include <vector>

#include "errors.h"
#include "lines.h"

namespace console {

namespace {

constexpr std::int64_t kLargestMove = 32767;

[[noreturn]] void illegal_function_call() { throw RuntimeError(kIllegalFunctionCall); }

struct Stroke {
  Point from, to;
  int colour;
};

struct Direction {
  char command;
  int dx, dy;
};
constexpr Direction kDirections[] = {{'U', 0, -1}, {'D', 0, 1}, {'L', -1, 0}, {'R', 1, 0},
                                     {'E', 1, -1}, {'F', 1, 1}, {'G', -1, 1}, {'H', -1, -1}};

bool fits_int(std::int64_t v) {
  return v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max();
}

// The whole string is read before anything is drawn, so a bad command
// leaves the screen as it was.
std::vector<Stroke> read_strokes(std::string_view s, Point pen, int colour) {
  std::vector<Stroke> strokes;
  std::size_t i = 0;
  for (;;) {
    while (i < s.size() && s[i] == ' ') ++i;
    if (i == s.size()) return strokes;
    // The cast matters where char is signed: bytes from 80h up would be negative, which toupper
    // and isdigit do not accept.
    const char command = static_cast<char>(std::toupper(static_cast<unsigned char>(s[i++])));
    if (i == s.size() || !std::isdigit(static_cast<unsigned char>(s[i]))) illegal_function_call();
    std::int64_t n = 0;
    for (; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); ++i) {
      n = n * 10 + (s[i] - '0');
      // Tested after each digit, so n never passes 327679 and a long run of digits cannot
      // overflow.
      if (n > kLargestMove) illegal_function_call();
    }
    if (command == 'C') {
      if (n > 15) illegal_function_call();
      colour = static_cast<int>(n);
      continue;
    }
    const Direction* d = nullptr;
    for (const Direction& candidate : kDirections)
      if (candidate.command == command) d = &candidate;
    if (!d) illegal_function_call();
    // The 64-bit n widens the sums, so they cannot overflow before fits_int judges them. E5 from
    // (10, 10) gives (15, 5).
    const std::int64_t x = pen.x + d->dx * n, y = pen.y + d->dy * n;
    if (!fits_int(x) || !fits_int(y)) illegal_function_call();
    const Point to{static_cast<int>(x), static_cast<int>(y)};
    strokes.push_back({pen, to, colour});
    pen = to;
  }
}

}  // namespace

void run_drawing_string(Screen& screen, std::string_view commands) {
  const std::vector<Stroke> strokes = read_strokes(commands, screen.last_point, screen.foreground);
  for (const Stroke& s : strokes) plot_line(screen, s.from, s.to, s.colour);
  // Blanks or colour commands alone give no strokes, and back() needs at least one.
  if (!strokes.empty()) screen.last_point = strokes.back().to;
}

}  // namespace console
