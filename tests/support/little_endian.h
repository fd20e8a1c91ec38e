// Words as the launch protocol puts them on the wire, for tests that write
// its messages by hand.
#pragma once

#include <cstdint>
#include <string>

namespace kravit_test {

inline std::string le32(std::uint32_t v) {
  std::string s;
  for (int i = 0; i < 4; ++i) s += static_cast<char>(v >> (8 * i));
  return s;
}

inline std::string le64(std::int64_t v) {
  const auto u = static_cast<std::uint64_t>(v);
  return le32(static_cast<std::uint32_t>(u)) + le32(static_cast<std::uint32_t>(u >> 32));
}

}  // namespace kravit_test
