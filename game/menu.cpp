#include "menu.h"

#include <array>
#include <string_view>

#include "add_cities.h"
#include "console/console.h"
#include "play_game.h"
#include "rules.h"
#include "spoken.h"

namespace game {

namespace {
using namespace console;
using namespace console::literals;

// Thrown by return_to_menu, caught by the menu's loop.
struct BackToMenu {};

constexpr int kBoxLeft = 230;
constexpr int kBoxRight = 350;
constexpr int kFirstBoxTop = 152;
constexpr int kBoxHeight = 14;

// Item 1 to 4, kept in step with the box: item n has its top at 152 + 14 * (n - 1).
int selection = 1;
int box_top = kFirstBoxTop;
int box_bottom = kFirstBoxTop + kBoxHeight;

const std::array<std::string_view, 4> kItems = {
    "Правила"_866,
    "Игра"_866,
    "Добавить город"_866,
    "Выход"_866,
};

// The item in the box, said when the menu appears and at each move, which
// cuts off what was being read.
void say_selection(console::host::Urgency urgency) {
  const std::string said = menu_item_said(kItems[static_cast<std::size_t>(selection - 1)],
                                          selection, static_cast<int>(kItems.size()));
  announce(said, urgency);
  set_spoken_state("Главное меню. " + said);
}

void print_line(int row, int column, std::string_view text) {
  move_cursor(row, column);
  print_text(text);
  new_line();
}

// The farewell melody plays in the background; the program's end waits
// until it has been heard to its last note. The farewell line goes to the
// host first, so that it is heard over the tune.
[[noreturn]] void leave_game_program() {
  clear_screen();
  set_screen_mode(9);
  announce(kFarewell);
  play_music("MBT180o2P2P8L8GGGL2E-P24P8L8FFFL2D");
  end_program();
}
}  // namespace

void run_game() {
  clear_screen();
  set_screen_mode(9);
  set_colours(14, 1);
  run_program("start.exe");
  for (;;) {
    try {
      show_menu();
    } catch (const BackToMenu&) {
    }
  }
}

void show_menu() {
  clear_screen();
  set_screen_mode(9);
  set_colours(10, 1);

  on_key_event(Key::Up, menu_up);
  on_key_event(Key::Down, menu_down);
  key_events_on(Key::Up);
  key_events_on(Key::Down);

  print_line(10, 30, "Программа KRAVIT приветствует вас."_866);
  for (std::size_t i = 0; i < kItems.size(); ++i)
    print_line(12 + static_cast<int>(i), 30, kItems[i]);

  box_top = kFirstBoxTop;
  box_bottom = box_top + kBoxHeight;
  draw_box(kBoxLeft, box_top, kBoxRight, box_bottom, 15);
  selection = 1;
  say_selection(host::Urgency::polite);

  while (poll_key() != "\r") {
  }

  key_events_off(Key::Up);
  key_events_off(Key::Down);

  switch (selection) {
    case 1:
      show_rules();
    case 2:
      play_game();
    case 3:
      add_cities();
    default:
      leave_game_program();
  }
}

void return_to_menu() {
  // play_game turns F10 on; left on, it could call computer_wins from the menu.
  key_events_off(Key::F10);
  close_all_files();
  throw BackToMenu{};
}

void menu_up() {
  draw_box(kBoxLeft, box_top, kBoxRight, box_bottom, 1);
  box_top -= kBoxHeight;
  box_bottom -= kBoxHeight;
  selection -= 1;
  if (box_top == kFirstBoxTop - kBoxHeight) {
    box_top = kFirstBoxTop + 3 * kBoxHeight;
    box_bottom = box_top + kBoxHeight;
  }
  if (selection == 0) selection = 4;
  draw_box(kBoxLeft, box_top, kBoxRight, box_bottom, 15);
  say_selection(host::Urgency::urgent);
}

void menu_down() {
  draw_box(kBoxLeft, box_top, kBoxRight, box_bottom, 1);
  box_top += kBoxHeight;
  box_bottom += kBoxHeight;
  selection += 1;
  if (box_top == kFirstBoxTop + 4 * kBoxHeight) {
    box_top = kFirstBoxTop;
    box_bottom = box_top + kBoxHeight;
  }
  if (selection == 5) selection = 1;
  draw_box(kBoxLeft, box_top, kBoxRight, box_bottom, 15);
  say_selection(host::Urgency::urgent);
}

}  // namespace game
