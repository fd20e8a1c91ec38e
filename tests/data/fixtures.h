// Small inputs for the data tool made in the tests themselves.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "city_names.h"
#include "console/cp866.h"
#include "support/cp866_text.h"

namespace kravit_data_test {

// A message catalogue in the layout of GNU gettext's .mo files, in either
// byte order, with no hash table.
inline std::string make_mo(const std::vector<std::pair<std::string, std::string>>& messages,
                           bool big_endian = false) {
  std::string out;
  const auto put = [&](std::uint32_t w) {
    for (int i = 0; i < 4; ++i)
      out.push_back(static_cast<char>(w >> (big_endian ? 8 * (3 - i) : 8 * i)));
  };
  const auto n = static_cast<std::uint32_t>(messages.size());
  const std::uint32_t originals = 28;
  const std::uint32_t translations = originals + 8 * n;
  std::uint32_t offset = translations + 8 * n;
  std::string strings;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> ids, texts;
  for (const auto& [id, text] : messages) {
    ids.emplace_back(static_cast<std::uint32_t>(id.size()),
                     static_cast<std::uint32_t>(offset + strings.size()));
    strings += id + '\0';
  }
  for (const auto& [id, text] : messages) {
    texts.emplace_back(static_cast<std::uint32_t>(text.size()),
                       static_cast<std::uint32_t>(offset + strings.size()));
    strings += text + '\0';
  }
  for (const std::uint32_t w : {0x950412deu, 0u, n, originals, translations, 0u, 0u}) put(w);
  for (const auto& [length, at] : ids) put(length), put(at);
  for (const auto& [length, at] : texts) put(length), put(at);
  return out + strings;
}

// A master list (UTF-8, one city a line) with the right blocks: each city
// its block's letter followed by two letters that number it.
inline std::vector<std::string> synthetic_master_list() {
  std::vector<std::string> cities;
  for (const city_lists::LetterBlock& block : city_lists::letter_blocks)
    for (int i = 0; i < block.count; ++i) {
      const std::u32string name{
          console::cp866_code_point(static_cast<std::uint8_t>(block.letter.front())),
          U'а' + static_cast<char32_t>(i / 8), U'о' + static_cast<char32_t>(i % 8)};
      std::string cp866;
      for (const char32_t c : name) cp866.push_back(static_cast<char>(*console::cp866_byte(c)));
      cities.push_back(kravit_test::utf8(cp866));
    }
  return cities;
}

inline std::string joined_lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + '\n';
  return text;
}

}  // namespace kravit_data_test
