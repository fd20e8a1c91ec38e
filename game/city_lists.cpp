#include "city_lists.h"

#include "console/console.h"
#include "console/errors.h"

namespace game {

using namespace console;
using namespace console::literals;

std::array<std::string, kMasterListSize + 1> master_list;

namespace {
// Channel 1 for the length of one operation: when a key handler leaves the
// flow in the middle of it, the file is closed all the same.
class OpenFile {
 public:
  OpenFile(std::string_view name, FileMode mode) { open_file(name, mode, 1); }
  ~OpenFile() { close_files_when_leaving(); }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
};
}  // namespace

void load_master_list() {
  OpenFile file("kravit.dat"_866, FileMode::input);
  for (int n = 1; !at_end(1); ++n) {
    // More cities than the table holds is not a master list.
    if (n > kMasterListSize) throw RuntimeError(kIndexOutsideTable);
    master_list[static_cast<std::size_t>(n)] = read_item(1);
  }
  close_all_files();
}

bool is_initial_letter(std::string_view letter) {
  OpenFile file("letter.dat"_866, FileMode::input);
  for (int i = 1; i <= 29; ++i) {
    if (read_item(1) == letter) {
      close_all_files();
      return true;
    }
  }
  close_all_files();
  return false;
}

std::string letter_file_name(std::string_view letter) { return std::string(letter) + "p.dat"; }

bool letter_file_contains(std::string_view letter, std::string_view city) {
  OpenFile file(letter_file_name(letter), FileMode::input);
  bool found = false;
  while (!at_end(1))
    if (read_whole_line(1) == city) found = true;  // read on to the end all the same
  close_all_files();
  return found;
}

void append_to_letter_file(std::string_view letter, std::string_view city) {
  OpenFile file(letter_file_name(letter), FileMode::append);
  write_line(1, city);
  close_all_files();
}

}  // namespace game
