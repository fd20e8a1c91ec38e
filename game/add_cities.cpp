/*
 * Runs the screen where the player types new cities, one for each pass of the loop. A city goes
 * through two tests in order: its first letter must be in letter.dat, then its letter's file must
 * not hold it yet. Only then is it appended.
 */
#include "add_cities.h"

#include <string>

#include "city_lists.h"
#include "console/console.h"
#include "menu.h"
#include "spoken.h"

namespace game {

namespace {
using namespace console;
using namespace console::literals;

constexpr int kCityRow = 10;
constexpr int kMessageRow = 12;
constexpr int kQuestionRow = 14;
constexpr int kColumn = 30;

void clear_field(int row) {
  move_cursor(row, kColumn);
  print_spaces(30);
}

// One byte is one character in code page 866; an empty text gives an empty string, not an error.
std::string first_character(const std::string& text) { return text.substr(0, 1); }

// Asks until a city with an initial letter of its own is typed.
std::string ask_for_city() {
  for (;;) {
    move_cursor(kCityRow, kColumn);
    std::string city = input_line("введите город"_866, true);
    if (is_initial_letter(first_character(city))) return city;
    clear_field(kCityRow);
    announce(refusal_said(no_initial_letter(city), city, {}));
  }
}

void say_already_listed() {
  move_cursor(kMessageRow, kColumn);
  print_text("Такой город в списке есть."_866);
  new_line();
  announce("Нажмите любую клавишу.");
  wait_for_key();
}
}  // namespace

void add_cities() {
  clear_screen();
  set_screen_mode(9);
  set_colours(10, 1);
  set_spoken_state("Добавление городов.");
  for (;;) {
    clear_field(kCityRow);
    clear_field(kMessageRow);
    clear_field(kQuestionRow);
    const std::string city = ask_for_city();
    const std::string first = first_character(city);
    if (letter_file_contains(first, city)) {
      say_already_listed();
      // Skips the question below, so the way to the menu opens only after a city has been added.
      continue;
    }
    append_to_letter_file(first, city);
    announce("Город «" + cp866_to_utf8(city) + "» добавлен.");
    move_cursor(kQuestionRow, kColumn);
    // Any answer other than exactly "н" goes round again, an empty one too.
    if (input_line("Еще город д/н"_866, true) == "н"_866) return_to_menu();
  }
}

}  // namespace game
