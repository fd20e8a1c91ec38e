/*
 * Reads the /proc/self/exe link, which Linux points at the running executable, and drops the file
 * name.
 */
#include "own_directory.h"

#include <system_error>

namespace console::host {

std::filesystem::path own_directory() {
  std::error_code error;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path() : self.parent_path();
}

}  // namespace console::host
