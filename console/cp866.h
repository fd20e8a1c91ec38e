// Code page 866, the Cyrillic DOS code page all texts of the programs are in.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace console {

// Unicode code points of the bytes 80h to FFh; 00h to 7Fh are ASCII.
inline constexpr std::array<char32_t, 128> kCp866Upper = {
    // 80h-9Fh: А to Я
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B,
    0x041C, 0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    // A0h-AFh: а to п
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439, 0x043A, 0x043B,
    0x043C, 0x043D, 0x043E, 0x043F,
    // B0h-DFh: shades and box drawing
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    // E0h-EFh: р to я
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447, 0x0448, 0x0449, 0x044A, 0x044B,
    0x044C, 0x044D, 0x044E, 0x044F,
    // F0h-FFh
    0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E, 0x00B0, 0x2219, 0x00B7, 0x221A,
    0x2116, 0x00A4, 0x25A0, 0x00A0};

// The byte for a code point, or nothing when code page 866 lacks it.
constexpr std::optional<std::uint8_t> cp866_byte(char32_t c) {
  if (c < 0x80) return static_cast<std::uint8_t>(c);
  for (std::size_t i = 0; i < kCp866Upper.size(); ++i)
    if (kCp866Upper[i] == c) return static_cast<std::uint8_t>(0x80 + i);
  return std::nullopt;
}

constexpr char32_t cp866_code_point(std::uint8_t b) {
  return b < 0x80 ? char32_t{b} : kCp866Upper[b - 0x80];
}

// Decodes one UTF-8 sequence at `pos`, advancing it; nothing on bad input.
constexpr std::optional<char32_t> next_utf8(std::string_view s, std::size_t& pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = byte(pos);
  std::size_t extra = 0;
  char32_t c = 0;
  if (lead < 0x80) {
    c = lead;
  } else if ((lead & 0xE0) == 0xC0) {
    extra = 1, c = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2, c = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3, c = lead & 0x07;
  } else {
    return std::nullopt;
  }
  if (pos + extra >= s.size() && extra > 0) return std::nullopt;
  for (std::size_t i = 1; i <= extra; ++i) {
    if ((byte(pos + i) & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | (byte(pos + i) & 0x3F);
  }
  pos += 1 + extra;
  return c;
}

// UTF-8 to code page 866; nothing when a character has no byte there.
std::optional<std::string> utf8_to_cp866(std::string_view utf8);
std::string cp866_to_utf8(std::string_view cp866);
// Appends the UTF-8 sequence of one code point.
void append_utf8(std::string& out, char32_t c);

// Read aloud, a control byte, a blank, a shade, a piece of box drawing or
// the no-break space (FFh) is no word: a frame drawn in characters says
// nothing.
bool reads_as_blank(std::uint8_t byte);
// The words of a run of cells, one blank between them and none at the ends.
std::string words_of(std::string_view cp866);

// A compile-time UTF-8 string for the literal below.
template <std::size_t N>
struct Utf8Text {
  char text[N]{};
  consteval Utf8Text(const char (&s)[N]) {
    for (std::size_t i = 0; i < N; ++i) text[i] = s[i];
  }
};

template <std::size_t N>
struct Cp866Text {
  char bytes[N == 0 ? 1 : N]{};
  constexpr operator std::string_view() const { return {bytes, N}; }
  std::string str() const { return {bytes, N}; }
};

consteval std::size_t cp866_length(std::string_view s) {
  std::size_t n = 0;
  for (std::size_t pos = 0; pos < s.size(); ++n) {
    const auto c = next_utf8(s, pos);
    if (!c || !cp866_byte(*c)) throw "character not in code page 866";
  }
  return n;
}

template <Utf8Text S>
consteval auto make_cp866() {
  constexpr std::string_view source{S.text, sizeof(S.text) - 1};
  Cp866Text<cp866_length(source)> out;
  std::size_t pos = 0;
  for (std::size_t i = 0; pos < source.size(); ++i)
    out.bytes[i] = static_cast<char>(*cp866_byte(*next_utf8(source, pos)));
  return out;
}

// One static copy of each converted text, so the views below never dangle.
template <Utf8Text S>
inline constexpr auto kCp866Storage = make_cp866<S>();

namespace literals {
// "Правила"_866 is the text as the code page 866 bytes the programs use.
template <Utf8Text S>
constexpr std::string_view operator""_866() {
  return kCp866Storage<S>;
}
}  // namespace literals

}  // namespace console
