/*
 * Builds the Russian sentences the game speaks about its menu, the turn and refused cities.
 * Letters, items and cities arrive in code page 866, while the fixed wording is already UTF-8, so
 * each argument is converted before it is joined on. No state is kept: callers pass in the current
 * letter and counts.
 */
#include "spoken.h"

#include "console/cp866.h"

namespace game {

namespace {
// Works on code page 866 bytes, so it must run before the conversion to UTF-8. The lower-case
// letters lie in two separate runs, hence two offsets: 0xE0 becomes 0x90. Other bytes, Latin
// letters included, pass unchanged.
std::string upper_case(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    // Where char is signed, these bytes would be negative and miss every range below.
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0xA0 && b <= 0xAF)
      c = static_cast<char>(b - 0x20);  // а-п
    else if (b >= 0xE0 && b <= 0xEF)
      c = static_cast<char>(b - 0x50);  // р-я
    else if (b == 0xF1)
      c = static_cast<char>(0xF0);  // ё
  }
  return out;
}

std::string utf8(std::string_view cp866) { return console::cp866_to_utf8(cp866); }

bool is_capital(unsigned char b) {
  return (b >= 0x80 && b <= 0x9F) || b == 0xF0 || (b >= 'A' && b <= 'Z');
}

// "1 город", "3 города", "5 городов", "21 город".
std::string cities(int n) {
  const int tens = n % 100, ones = n % 10;
  std::string_view word = "городов";
  // 11 to 14 keep "городов" whatever their last digit: 112 gives tens 12, while 21 goes on to ones
  // 1 and "город".
  if (tens < 11 || tens > 14) {
    if (ones == 1)
      word = "город";
    else if (ones >= 2 && ones <= 4)
      word = "города";
  }
  return std::to_string(n) + " " + std::string(word);
}

std::string quoted(std::string_view cp866) { return "«" + utf8(cp866) + "»"; }
}  // namespace

std::string letter_in_quotes(std::string_view letter) { return quoted(upper_case(letter)); }

std::string menu_item_said(std::string_view item, int number, int count) {
  return utf8(item) + ", " + std::to_string(number) + " из " + std::to_string(count);
}

std::string your_letter(std::string_view letter) { return "Вам на " + letter_in_quotes(letter); }

std::string game_state_said(int players_cities, int computers_cities, std::string_view letter) {
  return your_letter(letter) + ". Вы назвали " + cities(players_cities) + ", компьютер " +
         cities(computers_cities) + ". Ваш ход.";
}

Refusal no_initial_letter(std::string_view city) {
  // Must come first: front() needs a non-empty string.
  if (city.empty()) return Refusal::nothing_typed;
  return is_capital(static_cast<unsigned char>(city.front())) ? Refusal::capital_letter
                                                              : Refusal::not_an_initial;
}

std::string refusal_said(Refusal why, std::string_view city, std::string_view required) {
  switch (why) {
    case Refusal::nothing_typed:
      return "Ничего не введено";
    case Refusal::capital_letter:
      return "Города вводятся строчными буквами";
    case Refusal::not_an_initial:
      return "На " + letter_in_quotes(city.substr(0, 1)) + " города не начинаются";
    case Refusal::wrong_letter:
      return "Не та буква. " + your_letter(required);
    case Refusal::not_listed:
      return "Города " + quoted(city) + " нет в списке";
    case Refusal::named:
      return "Город " + quoted(city) + " уже назван";
  }
  return {};
}

}  // namespace game
