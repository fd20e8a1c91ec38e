// Code page 866 for the tests: texts written in UTF-8 in the test sources,
// turned into the bytes the programs use, and back for host file names and
// readable failure messages. The console's own conversions do the work.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "console/cp866.h"

namespace kravit_test {

// A character the code page lacks is a mistake in the test, not a case to
// go on with: it throws rather than yield bytes nobody meant.
inline std::string cp866(std::string_view utf8) {
  std::optional<std::string> bytes = console::utf8_to_cp866(utf8);
  if (!bytes) throw std::invalid_argument("not in code page 866: " + std::string(utf8));
  return *std::move(bytes);
}

inline std::string utf8(std::string_view cp866_bytes) {
  return console::cp866_to_utf8(cp866_bytes);
}

}  // namespace kravit_test
