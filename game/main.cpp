// kravit: the city-naming game.
#include "console/program.h"
#include "menu.h"

int main() { return console::run_program_main("KRAVIT", game::run_game); }
