// The main menu: the game program's outer loop.
#pragma once

namespace game {

// The start-up steps, then the menu until "Выход".
void run_game();

// Builds the menu, waits for Enter and dispatches; ends only by the
// program's end or by return_to_menu.
[[noreturn]] void show_menu();

// The common end of every item: abandons whatever flow is running, key
// handler included, and rebuilds the menu.
[[noreturn]] void return_to_menu();

void menu_up();
void menu_down();

}  // namespace game
