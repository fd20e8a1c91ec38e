// The main menu as the game builds it, for comparing shots with.
#pragma once

#include <initializer_list>

#include "console/cp866.h"
#include "screen_model.h"

namespace kravit_test {

inline constexpr int kBlue = 1, kLightGreen = 10, kWhite = 15, kMagenta = 5;

// The menu as it is built, then with the highlight box moved through the
// items `moves` names: each move draws the old box in blue, the new in white.
inline ScreenModel menu_screen(std::initializer_list<int> moves = {}) {
  using namespace console::literals;
  ScreenModel screen(kBlue);
  screen.text(10, 30, "Программа KRAVIT приветствует вас."_866, kLightGreen);
  screen.text(12, 30, "Правила"_866, kLightGreen);
  screen.text(13, 30, "Игра"_866, kLightGreen);
  screen.text(14, 30, "Добавить город"_866, kLightGreen);
  screen.text(15, 30, "Выход"_866, kLightGreen);
  int top = 152;
  screen.box(230, top, 350, top + 14, kWhite);
  for (const int item : moves) {
    screen.box(230, top, 350, top + 14, kBlue);
    top = 152 + 14 * (item - 1);
    screen.box(230, top, 350, top + 14, kWhite);
  }
  return screen;
}

}  // namespace kravit_test
