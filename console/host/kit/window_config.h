// The window as the player left it, remembered between runs in a small
// text file of key=value lines:
//   width=1280
//   height=960
//   fullscreen=no
//   scaling=sharp
//   speech=yes
// (speech only once the player has turned it on or off in the window).
// Reading is pure; a line it cannot take costs that line alone, so that
// one slip of a hand-edit keeps the player's other settings.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "scaling_mode.h"

namespace console::host {

struct WindowConfig {
  std::optional<int> width;  // with height, or neither
  std::optional<int> height;
  std::optional<bool> fullscreen;
  std::optional<Scaling> scaling;
  // As the player last left it with the speech key. (A default, so that
  // the lists of the fields above that tests write stay whole.)
  std::optional<bool> speech = std::nullopt;
  friend bool operator==(const WindowConfig&, const WindowConfig&) = default;
};

// Larger files are not read: this one is a few dozen bytes.
inline constexpr std::size_t kWindowConfigMostBytes = 4096;
// The most a remembered side may be, in window coordinates.
inline constexpr int kWindowConfigMostPixels = 16384;

struct WindowConfigReading {
  WindowConfig config;  // what the lines understood gave
  // "line 3: ...", printable ASCII, in the order of the file; empty when
  // every line was understood.
  std::vector<std::string> problems;
};

// Blank lines and lines starting with '#' are passed over; spaces around
// keys and values, and a CR before the line's end, are allowed. A line not
// understood (or a second one for the same key) is passed over; a width
// without a height, or the other way round, is no size at all. A text
// longer than kWindowConfigMostBytes gives nothing.
WindowConfigReading parse_window_config(std::string_view text);

// Every value the config has, one line each, in the order above.
std::string format_window_config(const WindowConfig& config);

}  // namespace console::host
