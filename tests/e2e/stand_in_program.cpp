// A stand-in for a program the game launches: it draws a red square in
// mode 9, waits for a key and ends, or crashes when told to.
#include <csignal>
#include <cstdlib>

#include "console/console.h"
#include "console/program.h"

int main(int argc, char** argv) {
  if (std::getenv("KRAVIT_STAND_IN_CRASH")) std::raise(SIGSEGV);
  return console::program_main({.name = "stand-in"}, argc, argv, [] {
    console::clear_screen();
    console::set_screen_mode(9);
    console::fill_box(100, 100, 200, 200, 4);
    console::wait_for_key();
  });
}
