// What the game says on the speech channel beyond the text it prints: what
// its screens tell only by drawing or by silence. Letters, items and cities
// in code page 866, as the game holds them; what is said in UTF-8, as the
// speech channel takes it.
#pragma once

#include <string>
#include <string_view>

namespace game {

// "«А»": a letter as the player is told it, upper case.
std::string letter_in_quotes(std::string_view letter);
// "Игра, 2 из 4".
std::string menu_item_said(std::string_view item, int number, int count);
// "Вам на «А»".
std::string your_letter(std::string_view letter);
// "Вам на «А». Вы назвали 2 города, компьютер 3 города. Ваш ход."
std::string game_state_said(int players_cities, int computers_cities, std::string_view letter);

// What the game says when it waits for any key to go back to the menu.
inline constexpr std::string_view kAnyKeyForMenu = "Нажмите любую клавишу, чтобы вернуться в меню.";
// F10 pressed while the player types a city: the game is given up only
// once the line is ended, and the screen shows nothing till then.
inline constexpr std::string_view kGivingUpHeld = "Сдаться? Игра закончится после Enter.";
// Said as the farewell tune starts, heard over it before the window goes.
inline constexpr std::string_view kFarewell = "До свидания!";

// Why a typed city was refused, the first that holds of: not one of the
// initial letters (nothing typed, a capital, any other character); not
// the required letter; not in its letter's list; named already.
enum class Refusal {
  nothing_typed,
  capital_letter,
  not_an_initial,
  wrong_letter,
  not_listed,
  named
};
std::string refusal_said(Refusal why, std::string_view city, std::string_view required);
// Of a city typed with no initial letter of its own.
Refusal no_initial_letter(std::string_view city);

}  // namespace game
