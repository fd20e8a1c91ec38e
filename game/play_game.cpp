#include "play_game.h"

#include <string>

#include "city_lists.h"
#include "computer_reply.h"
#include "console/console.h"
#include "endings.h"
#include "game_state.h"
#include "spoken.h"

namespace game {

namespace {
using namespace console;
using namespace console::literals;

constexpr int kFirstRow = 3;
constexpr int kPageEnd = 24;  // the row after the last exchange of a page
constexpr int kComputerColumn = 5;
constexpr int kPlayerColumn = 45;
// Each row of the game's page holds the computer's city on the left and
// the player's on the right: only their place tells whose is whose.
constexpr host::Host::ColumnName kWhoseCities[] = {{kComputerColumn, "Компьютер"},
                                                   {kPlayerColumn, "Вы"}};

void blank_player_field() {
  move_cursor(turn_row, kPlayerColumn);
  print_spaces(30);
}

// Each turn begins with the letter the player's city must begin with.
void tell_players_turn() {
  announce(your_letter(required_letter));
  const int players = (used_count - 1) / 2;  // the computer named the first
  set_spoken_state(game_state_said(players, used_count - players, required_letter));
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
  set_spoken_held_press(Key::F10, kGivingUpHeld);
  seed_random(timer_seconds());
  load_master_list();
  draw_game_frame();
  required_letter = "а"_866;
  used_count = 1;
  used_cities[1] = "Москва"_866;
  move_cursor(kFirstRow, kComputerColumn);
  print_text("Москва"_866);
  new_line();
  set_spoken_word(cp866_to_utf8("Москва"_866));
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
  name_columns(kWhoseCities);
}

// Returns once a city is accepted: in its letter's file, beginning with
// the required letter and not named before. A refusal only blanks the
// field on the screen; the speech tells why.
void player_turn() {
  tell_players_turn();
  for (;;) {
    int check_score = 0;
    move_cursor(turn_row, kPlayerColumn);
    const std::string city = input_line("", false);
    const std::string letter = city.substr(0, 1);
    if (!is_initial_letter(letter)) {
      blank_player_field();
      announce(refusal_said(no_initial_letter(city), city, required_letter));
      continue;
    }
    // All three tests, always, so the screen's refusal tells nothing.
    const bool listed = letter_file_contains(letter, city);
    const bool right_letter = letter == required_letter;
    const bool named = is_used(city);
    if (listed) check_score = 1;
    if (right_letter) check_score += 1;
    if (named) check_score -= 2;
    if (check_score != 2) {
      blank_player_field();
      const Refusal why = !right_letter ? Refusal::wrong_letter
                          : !listed     ? Refusal::not_listed
                                        : Refusal::named;
      announce(refusal_said(why, city, required_letter));
      continue;
    }
    last_letter(city);
    record_used(city);
    set_spoken_word(cp866_to_utf8(city));
    return;
  }
}

}  // namespace game
