// The pure part of line input: what a typed line yields.
#pragma once

#include <string>
#include <string_view>

namespace console {

inline constexpr std::size_t kLineCapacity = 255;

// The first field of a typed line: leading blanks, tabs and line feeds
// skipped; a quoted field up to the next quote, otherwise up to the first
// comma, trailing blanks kept.
std::string first_field(std::string_view line);

}  // namespace console
