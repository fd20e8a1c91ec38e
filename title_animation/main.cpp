#include "console/program.h"
#include "title.h"

int main() { return console::program_main(title::kProgram, title::title_animation); }
