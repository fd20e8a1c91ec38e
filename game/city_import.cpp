#include "city_import.h"

#include <fcntl.h>

#include <array>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "console/cp866.h"
#include "console/file_names.h"
#include "console/file_system.h"
#include "console/line_input.h"

namespace game {

namespace {
constexpr char kEndOfFile = 0x1A;
constexpr unsigned char kNoBreakSpace = 0xFF;

struct Checked {
  std::vector<std::string> cities;  // code page 866
  ImportResult fault;
};

bool is_latin(unsigned char b) { return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z'); }

// А to Я, and Ё, Є, Ї, Ў.
bool is_capital(unsigned char b) {
  return (b >= 0x80 && b <= 0x9F) || b == 0xF0 || b == 0xF2 || b == 0xF4 || b == 0xF6;
}

// What of `city` (code page 866) the import refuses though the adding
// screen would store it.
ImportFault look_alike(std::string_view city) {
  for (const char c : city)
    if (static_cast<unsigned char>(c) == kNoBreakSpace) return ImportFault::no_break_space;
  if (city.ends_with(' ')) return ImportFault::blank_at_end;
  for (const char c : city)
    if (is_latin(static_cast<unsigned char>(c))) return ImportFault::latin_letter;
  for (const char c : city)
    if (is_capital(static_cast<unsigned char>(c))) return ImportFault::capital_letter;
  return ImportFault::none;
}

// The next line of `text` (ended by LF, CR LF or CR), taken off it.
std::string_view next_line(std::string_view& text) {
  const std::size_t end = text.find_first_of("\r\n");
  const std::string_view line = text.substr(0, end);
  if (end == std::string_view::npos) {
    text = {};
  } else {
    const bool crlf = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n';
    text.remove_prefix(end + (crlf ? 2 : 1));
  }
  return line;
}

// The text's lines (blank lines skipped) as cities the game's field would
// yield unchanged, or the first line at fault.
Checked checked_lines(ListFiles& files, std::string_view text) {
  Checked out;
  const auto at_fault = [&](ImportFault fault, int line) {
    out.cities.clear();
    out.fault.fault = fault;
    out.fault.line = line;
    return out;
  };
  if (text.size() > kLargestCityImport) return at_fault(ImportFault::too_large, 0);
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);  // a byte order mark
  // letter.dat does not change meanwhile: one look a letter.
  std::array<std::optional<bool>, 256> initial;
  int number = 0;
  while (!text.empty()) {
    ++number;
    const std::string_view line = next_line(text);
    if (line.empty()) continue;
    std::string city;
    for (std::size_t pos = 0; pos < line.size();) {
      const auto c = console::next_utf8(line, pos);
      if (!c) return at_fault(ImportFault::not_utf8, number);
      if (*c < 0x20 || *c == 0x7F) return at_fault(ImportFault::control_character, number);
      const auto byte = console::cp866_byte(*c);
      if (!byte) return at_fault(ImportFault::not_cp866, number);
      city.push_back(static_cast<char>(*byte));
    }
    if (city.size() > console::kLineCapacity) return at_fault(ImportFault::too_long, number);
    if (console::first_field(city) != city) return at_fault(ImportFault::not_one_city, number);
    auto& known = initial[static_cast<unsigned char>(city[0])];
    if (!known) known = is_initial_letter(files, city.substr(0, 1));
    if (!*known) return at_fault(ImportFault::no_initial_letter, number);
    if (const ImportFault fault = look_alike(city); fault != ImportFault::none)
      return at_fault(fault, number);
    out.cities.push_back(std::move(city));
  }
  return out;
}

// The bytes of the file the game opens as `name`, or nothing when they
// cannot be read.
std::optional<std::string> bytes_of(std::string_view name) {
  const auto host = console::host_file_name(name);
  if (!host) return std::nullopt;
  const std::string path = console::find_in_directory(".", *host).value_or(*host);
  console::FileSystem& sys = console::file_system();
  const int fd = console::retried([&] { return sys.open(path.c_str(), O_RDONLY | O_CLOEXEC, 0); });
  if (fd < 0) return std::nullopt;
  std::string bytes;
  char piece[64 * 1024];
  for (;;) {
    const ssize_t n = console::retried([&] { return sys.read(fd, piece, sizeof piece); });
    if (n <= 0) {
      sys.close(fd);
      if (n < 0) return std::nullopt;
      return bytes;
    }
    bytes.append(piece, static_cast<std::size_t>(n));
  }
}

// A file without 1Ah whose bytes end between two lines: an append is then
// the line and CR LF at the very end, and the lines read back are the old
// ones and the city. Any other file is left to the game's own path.
bool plain(const std::optional<std::string>& bytes) {
  if (!bytes) return false;
  if (bytes->find(kEndOfFile) != std::string::npos) return false;
  return bytes->empty() || bytes->ends_with('\r') || bytes->ends_with("\r\n");
}

// One letter file through the import: its lines as the game reads them,
// and the cities to be appended to it.
struct LetterFile {
  std::optional<std::string> before;  // its bytes before the import
  bool plain = false;
  std::set<std::string> lines;
  std::vector<std::string> added;
};

void read_lines(ListFiles& files, std::string_view letter, LetterFile& file) {
  files.open(letter_file_name(letter), console::FileMode::input, 1);
  try {
    while (!files.at_end(1)) file.lines.insert(files.read_whole_line(1));
  } catch (...) {
    files.close_when_leaving();
    throw;
  }
  files.close_all();
}

// A plain file's lines, read once; any other goes the game's own way,
// city by city, until an append leaves it plain.
void take_stock(ListFiles& files, std::string_view letter, LetterFile& file,
                const std::optional<std::string>& bytes) {
  file.lines.clear();
  file.plain = plain(bytes);
  if (file.plain) read_lines(files, letter, file);
}

// Puts `bytes` back as the file the game opens as `name`; a failure leaves
// it as the failed write did.
void put_back(std::string_view name, const std::string& bytes) {
  const auto host = console::host_file_name(name);
  if (!host) return;
  const std::string path = console::find_in_directory(".", *host).value_or(*host);
  console::FileSystem& sys = console::file_system();
  const int fd =
      console::retried([&] { return sys.open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC, 0); });
  if (fd < 0) return;
  for (std::size_t at = 0; at < bytes.size();) {
    const ssize_t n =
        console::retried([&] { return sys.write(fd, bytes.data() + at, bytes.size() - at); });
    if (n <= 0) break;
    at += static_cast<std::size_t>(n);
  }
  sys.close(fd);
}

// Each city added the game's way, or kept for its plain file; then each
// plain file's cities appended.
void add(ListFiles& files, const std::vector<std::string>& cities,
         std::map<std::string, LetterFile>& letters, ImportResult& result) {
  for (const std::string& city : cities) {
    const std::string first = city.substr(0, 1);
    LetterFile& file = letters[first];
    if (file.plain) {
      if (!file.lines.insert(city).second) {
        ++result.listed;
        continue;
      }
      file.added.push_back(city);
      ++result.added;
      continue;
    }
    if (letter_file_contains(files, first, city)) {
      ++result.listed;
      continue;
    }
    append_to_letter_file(files, first, city);
    ++result.added;
    take_stock(files, first, file, bytes_of(letter_file_name(first)));
  }
  // In a plain file every append goes to the end: one opening takes them all.
  for (const auto& [first, file] : letters) {
    if (file.added.empty()) continue;
    files.open(letter_file_name(first), console::FileMode::append, 1);
    try {
      for (const std::string& city : file.added) files.write_line(1, city);
    } catch (...) {
      files.close_when_leaving();
      throw;
    }
    files.close_all();
  }
}
}  // namespace

ImportResult import_cities(ListFiles& files, std::string_view utf8) {
  Checked checked = checked_lines(files, utf8);
  if (checked.fault.fault != ImportFault::none) return checked.fault;
  std::map<std::string, LetterFile> letters;
  // Every file is read (a missing one fails) before any is written.
  for (const std::string& city : checked.cities) {
    const std::string first = city.substr(0, 1);
    if (letters.contains(first)) continue;
    LetterFile& file = letters[first];
    file.before = bytes_of(letter_file_name(first));
    take_stock(files, first, file, file.before);
    if (!file.plain) letter_file_contains(files, first, city);  // fails as the game would
  }
  ImportResult result;
  try {
    add(files, checked.cities, letters, result);
  } catch (...) {
    // All or nothing: a write that failed takes back the files written before.
    for (const auto& [first, file] : letters)
      if (file.before && bytes_of(letter_file_name(first)) != file.before)
        put_back(letter_file_name(first), *file.before);
    throw;
  }
  return result;
}

}  // namespace game
