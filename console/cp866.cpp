/*
 * Converts text between UTF-8 and code page 866 one character at a time through the header's
 * table, and reduces runs of screen cells to their words.
 */
#include "cp866.h"

namespace console {

std::optional<std::string> utf8_to_cp866(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t pos = 0; pos < utf8.size();) {
    const auto c = next_utf8(utf8, pos);
    // A failed decode leaves pos where it was, so the loop has to end here or it would never
    // advance.
    if (!c) return std::nullopt;
    const auto b = cp866_byte(*c);
    if (!b) return std::nullopt;
    out.push_back(static_cast<char>(*b));
  }
  return out;
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    // For 0x0416 the top bits give D0h and the low six give 96h.
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string cp866_to_utf8(std::string_view cp866) {
  std::string out;
  for (const char ch : cp866) append_utf8(out, cp866_code_point(static_cast<std::uint8_t>(ch)));
  return out;
}

bool reads_as_blank(std::uint8_t byte) {
  return byte <= ' ' || (byte >= 0xB0 && byte <= 0xDF) || byte == 0xFF;
}

std::string words_of(std::string_view cp866) {
  std::string out;
  for (const char c : cp866) {
    if (!reads_as_blank(static_cast<std::uint8_t>(c))) {
      out += c;
    } else if (!out.empty() && out.back() != ' ') {
      out += ' ';
    }
  }
  // Blanks are added only after a word and never doubled, so at most one is left to drop: B3h A
  // C4h C4h B B3h has become "A B " and ends as "A B".
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

}  // namespace console
