// SDL's keyboard events as the PC keyboard would have delivered them: a
// code page 866 character and a set-1 scan code per press. Pure: no SDL
// call, only its event values, so it can be checked without a display.
#pragma once

#include <SDL_keycode.h>
#include <SDL_scancode.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "../host.h"
#include "../kit/window_keys.h"

namespace console::host {

// The set-1 scan code of the physical key (the cursor block shares the
// keypad's codes), or 0.
std::uint8_t pc_scan_code(SDL_Scancode scancode);

// The press of a key that types no host text: function and cursor keys,
// Enter, Backspace, Esc, Tab and the keypad. Nothing for keys whose
// character comes with the text event, or that deliver nothing at all.
std::optional<KeyPress> press_without_text(SDL_Scancode scancode, std::uint16_t modifiers);

// Follows one window's key and text events. A key event decides whether
// the text event SDL sends right after it still carries the character
// (the host's layout) or has been answered already (Ctrl+letter, the
// built-in Russian layout, keys without text).
class KeyTranslator {
 public:
  // What the window's own keys do (kWindowKeys), which never reach the
  // program.
  using Action = WindowAction;

  Action key_down(SDL_Scancode scancode, SDL_Keycode keycode, std::uint16_t modifiers, bool repeat,
                  std::vector<KeyPress>& out);
  Action key_up(SDL_Scancode scancode);
  void text_input(std::string_view utf8, std::vector<KeyPress>& out);
  // The keys the program has trapped (by scan code): a window key among
  // them gives way, its presses going to the program.
  void set_trapped(std::span<const std::uint8_t> scan_codes) {
    trapped_.assign(scan_codes.begin(), scan_codes.end());
  }
  // A key released while another window had the focus never reports.
  void focus_lost() { alone_ = SDL_SCANCODE_UNKNOWN; }

  bool russian() const { return russian_; }

 private:
  bool russian_ = false;
  std::vector<std::uint8_t> trapped_;
  // A window key acting alone, pressed and nothing else since.
  SDL_Scancode alone_ = SDL_SCANCODE_UNKNOWN;
  bool text_answered_ = false;  // the pending text event is answered already
  std::uint8_t text_scan_ = 0;  // the key the pending text event belongs to
};

}  // namespace console::host
