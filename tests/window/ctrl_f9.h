// Ctrl+F9, the window's speech switch, pressed and released as SDL's own
// events, for tests whose window host runs in their own process.
#pragma once

#include <SDL.h>

namespace kravit_test {

inline void press_ctrl_f9() {
  SDL_Event down{};
  down.type = SDL_KEYDOWN;
  down.key.state = SDL_PRESSED;
  down.key.keysym.scancode = SDL_SCANCODE_F9;
  down.key.keysym.sym = SDLK_F9;
  down.key.keysym.mod = KMOD_LCTRL;
  SDL_PushEvent(&down);
  SDL_Event up = down;
  up.type = SDL_KEYUP;
  up.key.state = SDL_RELEASED;
  SDL_PushEvent(&up);
}

}  // namespace kravit_test
