// The city list files: the master list the computer names from, the
// initial letters, and the per-letter files of the player's cities.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "console/files.h"
#include "letter_rule.h"

namespace game {

inline constexpr int kMasterListSize = 300;

// Indices 1 to 300; index 0 is never filled.
extern std::array<std::string, kMasterListSize + 1> master_list;

// The text file calls the city lists make: the running console's, each a
// step of the program, or plain text files of a caller's own.
class ListFiles {
 public:
  virtual ~ListFiles() = default;
  virtual void open(std::string_view name, console::FileMode mode, int channel) = 0;
  virtual std::string read_item(int channel) = 0;
  virtual std::string read_whole_line(int channel) = 0;
  virtual bool at_end(int channel) = 0;
  virtual void write_line(int channel, std::string_view text) = 0;
  virtual void close_all() = 0;
  // Closes every channel when an operation is left early; never throws.
  virtual void close_when_leaving() noexcept = 0;
};

// Text files of the caller's, no console needed.
class PlainListFiles : public ListFiles {
 public:
  explicit PlainListFiles(console::TextFiles& files) : files_(files) {}
  void open(std::string_view name, console::FileMode mode, int channel) override {
    files_.open(name, mode, channel);
  }
  std::string read_item(int channel) override { return files_.read_item(channel); }
  std::string read_whole_line(int channel) override { return files_.read_whole_line(channel); }
  bool at_end(int channel) override { return files_.at_end(channel); }
  void write_line(int channel, std::string_view text) override { files_.write_line(channel, text); }
  void close_all() override { files_.close_all(); }
  void close_when_leaving() noexcept override { files_.close_all(); }

 private:
  console::TextFiles& files_;
};

void load_master_list();
std::string letter_file_name(std::string_view letter);

// Through the running console.
bool is_initial_letter(std::string_view letter);
bool letter_file_contains(std::string_view letter, std::string_view city);
void append_to_letter_file(std::string_view letter, std::string_view city);

// The same through `files`.
bool is_initial_letter(ListFiles& files, std::string_view letter);
bool letter_file_contains(ListFiles& files, std::string_view letter, std::string_view city);
void append_to_letter_file(ListFiles& files, std::string_view letter, std::string_view city);

}  // namespace game
