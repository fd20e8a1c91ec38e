#include "console/program.h"
#include "cat.h"

int main() { return console::program_main(cat::kProgram, cat::cat_animation); }
