#include "play_game.h"

#include <string>

#include "city_lists.h"
#include "computer_reply.h"
#include "console/console.h"
#include "endings.h"
#include "game_state.h"

namespace game {

namespace {
using namespace console;
using namespace console::literals;

constexpr int kFirstRow = 3;
constexpr int kPageEnd = 24;  // the row after the last exchange of a page
constexpr int kPlayerColumn = 45;

void blank_player_field() {
  move_cursor(turn_row, kPlayerColumn);
  print_spaces(30);
}

void next_row() {
  ++turn_row;
  if (turn_row == kPageEnd) {
    clear_screen();
    turn_row = kFirstRow;
    draw_game_frame();
  }
}
}  // namespace

void play_game() {
  tell_game_in_progress(true);
  clear_screen();
  key_events_on(Key::F10);
  on_key_event(Key::F10, computer_wins);
  seed_random(timer_seconds());
  load_master_list();
  draw_game_frame();
  required_letter = "а"_866;
  used_count = 1;
  used_cities[1] = "Москва"_866;
  move_cursor(kFirstRow, 5);
  print_text("Москва"_866);
  new_line();
  turn_row = kFirstRow;
  for (;;) {
    player_turn();
    next_row();
    computer_reply();
  }
}

void draw_game_frame() {
  set_colours(14, 1);
  draw_box(2, 348, 638, 20, 5);
  draw_box(2, 348, 319, 20, 5);
  move_cursor(1, 38);
  print_text("KRAVIT");
  new_line();
}

// Returns once a city is accepted: in its letter's file, beginning with
// the required letter and not named before. Refusals say nothing.
void player_turn() {
  for (;;) {
    int check_score = 0;
    move_cursor(turn_row, kPlayerColumn);
    const std::string city = input_line("", false);
    const std::string letter = city.substr(0, 1);
    if (!is_initial_letter(letter)) {
      blank_player_field();
      continue;
    }
    // All three tests, always, so a refusal tells nothing.
    if (letter_file_contains(letter, city)) check_score = 1;
    if (letter == required_letter) check_score += 1;
    if (is_used(city)) check_score -= 2;
    if (check_score != 2) {
      blank_player_field();
      continue;
    }
    last_letter(city);
    record_used(city);
    return;
  }
}

}  // namespace game
