/*
 * Hands the start program's flow to the shared runner, whose result becomes the exit status.
 */
#include "console/program.h"
#include "title.h"

int main(int argc, char** argv) {
  return console::program_main(title::kProgram, argc, argv, title::title_animation);
}
