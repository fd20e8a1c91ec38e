// Checks shared by the console's unit tests: what a text cell shows, whether
// an operation failed as an illegal function call, and a headless host that
// keeps the frame on show each time the console waits for keys.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "console/console_core.h"
#include "console/errors.h"
#include "console/glyphs.h"
#include "console/host/headless/headless_host.h"
#include "console/host/headless/script.h"
#include "support/runtime_errors.h"

namespace kravit_test {

// Pixels as the console holds them or as the host last showed them.
struct Pixels {
  std::span<const std::uint8_t> data;
  int width = 640;
  int cell_height = 14;
  int at(int x, int y) const { return data[static_cast<std::size_t>(y) * width + x]; }
};

inline Pixels pixels_of(const console::Screen& screen) {
  return {screen.pixels(), screen.width(), screen.cell_height()};
}

// The cell holds the font's glyph of `byte` in `colour`, every other pixel colour 0.
inline testing::AssertionResult cell_shows(const Pixels& p, int row, int column, std::uint8_t byte,
                                           int colour) {
  const std::uint8_t* glyph =
      p.cell_height == 14 ? &console::kGlyphs8x14[byte * 14u] : &console::kGlyphs8x16[byte * 16u];
  for (int dy = 0; dy < p.cell_height; ++dy)
    for (int dx = 0; dx < 8; ++dx) {
      const int want = (glyph[dy] & (0x80 >> dx)) ? colour : 0;
      const int got = p.at(8 * (column - 1) + dx, p.cell_height * (row - 1) + dy);
      if (got != want)
        return testing::AssertionFailure()
               << "cell (" << row << ", " << column << ") should show byte " << int{byte}
               << " in colour " << colour << ", but pixel (" << dx << ", " << dy << ") is " << got;
    }
  return testing::AssertionSuccess();
}

// The bytes of `text` in consecutive cells of one row.
inline testing::AssertionResult text_shows(const Pixels& p, int row, int column,
                                           std::string_view text, int colour = 15) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto r = cell_shows(p, row, column + static_cast<int>(i), static_cast<std::uint8_t>(text[i]),
                        colour);
    if (!r) return r;
  }
  return testing::AssertionSuccess();
}

// Every pixel of the cell has `colour`.
inline testing::AssertionResult cell_filled(const Pixels& p, int row, int column, int colour) {
  for (int dy = 0; dy < p.cell_height; ++dy)
    for (int dx = 0; dx < 8; ++dx) {
      const int got = p.at(8 * (column - 1) + dx, p.cell_height * (row - 1) + dy);
      if (got != colour)
        return testing::AssertionFailure() << "cell (" << row << ", " << column << ") pixel (" << dx
                                           << ", " << dy << ") is " << got << ", not " << colour;
    }
  return testing::AssertionSuccess();
}

inline testing::AssertionResult row_blank(const Pixels& p, int row) {
  for (int column = 1; column <= 80; ++column) {
    auto r = cell_filled(p, row, column, 0);
    if (!r) return r;
  }
  return testing::AssertionSuccess();
}

// The operation stops the program with error 5, illegal function call.
inline testing::AssertionResult fails_with_error_5(const std::function<void()>& operation) {
  const int code = error_of(operation);
  if (code == console::kIllegalFunctionCall) return testing::AssertionSuccess();
  if (code == 0) return testing::AssertionFailure() << "did not fail";
  return testing::AssertionFailure() << "failed with error " << code;
}

// Hands its script over one batch of keys per wait, as a user typing while
// the program waits would, and keeps the frame that was on show at each wait.
class WaitRecordingHost : public console::host::HeadlessHost {
 public:
  explicit WaitRecordingHost(std::string_view script)
      : HeadlessHost(console::host::parse_script(script),
                     12 * 3600 * console::host::kUnitsPerSecond, ".") {}

  void wait(std::optional<console::host::Time> deadline) override {
    frames.push_back(shown_pixels());
    HeadlessHost::wait(deadline);
  }

  Pixels frame(std::size_t i) const { return {frames.at(i), 640, 14}; }

  std::vector<std::vector<std::uint8_t>> frames;
};

// A console in mode 9 on a scripted host.
struct ScriptedConsole {
  explicit ScriptedConsole(std::string_view script) : host(script), console(host) {
    console.set_screen_mode(9);
  }
  Pixels screen() const { return pixels_of(console.screen()); }

  WaitRecordingHost host;
  console::Console console;
};

}  // namespace kravit_test
