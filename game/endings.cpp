#include "endings.h"

#include "console/console.h"
#include "game_state.h"
#include "menu.h"
#include "spoken.h"

namespace game {

using namespace console;
using namespace console::literals;

void computer_wins() {
  tell_game_in_progress(false);
  // F10 may have come in the middle of a file test: nothing stays open
  // while the other program runs or after the game is abandoned.
  close_all_files();
  run_program("lost.exe");
  set_screen_mode(9);
  clear_screen();
  set_colours(14, 1);
  move_cursor(12, 30);
  print_text("Компьютер выиграл!!!!!"_866);
  new_line();
  announce("Вы сдались. " + std::string(kAnyKeyForMenu));
  set_spoken_state("Игра окончена, компьютер выиграл. " + std::string(kAnyKeyForMenu));
  wait_for_key();
  return_to_menu();
}

void player_wins() {
  tell_game_in_progress(false);
  key_events_off(Key::F10);
  run_program("win.exe");
  set_screen_mode(9);
  clear_screen();
  set_colours(14, 1);
  move_cursor(10, 30);
  print_text("Вы выиграли!"_866);
  new_line();
  move_cursor(12, 30);
  print_text("Поздравляем."_866);
  new_line();
  announce("У компьютера не осталось городов на " + letter_in_quotes(required_letter) + ". " +
           std::string(kAnyKeyForMenu));
  set_spoken_state("Игра окончена, вы выиграли. " + std::string(kAnyKeyForMenu));
  wait_for_key();
  return_to_menu();
}

}  // namespace game
