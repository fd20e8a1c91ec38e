/*
 * Reads the city lists and adds to them, through the running console or a ListFiles the caller
 * passes in. Each operation opens its file on channel 1, does its reads or its write, and closes
 * all channels before it returns. As they share that channel, one operation must end before the
 * next begins.
 */
#include "city_lists.h"

#include "console/console.h"
#include "console/errors.h"

namespace game {

using namespace console;
using namespace console::literals;

std::array<std::string, kMasterListSize + 1> master_list;

namespace {
// The running console's files.
class ConsoleListFiles : public ListFiles {
 public:
  void open(std::string_view name, FileMode mode, int channel) override {
    open_file(name, mode, channel);
  }
  std::string read_item(int channel) override { return console::read_item(channel); }
  std::string read_whole_line(int channel) override { return console::read_whole_line(channel); }
  bool at_end(int channel) override { return console::at_end(channel); }
  void write_line(int channel, std::string_view text) override {
    console::write_line(channel, text);
  }
  void close_all() override { close_all_files(); }
  void close_when_leaving() noexcept override { close_files_when_leaving(); }
};

ConsoleListFiles console_files;

// Channel 1 for the length of one operation: when a key handler leaves the
// flow in the middle of it, the file is closed all the same.
class OpenFile {
 public:
  // If open throws here, the destructor does not run, as the object was never finished.
  OpenFile(ListFiles& files, std::string_view name, FileMode mode) : files_(files) {
    files_.open(name, mode, 1);
  }
  // Runs after a normal close_all as well, when nothing is left open.
  ~OpenFile() { files_.close_when_leaving(); }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;

 private:
  ListFiles& files_;
};
}  // namespace

void load_master_list() {
  OpenFile file(console_files, "kravit.dat"_866, FileMode::input);
  // A 300th item is still stored; a 301st throws before the write. A shorter file leaves the later
  // entries as they were.
  for (int n = 1; !at_end(1); ++n) {
    // More cities than the table holds is not a master list.
    if (n > kMasterListSize) throw RuntimeError(kIndexOutsideTable);
    master_list[static_cast<std::size_t>(n)] = read_item(1);
  }
  close_all_files();
}

bool is_initial_letter(ListFiles& files, std::string_view letter) {
  OpenFile file(files, "letter.dat"_866, FileMode::input);
  // Stops at the first match. With fewer than 29 items and no match, read_item throws at the end
  // of the file, so the answer is an error and not false.
  for (int i = 1; i <= 29; ++i) {
    if (files.read_item(1) == letter) {
      files.close_all();
      return true;
    }
  }
  files.close_all();
  return false;
}

std::string letter_file_name(std::string_view letter) { return std::string(letter) + "p.dat"; }

// Compares whole lines byte for byte, so case and trailing blanks count. A missing file is an
// error here, not an empty list.
bool letter_file_contains(ListFiles& files, std::string_view letter, std::string_view city) {
  OpenFile file(files, letter_file_name(letter), FileMode::input);
  bool found = false;
  while (!files.at_end(1))
    if (files.read_whole_line(1) == city) found = true;  // read on to the end all the same
  files.close_all();
  return found;
}

// Does not look for duplicates: call letter_file_contains first. Append mode makes the file when
// it is missing.
void append_to_letter_file(ListFiles& files, std::string_view letter, std::string_view city) {
  OpenFile file(files, letter_file_name(letter), FileMode::append);
  files.write_line(1, city);
  files.close_all();
}

bool is_initial_letter(std::string_view letter) { return is_initial_letter(console_files, letter); }

bool letter_file_contains(std::string_view letter, std::string_view city) {
  return letter_file_contains(console_files, letter, city);
}

void append_to_letter_file(std::string_view letter, std::string_view city) {
  append_to_letter_file(console_files, letter, city);
}

}  // namespace game
