// The window's title: the program's name, the keyboard layout (with a hint
// at the key that switches it, until the player first has), whether the
// sound is off, or for a moment a message about what a host key did. Pure,
// so that every host with a title of its own says the same.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "scaling_mode.h"

namespace console::host {

struct TitleState {
  bool russian = false;
  bool layout_switched = false;  // the player has switched it at least once
  bool muted = false;
};

// A message shown for a moment instead of the layout.
struct PassingMessage {
  enum class Kind { screenshot_saved, screenshot_failed, scaling_chosen, speech_on, speech_off };
  Kind kind = Kind::screenshot_saved;
  std::string detail;  // the file shown ("~/Pictures/..."), or why it failed
  Scaling scaling = Scaling::sharp;
};

PassingMessage screenshot_saved(std::string shown_path);
PassingMessage screenshot_failed(std::string why);
PassingMessage scaling_chosen(Scaling scaling);
PassingMessage speech_switched(bool on);

// How long a passing message stays, in milliseconds.
inline constexpr int kPassingMessageMilliseconds = 3000;

// In UTF-8 with the Russian words, or, where titles cannot carry UTF-8,
// in ASCII (any other byte of a detail becomes '?').
std::string window_title(std::string_view name, const TitleState& state,
                         const std::optional<PassingMessage>& message, bool utf8);

}  // namespace console::host
