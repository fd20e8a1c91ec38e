// Screens for the drawing tests, and the few ways they look at them.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <utility>
#include <vector>

#include "console/errors.h"
#include "console/screen.h"
#include "support/runtime_errors.h"

namespace drawing_test {

using console::Point;
using console::Screen;
using PixelSet = std::set<std::pair<int, int>>;

inline Screen screen_in_mode(int mode) {
  Screen screen;
  EXPECT_TRUE(screen.set_mode(mode));
  return screen;
}

inline PixelSet pixels_of_colour(const Screen& screen, int colour) {
  PixelSet set;
  const auto pixels = screen.pixels();
  for (std::size_t i = 0; i < pixels.size(); ++i)
    if (pixels[i] == colour)
      set.insert({static_cast<int>(i % screen.width()), static_cast<int>(i / screen.width())});
  return set;
}

inline std::size_t count_of_colour(const Screen& screen, int colour) {
  const auto pixels = screen.pixels();
  return static_cast<std::size_t>(std::count(pixels.begin(), pixels.end(), colour));
}

inline std::vector<std::uint8_t> copy_of(const Screen& screen) {
  return {screen.pixels().begin(), screen.pixels().end()};
}

// Every pixel has the colour `expected` gives for its place; a negative
// answer takes any colour. Names the first pixel that differs.
inline testing::AssertionResult pixels_are(const Screen& screen,
                                           const std::function<int(int x, int y)>& expected) {
  for (int y = 0; y < screen.height(); ++y)
    for (int x = 0; x < screen.width(); ++x) {
      const int want = expected(x, y);
      if (want >= 0 && screen.pixel(x, y) != want)
        return testing::AssertionFailure()
               << "(" << x << ", " << y << ") is " << screen.pixel(x, y) << ", not " << want;
    }
  return testing::AssertionSuccess();
}

// The call fails as an illegal function call and leaves pixels and the last
// point as they were.
inline testing::AssertionResult fails_untouched(Screen& screen,
                                                const std::function<void(Screen&)>& call) {
  const auto before = copy_of(screen);
  const Point last = screen.last_point;
  const int code = kravit_test::error_of([&] { call(screen); });
  if (code == 0) return testing::AssertionFailure() << "no error";
  if (code != console::kIllegalFunctionCall) return testing::AssertionFailure() << "error " << code;
  if (copy_of(screen) != before) return testing::AssertionFailure() << "pixels changed";
  if (!(screen.last_point == last)) return testing::AssertionFailure() << "last point moved";
  return testing::AssertionSuccess();
}

}  // namespace drawing_test
