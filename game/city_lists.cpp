#include "city_lists.h"

#include "console/console.h"
#include "console/errors.h"

namespace game {

using namespace console;
using namespace console::literals;

std::array<std::string, kMasterListSize + 1> master_list;

const std::array<LetterBlock, 29> letter_blocks = {{
    {"а"_866, 1, 31},   {"б"_866, 32, 34},  {"в"_866, 66, 16},  {"г"_866, 82, 9},
    {"д"_866, 91, 20},  {"е"_866, 111, 5},  {"ж"_866, 116, 2},  {"з"_866, 118, 3},
    {"и"_866, 121, 4},  {"й"_866, 125, 4},  {"к"_866, 129, 18}, {"л"_866, 147, 19},
    {"м"_866, 166, 14}, {"н"_866, 180, 11}, {"о"_866, 191, 7},  {"п"_866, 198, 17},
    {"р"_866, 215, 9},  {"с"_866, 224, 10}, {"т"_866, 234, 23}, {"у"_866, 257, 8},
    {"ф"_866, 265, 3},  {"х"_866, 268, 8},  {"ц"_866, 276, 2},  {"ч"_866, 278, 4},
    {"ш"_866, 282, 1},  {"щ"_866, 283, 1},  {"э"_866, 284, 6},  {"ю"_866, 290, 2},
    {"я"_866, 292, 5},
}};

namespace {
// Channel 1 for the length of one operation: when a key handler leaves the
// flow in the middle of it, the file is closed all the same.
class OpenFile {
 public:
  OpenFile(std::string_view name, FileMode mode) { open_file(name, mode, 1); }
  ~OpenFile() { release_files(); }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
};
}  // namespace

const LetterBlock* block_of(std::string_view letter) {
  for (const LetterBlock& block : letter_blocks)
    if (block.letter == letter) return &block;
  return nullptr;
}

void load_master_list() {
  OpenFile file("kravit.dat"_866, input);
  for (int n = 1; !at_end(1); ++n) {
    // More cities than the table holds is not a master list.
    if (n > kMasterListSize) throw RuntimeError(kIndexOutsideTable);
    master_list[static_cast<std::size_t>(n)] = read_item(1);
  }
  close_all_files();
}

bool is_initial_letter(std::string_view letter) {
  OpenFile file("letter.dat"_866, input);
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
  OpenFile file(letter_file_name(letter), input);
  bool found = false;
  while (!at_end(1))
    if (read_whole_line(1) == city) found = true;  // read on to the end all the same
  close_all_files();
  return found;
}

void append_to_letter_file(std::string_view letter, std::string_view city) {
  OpenFile file(letter_file_name(letter), append);
  write_line(1, city);
  close_all_files();
}

}  // namespace game
