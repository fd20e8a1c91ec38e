// The manual page against the programs: its ENVIRONMENT lists every
// KRAVIT_ variable the programs read, and its SYNOPSIS is the usage line.
//
// A variable counts as read when its name is in a string literal of the
// programs' sources (the tests' own are left out): whatever way the
// environment is read, the name is written once as a literal, while a name
// in a comment only, or a macro's such as KRAVIT_VERSION, reads nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "console/host/kit/command_line.h"

namespace console::host {
namespace {

namespace fs = std::filesystem;

const fs::path kSource = KRAVIT_SOURCE_DIR;

std::string text_of(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  EXPECT_TRUE(file) << path;
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

bool is_word(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

// The string literals of a C++ or JavaScript source, comments passed over.
// A quote inside a number is C++'s digit separator (1'000), one after a
// prefix (U'а') opens a character literal. A literal ends at its line's end
// at the latest (only a template literal spans lines), so a misread quote
// costs a line, not the rest of the file.
std::vector<std::string> string_literals(const std::string& code) {
  std::vector<std::string> literals;
  std::size_t i = 0;
  while (i < code.size()) {
    const char c = code[i];
    const char next = i + 1 < code.size() ? code[i + 1] : '\0';
    if (c == '/' && next == '/') {
      i = code.find('\n', i);
      if (i == std::string::npos) break;
    } else if (c == '/' && next == '*') {
      i = code.find("*/", i + 2);
      if (i == std::string::npos) break;
      i += 2;
    } else if (c == '"' || c == '\'' || c == '`') {
      std::size_t run = i;
      while (run > 0 && is_word(code[run - 1])) --run;
      if (c == '\'' && run < i && code[run] >= '0' && code[run] <= '9') {
        ++i;  // a digit separator
        continue;
      }
      std::string literal;
      for (++i; i < code.size() && code[i] != c && (c == '`' || code[i] != '\n'); ++i) {
        if (code[i] == '\\' && i + 1 < code.size()) literal += code[i++];
        literal += code[i];
      }
      literals.push_back(literal);
      ++i;
    } else {
      ++i;
    }
  }
  return literals;
}

std::set<std::string> variables_in(const std::string& code) {
  static const std::regex kName("KRAVIT_[A-Z0-9_]+");
  std::set<std::string> names;
  for (const std::string& literal : string_literals(code))
    for (std::sregex_iterator m(literal.begin(), literal.end(), kName), end; m != end; ++m)
      names.insert(m->str());
  return names;
}

// Each variable the programs read, with a source that reads it.
std::map<std::string, fs::path> variables_read() {
  std::map<std::string, fs::path> read;
  for (const char* folder : {"console", "game", "title_animation", "cat_animation", "web"}) {
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(kSource / folder)) {
      const fs::path relative = fs::relative(entry.path(), kSource);
      bool skipped = false;
      for (const fs::path& part : relative)
        skipped = skipped || part == "tests" || part == "node_modules";
      const std::string name = relative.filename().string();
      const bool source = name.ends_with(".cpp") || name.ends_with(".h") || name.ends_with(".js") ||
                          name.ends_with(".js.in");
      if (skipped || !source || !entry.is_regular_file()) continue;
      for (const std::string& variable : variables_in(text_of(entry.path())))
        read.emplace(variable, relative);
    }
  }
  return read;
}

std::vector<std::string> manual_lines() {
  std::vector<std::string> lines;
  std::istringstream text(text_of(kSource / "packaging/kravit.6"));
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  return lines;
}

// The tags of the ENVIRONMENT section's items that are KRAVIT_ variables.
std::set<std::string> manual_variables() {
  std::set<std::string> names;
  bool in_environment = false, item_next = false;
  for (const std::string& line : manual_lines()) {
    if (line.starts_with(".SH")) in_environment = line == ".SH ENVIRONMENT";
    if (in_environment && item_next && line.starts_with(".B KRAVIT_")) names.insert(line.substr(3));
    item_next = line == ".TP";
  }
  return names;
}

// The SYNOPSIS as man prints it: the arguments of each font macro run
// together, a line ending in \c run into the next, lines otherwise joined
// by a blank.
std::string manual_synopsis() {
  std::string synopsis;
  bool in_synopsis = false, joined = true;
  for (const std::string& line : manual_lines()) {
    if (line.starts_with(".SH")) {
      in_synopsis = line == ".SH SYNOPSIS";
      continue;
    }
    if (!in_synopsis) continue;
    std::string arguments = line.substr(line.find(' ') + 1), words;
    bool quoted = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
      if (arguments[i] == '"')
        quoted = !quoted;
      else if (arguments.compare(i, 2, "\\-") == 0)
        words += '-', ++i;
      else if (arguments[i] != ' ' || quoted)
        words += arguments[i];
    }
    if (!joined) synopsis += ' ';
    joined = words.ends_with("\\c");
    synopsis += joined ? words.substr(0, words.size() - 2) : words;
  }
  return synopsis;
}

TEST(ManualPage, VariablesAreTheStringLiteralsNamingThemOutsideComments) {
  struct Case {
    const char* code;
    std::set<std::string> names;
  };
  const Case cases[] = {
      {"std::getenv(\"KRAVIT_A\");", {"KRAVIT_A"}},
      {"throw error(\"cannot read (KRAVIT_A): \" + why);", {"KRAVIT_A"}},
      {"// KRAVIT_A names a file\n/* \"KRAVIT_B\" */ int x;", {}},
      {"return \"kravit \" KRAVIT_VERSION;", {}},
      {"f(\"http://x\"); // KRAVIT_A", {}},
      {"f(\"say \\\"KRAVIT_A\\\" \", \"KRAVIT_B\");", {"KRAVIT_A", "KRAVIT_B"}},
      {"n = 1'000'000; c = U'\"'; s = \"KRAVIT_A\";", {"KRAVIT_A"}},
      {"c = '\\''; s = \"KRAVIT_A\";", {"KRAVIT_A"}},
      {"const v = `KRAVIT_A\n${x}`; const w = 'KRAVIT_B';", {"KRAVIT_A", "KRAVIT_B"}},
  };
  for (const Case& c : cases) EXPECT_EQ(variables_in(c.code), c.names) << c.code;
}

TEST(ManualPage, ListsEveryVariableTheProgramsRead) {
  const std::map<std::string, fs::path> read = variables_read();
  const std::set<std::string> listed = manual_variables();
  // The scan has found the sources: the variable that picks the host.
  ASSERT_TRUE(read.contains("KRAVIT_HOST"));
  for (const auto& [name, source] : read)
    EXPECT_TRUE(listed.contains(name)) << name << ", which " << source.string()
                                       << " reads, is not in the manual page's ENVIRONMENT";
  for (const std::string& name : listed)
    EXPECT_TRUE(read.contains(name))
        << "the manual page's ENVIRONMENT lists " << name << ", which no program reads";
}

TEST(ManualPage, SynopsisIsTheUsageLine) {
  std::string usage = usage_line("kravit", true);
  usage.erase(0, std::string_view("usage: ").size());
  const std::string modes = "sharp|pixel-perfect|smooth|crt";
  const std::size_t at = usage.find(modes);
  ASSERT_NE(at, std::string::npos) << usage;
  usage.replace(at, modes.size(), "mode");
  EXPECT_EQ(manual_synopsis(), usage);
}

}  // namespace
}  // namespace console::host
