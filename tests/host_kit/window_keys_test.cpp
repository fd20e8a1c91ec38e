// The window's own keys as the player reads of them: the README's table of
// them and the manual page's KEYS name the same keys as the table the
// window acts by.
#include "console/host/kit/window_keys.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "console/host/kit/command_line.h"

namespace console::host {
namespace {

std::vector<std::string> lines_of(const std::string& name) {
  std::ifstream file(std::string(KRAVIT_SOURCE_DIR) + "/" + name);
  EXPECT_TRUE(file) << name;
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  return lines;
}

std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The first cells of the README's table of the window's keys.
std::set<std::string> readme_keys() {
  std::set<std::string> keys;
  bool in_table = false;
  for (const std::string& line : lines_of("README.md")) {
    if (line == "| key | what it does |") {
      in_table = true;
    } else if (in_table && line.starts_with("|---")) {
      continue;
    } else if (in_table && line.starts_with("| ")) {
      keys.insert(trimmed(line.substr(1, line.find('|', 1) - 1)));
    } else if (in_table) {
      break;
    }
  }
  return keys;
}

// What .BR prints of its arguments: each quoted one with its blanks, all
// of them run together.
std::string roff_words(const std::string& arguments) {
  std::string words;
  bool quoted = false;
  for (const char c : arguments) {
    if (c == '"')
      quoted = !quoted;
    else if (c != ' ' || quoted)
      words += c == '\\' ? "" : std::string(1, c);
  }
  return words;
}

// The items of the manual page's KEYS section: the line after each .TP.
std::set<std::string> manual_keys() {
  std::set<std::string> keys;
  bool in_keys = false, item_next = false;
  for (const std::string& line : lines_of("packaging/kravit.6")) {
    if (line.starts_with(".SH")) in_keys = line == ".SH KEYS";
    if (!in_keys) continue;
    if (item_next && line.starts_with(".B "))
      keys.insert(trimmed(line.substr(3)));  // one argument, blanks and all
    else if (item_next && line.starts_with(".BR "))
      keys.insert(roff_words(line.substr(4)));
    item_next = line == ".TP";
  }
  return keys;
}

std::set<std::string> table_keys() {
  std::set<std::string> keys;
  for (const WindowKey& key : kWindowKeys) keys.insert(std::string(key.name));
  return keys;
}

// --help's paragraph of them, made from the table.
TEST(WindowKeys, HelpListsThemInAParagraphOfTheirOwn) {
  EXPECT_NE(help_text("kravit").find(
                "sharp, with a tube's scanlines\n"
                "\n"
                "Keys of the window: Right Ctrl switches the Russian layout, Alt+Enter full\n"
                "screen, Ctrl+F12 the scaling, Pause the sound, Print Screen saves a\n"
                "screenshot (into the pictures folder), Ctrl+F11 too (where the desktop keeps\n"
                "Print Screen), F2 says again what was said last (while speech is on), F3\n"
                "spells the last city, F4 tells where the game stands, Ctrl+F9 speech on and\n"
                "off.\n"
                "\n"
                "The window's size"),
            std::string::npos)
      << help_text("kravit");
}

TEST(WindowKeys, TheReadmeListsTheWindowsKeys) { EXPECT_EQ(readme_keys(), table_keys()); }

TEST(WindowKeys, TheManualPageListsTheWindowsKeysBesideTheProgramsOwn) {
  std::set<std::string> keys = manual_keys();
  // The keys the programs read, which the page lists too.
  for (const char* programs : {"Up, Down", "Enter", "F10, then Enter"})
    EXPECT_EQ(keys.erase(programs), 1u) << programs;
  EXPECT_EQ(keys, table_keys());
}

}  // namespace
}  // namespace console::host
