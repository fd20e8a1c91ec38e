// How the programs' code page 866 file names become host file names.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace console {

// The host name (UTF-8) of a bare file name in the current directory, or
// nothing when the name is not one: empty, "." or "..", or holding a path
// separator or a NUL byte.
std::optional<std::string> host_file_name(std::string_view cp866_name);

// The entry of `directory` that is `name` or differs from it only in the
// case of Latin letters (the exact name first); nothing when none is.
std::optional<std::string> find_in_directory(const std::string& directory, const std::string& name);

}  // namespace console
