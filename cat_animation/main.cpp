/*
 * Runs the cat animation as a standalone program through program_main.
 */
#include "cat.h"
#include "console/program.h"

int main(int argc, char** argv) {
  return console::program_main(cat::kProgram, argc, argv, cat::cat_animation);
}
