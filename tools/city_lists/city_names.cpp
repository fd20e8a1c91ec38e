/*
 * Defines the single form in which the lists hold a name, and the letter questions asked about it.
 * normalise_city_name makes that form from UTF-8 or refuses, and the other functions work on its
 * code page 866 bytes. The table of initial letters and the rule for the letter handed on come
 * from the game's own code.
 */
#include "city_names.h"

#include <algorithm>

#include "console/cp866.h"

namespace city_lists {

namespace {

// The optional is dereferenced unchecked, so pass only characters that code page 866 has, as
// russian_lower's results are.
constexpr char byte_of(char32_t c) { return static_cast<char>(*console::cp866_byte(c)); }

constexpr char kYo = byte_of(U'ё');
constexpr char kYe = byte_of(U'е');

// Lower-case Russian letters only; the other Cyrillic letters of code page
// 866 (є, ї, ў) belong to other languages.
constexpr std::optional<char32_t> russian_lower(char32_t c) {
  if (c >= U'а' && c <= U'я') return c;
  if (c >= U'А' && c <= U'Я') return c - U'А' + U'а';
  // "ё" lies outside the Unicode run from "а" to "я", so the ranges above miss it.
  if (c == U'ё' || c == U'Ё') return U'ё';
  return std::nullopt;
}

}  // namespace

bool is_initial_letter(char cp866) {
  return game::block_of(std::string_view(&cp866, 1)) != nullptr;
}

std::optional<std::string> normalise_city_name(std::string_view utf8) {
  std::string out;
  bool after_separator = true;  // so a leading separator is refused too
  for (std::size_t pos = 0; pos < utf8.size();) {
    // This call also moves pos forward; the loop has no other step.
    const auto c = console::next_utf8(utf8, pos);
    if (!c) return std::nullopt;
    if (*c == U' ' || *c == U'-') {
      if (after_separator) return std::nullopt;
      out.push_back(static_cast<char>(*c));
      after_separator = true;
      continue;
    }
    const auto lower = russian_lower(*c);
    if (!lower) return std::nullopt;
    out.push_back(byte_of(*lower));
    after_separator = false;
  }
  // A flag still set here means the name ended in a blank or hyphen.
  if (out.empty() || after_separator) return std::nullopt;
  if (!is_initial_letter(out.front())) return std::nullopt;
  return out;
}

std::vector<std::string> player_spellings(std::string_view cp866) {
  std::vector<std::string> spellings{std::string(cp866)};
  if (cp866.find(kYo) != std::string_view::npos) {
    std::string plain(cp866);
    std::replace(plain.begin(), plain.end(), kYo, kYe);
    spellings.push_back(std::move(plain));
  }
  return spellings;
}

char handed_on_letter(std::string_view cp866) {
  const std::string_view letter = game::handed_on_letter(cp866);
  return letter.empty() ? '\0' : letter.front();
}

}  // namespace city_lists
