/*
 * Hands the cat animation to program_main and returns its exit status.
 */
#include "console/program.h"
#include "cat.h"

int main(int argc, char** argv) {
  return console::program_main(cat::kProgram, argc, argv, cat::cat_animation);
}
