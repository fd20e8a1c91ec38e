// The name rules that decide which gazetteer names become player cities.
#include "city_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/cp866.h"
#include "support/cp866_text.h"

namespace {

using city_lists::handed_on_letter;
using city_lists::normalise_city_name;
using city_lists::player_spellings;
using kravit_test::utf8;
using namespace console::literals;

struct NameCase {
  const char* gazetteer;               // UTF-8, as in the catalogue
  std::vector<std::string> spellings;  // UTF-8; none: refused
};

TEST(CityNames, NormalisedSpellingsOrRefusal) {
  const std::vector<NameCase> cases = {
      {"Санкт-Петербург", {"санкт-петербург"}},
      {"Орёл", {"орёл", "орел"}},
      {"Ёлкино", {}},  // ё begins no city
      {"ЩЁЛКОВО", {"щёлково", "щелково"}},
      {"Ростов-на-Дону", {"ростов-на-дону"}},
      {"Нижний Новгород", {"нижний новгород"}},
      {"ЯКУТСК", {"якутск"}},
      {"Нью  Йорк", {}},        // doubled blank
      {"Сан - Бартоломе", {}},  // blank and hyphen together
      {"Ростов--на-Дону", {}},  // doubled hyphen
      {"-Тула", {}},            // leading hyphen
      {"Тула-", {}},            // trailing hyphen
      {" Тула", {}},            // leading blank
      {"Тула ", {}},            // trailing blank
      {"Тула\u00a0Сити", {}},   // no-break blank
      {"Abc", {}},              // Latin letters
      {"Грeнобль", {}},         // a Latin e among Cyrillic letters
      {"Тверь2", {}},           // digit
      {"Библ (Bibl)", {}},      // brackets
      {"Сен-Мартен-д'Эр", {}},  // apostrophe
      {"Л’Аквила", {}},         // typographic apostrophe
      {"Глухів", {}},           // Ukrainian і
      {"Ыбыр", {}},             // ы begins no city
      {"Ъ", {}},
      {"Ьа", {}},
      {"", {}},
      {"Тула\xD0", {}},  // broken UTF-8
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.gazetteer);
    const auto name = normalise_city_name(c.gazetteer);
    if (c.spellings.empty()) {
      EXPECT_FALSE(name.has_value()) << utf8(name.value_or(""));
    } else {
      ASSERT_TRUE(name.has_value());
      std::vector<std::string> spellings;
      for (const std::string& s : player_spellings(*name)) spellings.push_back(utf8(s));
      EXPECT_EQ(spellings, c.spellings);
    }
  }
}

TEST(CityNames, HandedOnLetterSkipsTrailingSoftLetters) {
  const std::vector<std::pair<std::string_view, std::string_view>> cases = {
      {"тверь"_866, "р"_866},   {"грозный"_866, "й"_866},  {"апатиты"_866, "т"_866},
      {"королёв"_866, "в"_866}, {"кулёё"_866, "л"_866},    {"обь"_866, "б"_866},
      {"подъъьы"_866, "д"_866}, {"улан-удэ"_866, "э"_866}, {"ъыь"_866, "ъ"_866},
  };
  for (const auto& [city, letter] : cases)
    EXPECT_EQ(std::string(1, handed_on_letter(city)), letter) << utf8(city);
}

}  // namespace
