// The browser's names of the keys (KeyboardEvent.code) as the scan codes
// the window's key translation takes, so both hosts turn keys into PC key
// presses by the same tables.
#pragma once

#include <SDL_scancode.h>

#include <cstdint>
#include <string_view>

namespace console::host {

// The key with this `code`, or SDL_SCANCODE_UNKNOWN.
SDL_Scancode scancode_of_dom_code(std::string_view code);

// The modifier bits the page sends with a key event.
enum DomModifier : std::uint16_t {
  kDomShift = 1,
  kDomCtrl = 2,
  kDomAlt = 4,
  kDomMeta = 8,
  kDomCapsLock = 16,
  kDomNumLock = 32,
};

// The same as SDL's modifier bits.
std::uint16_t sdl_modifiers(std::uint16_t dom_modifiers);

}  // namespace console::host
