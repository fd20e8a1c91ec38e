#include "log_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

namespace console::host {

std::FILE* open_log_named_by(const char* variable, const char* what) {
  const char* path = std::getenv(variable);
  if (!path || !*path) return nullptr;
  const auto refuse = [&](int error) {
    return std::runtime_error(std::string("cannot write the ") + what + " " + path + " (" +
                              variable + "): " + std::strerror(error));
  };
  std::FILE* file = std::fopen(path, "w");
  if (!file) throw refuse(errno);
  // A write of nothing changes no byte, yet a device that takes no bytes
  // (/dev/full) refuses it: better said now than lost at the first entry.
  if (::write(fileno(file), "", 0) < 0) {
    const int error = errno;
    std::fclose(file);
    throw refuse(error);
  }
  return file;
}

}  // namespace console::host
