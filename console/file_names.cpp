/*
 * Checks and converts a program's file name to UTF-8, and separately matches such a name against a
 * directory's entries.
 */
#include "file_names.h"

#include <dirent.h>

#include <memory>

#include "cp866.h"

namespace console {

namespace {
// Only the bytes A to Z change. UTF-8 Cyrillic bytes are all 80h or above, so П and п stay
// different.
char fold_latin(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equal_but_latin_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (fold_latin(a[i]) != fold_latin(b[i])) return false;
  return true;
}

struct DirCloser {
  void operator()(DIR* d) const { closedir(d); }
};
}  // namespace

std::optional<std::string> host_file_name(std::string_view cp866_name) {
  if (cp866_name.empty() || cp866_name == "." || cp866_name == "..") return std::nullopt;
  // The length 3 is needed: without it the view would end at the NUL and never search for it.
  if (cp866_name.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos)
    return std::nullopt;
  return cp866_to_utf8(cp866_name);
}

std::optional<std::string> find_in_directory(const std::string& directory,
                                             const std::string& name) {
  std::unique_ptr<DIR, DirCloser> dir(opendir(directory.c_str()));
  if (!dir) return std::nullopt;
  std::optional<std::string> found;
  while (const dirent* entry = readdir(dir.get())) {
    const std::string_view candidate = entry->d_name;
    if (candidate == name) return name;
    // Keeps the first near match but reads on, since the exact name may come later.
    if (!found && equal_but_latin_case(candidate, name)) found = std::string(candidate);
  }
  return found;
}

}  // namespace console
