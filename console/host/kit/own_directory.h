// Where the running program's own file is: the programs installed with it
// and its data are found from there.
#pragma once

#include <filesystem>

namespace console::host {

// The directory of the program itself, not of a link it was started by;
// empty where the system does not say.
std::filesystem::path own_directory();

}  // namespace console::host
