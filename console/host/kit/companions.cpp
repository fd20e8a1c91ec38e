/*
 * Finds a companion by its DOS name: the first match wins, and the pointer returned points into
 * the caller's span, so it is good only as long as those companions are.
 */
#include "companions.h"

namespace console::host {

namespace {
char lower_latin(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_dos_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower_latin(a[i]) != lower_latin(b[i])) return false;
  return true;
}
}  // namespace

const Companion* companion_named(std::span<const Companion> companions, std::string_view dos_name) {
  for (const Companion& companion : companions)
    if (same_dos_name(companion.dos_name, dos_name)) return &companion;
  return nullptr;
}

}  // namespace console::host
