// The window's title: the program's name, the keyboard layout (with a hint
// at the key that switches it, until the player first has), whether the
// sound is off, or for a moment a message about what a host key did. Pure,
// so that every host with a title of its own says the same.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "../host.h"
#include "scaling_mode.h"

namespace console::host {

struct TitleState {
  bool russian = false;
  bool layout_switched = false;  // the player has switched it at least once
  bool muted = false;
};

// A message shown for a moment instead of the layout, or the layout again
// with the hint at the key that switches it.
struct PassingMessage {
  enum class Kind {
    screenshot_saved,
    screenshot_failed,
    scaling_chosen,
    speech_on,
    speech_off,
    speech_unavailable,
    layout_hint
  };
  Kind kind = Kind::screenshot_saved;
  std::string detail;  // the file shown ("~/Pictures/..."), or why it failed
  Scaling scaling = Scaling::sharp;
};

PassingMessage screenshot_saved(std::string shown_path);
PassingMessage screenshot_failed(std::string why);
PassingMessage scaling_chosen(Scaling scaling);
PassingMessage speech_switched(bool on);
// Speech asked for and failed: it is off.
PassingMessage speech_unavailable();
PassingMessage layout_hint();

// How long a passing message stays, in milliseconds.
inline constexpr int kPassingMessageMilliseconds = 3000;
// How long the hint at the layout key comes back for when Latin letters
// are typed: longer than a message, as the player reads it (or hears it
// read) in the middle of typing.
inline constexpr int kLayoutHintMilliseconds = 4000;

// The title's passing message and the moment it goes, in a host's
// milliseconds. Each member returns whether the title changed.
class PassingTitle {
 public:
  // For kPassingMessageMilliseconds from `now_ms`, in place of any other.
  bool show(PassingMessage message, std::uint64_t now_ms);
  // The keys just typed. The programs take only Russian letters, so Latin
  // ones typed under LAT bring the hint at the layout key back for a
  // moment (from the last of them); nothing else is said or shown.
  bool typed(std::span<const KeyPress> keys, bool russian, std::uint64_t now_ms);
  // The layout was switched: the hint has done its work.
  bool layout_switched();
  // Its moment over at `now_ms`, the message goes.
  bool expire(std::uint64_t now_ms);

  const std::optional<PassingMessage>& message() const { return message_; }
  // When the message goes; nothing while none is shown.
  std::optional<std::uint64_t> until() const;

 private:
  std::optional<PassingMessage> message_;
  std::uint64_t until_ms_ = 0;
};

// In UTF-8 with the Russian words, or, where titles cannot carry UTF-8,
// in ASCII (any other byte of a detail becomes '?').
std::string window_title(std::string_view name, const TitleState& state,
                         const std::optional<PassingMessage>& message, bool utf8);

}  // namespace console::host
