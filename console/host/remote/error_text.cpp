#include "error_text.h"

#include <utility>

namespace console::host::remote {

namespace {
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD
constexpr std::string_view kEllipsis = "\xE2\x80\xA6";     // U+2026

struct Piece {
  std::size_t length;
  bool valid;
};

// The character `text` starts with, by the table of well-formed UTF-8
// sequences: the lead byte sets the length and the range of the second
// byte (no overlong forms, no surrogates, nothing past U+10FFFF). An
// ill-formed piece ends at the first byte that cannot follow.
Piece first_piece(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  if (lead == 0) return {1, false};
  if (lead < 0x80) return {1, true};
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {1, false};
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (i >= text.size() || byte(i) < low || byte(i) > high) return {i, false};
    low = 0x80, high = 0xBF;
  }
  return {length, true};
}

// Every ill-formed piece and every NUL replaced; nothing cut.
std::string well_formed(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const Piece piece = first_piece(text.substr(at));
    out += piece.valid ? text.substr(at, piece.length) : kReplacement;
    at += piece.length;
  }
  return out;
}

// Well-formed text cut at a character's boundary to kLongestShownError,
// the ellipsis within it.
std::string bounded(std::string text) {
  if (text.size() <= kLongestShownError) return text;
  std::size_t cut = kLongestShownError - kEllipsis.size();
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  text.resize(cut);
  return text += kEllipsis;
}

// The code point of the well-formed character at the start of `text`,
// and its length.
std::pair<char32_t, std::size_t> decode(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return {lead, 1};
  const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  char32_t c = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) c = (c << 6) | (byte(i) & 0x3F);
  return {c, length};
}

// Characters that only format text: the direction marks, embeddings,
// overrides and isolates, which could turn the line's words around or
// hide them, and the invisible joiners, spaces and marks.
bool is_invisible_format(char32_t c) {
  return c == 0x00AD || c == 0x061C || c == 0x180E || (c >= 0x200B && c <= 0x200F) ||
         (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x2064) ||
         (c >= 0x2066 && c <= 0x206F) || c == 0xFEFF || (c >= 0xFFF9 && c <= 0xFFFB) ||
         c == 0xE0001 || (c >= 0xE0020 && c <= 0xE007F);
}

// A line's end or a tab, which part words: a blank in the line.
bool is_break(char32_t c) {
  return c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == 0x85 ||
         c == 0x2028 || c == 0x2029;
}

// Where a terminal's control sequence that starts at `at` (with ESC or a
// C1 control) ends: CSI's parameters and final byte, a string's (OSC, DCS,
// SOS, PM, APC) up to its terminator (BEL or ST) or the text's end, an
// escape's intermediates and final byte; else just the control itself.
std::size_t end_of_sequence(std::string_view text, std::size_t at) {
  const auto [first, first_length] = decode(text.substr(at));
  std::size_t i = at + first_length;
  char32_t kind = 0;  // '[' for CSI, ']' for a string, else an escape
  if (first == 0x9B) kind = '[';
  if (first == 0x90 || first == 0x98 || first == 0x9D || first == 0x9E || first == 0x9F) kind = ']';
  if (first == 0x1B) {
    if (i >= text.size()) return i;
    const char next = text[i];
    if (next == '[') {
      kind = '[';
      ++i;
    } else if (next == ']' || next == 'P' || next == 'X' || next == '^' || next == '_') {
      kind = ']';
      ++i;
    } else {
      while (i < text.size() && text[i] >= 0x20 && text[i] <= 0x2F) ++i;
      if (i < text.size() && text[i] >= 0x30 && text[i] <= 0x7E) ++i;
      return i;
    }
  } else if (kind == 0) {
    return i;
  }
  if (kind == '[') {
    while (i < text.size() && text[i] >= 0x20 && text[i] <= 0x3F) ++i;
    if (i < text.size() && text[i] >= 0x40 && text[i] <= 0x7E) ++i;
    return i;
  }
  while (i < text.size()) {
    const auto [c, length] = decode(text.substr(i));
    if (c == 0x07 || c == 0x9C) return i + length;
    if (c == 0x1B && i + 1 < text.size() && text[i + 1] == '\\') return i + 2;
    i += length;
  }
  return i;
}

}  // namespace

std::string shown_safely(std::string_view text) { return bounded(well_formed(text)); }

std::string spoken_safely(std::string_view text) {
  const std::string whole = well_formed(text);
  std::string spoken;
  for (std::size_t at = 0; at < whole.size();) {
    const auto [c, length] = decode(std::string_view(whole).substr(at));
    if (is_break(c)) {
      spoken += ' ';
      at += length;
    } else if (c == 0x1B || (c >= 0x80 && c <= 0x9F)) {
      at = end_of_sequence(whole, at);
    } else if (c < 0x20 || c == 0x7F || is_invisible_format(c)) {
      at += length;
    } else {
      spoken.append(whole, at, length);
      at += length;
    }
  }
  return bounded(std::move(spoken));
}

}  // namespace console::host::remote
