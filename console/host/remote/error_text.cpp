#include "error_text.h"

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
}  // namespace

std::string shown_safely(std::string_view text) {
  std::string shown;
  std::size_t cut = 0;  // the longest start that leaves room for the ellipsis
  for (std::size_t at = 0; at < text.size();) {
    const Piece piece = first_piece(text.substr(at));
    const std::string_view next = piece.valid ? text.substr(at, piece.length) : kReplacement;
    at += piece.length;
    if (shown.size() + next.size() > kLongestShownError) {
      shown.resize(cut);
      return shown += kEllipsis;
    }
    shown += next;
    if (shown.size() + kEllipsis.size() <= kLongestShownError) cut = shown.size();
  }
  return shown;
}

std::string spoken_safely(std::string_view text) {
  std::string spoken = shown_safely(text);
  for (char& c : spoken)
    if (static_cast<unsigned char>(c) < ' ' || c == '\x7F') c = ' ';
  return spoken;
}

}  // namespace console::host::remote
