// The PC keyboard as both hosts describe it: scan codes of set 1 for the
// keys of the main block, the Russian ЙЦУКЕН layout over the same keys,
// and the names of keys without a character.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "../host.h"

namespace console::host {

// The scan code of the key that types this code page 866 character on a
// US or a Russian ЙЦУКЕН keyboard, or 0 when no key of the main block does.
std::uint8_t scan_code_of(std::uint8_t character);

// What the key at `scan` types in the ЙЦУКЕН layout, as a code page 866
// byte (upper case with Shift), or nothing for keys it leaves alone.
std::optional<std::uint8_t> russian_character(std::uint8_t scan, bool shifted);

// A key by its script name ("Enter", "F10", "Up", ...), or nothing.
std::optional<KeyPress> named_key(std::string_view name);

}  // namespace console::host
