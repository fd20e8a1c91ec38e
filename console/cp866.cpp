/*
 * Converts whole strings between UTF-8 and code page 866, one character per step. Towards 866, a
 * single malformed sequence or unmapped character discards all output so far; the way back has no
 * failure result.
 */
#include "cp866.h"

namespace console {

std::optional<std::string> utf8_to_cp866(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t pos = 0; pos < utf8.size();) {
    const auto c = next_utf8(utf8, pos);
    if (!c) return std::nullopt;
    const auto b = cp866_byte(*c);
    if (!b) return std::nullopt;
    out.push_back(static_cast<char>(*b));
  }
  return out;
}

std::string cp866_to_utf8(std::string_view cp866) {
  std::string out;
  for (const char ch : cp866) {
    const char32_t c = cp866_code_point(static_cast<std::uint8_t>(ch));
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      // Cyrillic takes this branch: 0410h becomes D0 90.
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      // Box drawing needs three bytes: 2500h becomes E2 94 80.
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

}  // namespace console
