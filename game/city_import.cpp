#include "city_import.h"

#include <optional>
#include <string>
#include <vector>

#include "console/cp866.h"
#include "console/line_input.h"

namespace game {

namespace {
struct Checked {
  std::vector<std::string> cities;  // code page 866
  ImportResult fault;
};

// The text's lines (LF or CR LF ends, blank lines skipped) as cities the
// game's field would yield unchanged, or the first line at fault.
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
  int number = 0;
  while (!text.empty()) {
    ++number;
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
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
    if (!is_initial_letter(files, city.substr(0, 1)))
      return at_fault(ImportFault::no_initial_letter, number);
    out.cities.push_back(std::move(city));
  }
  return out;
}
}  // namespace

ImportResult import_cities(ListFiles& files, std::string_view utf8) {
  Checked checked = checked_lines(files, utf8);
  if (checked.fault.fault != ImportFault::none) return checked.fault;
  ImportResult result;
  for (const std::string& city : checked.cities) {
    const std::string first = city.substr(0, 1);
    if (letter_file_contains(files, first, city)) {
      ++result.listed;
      continue;
    }
    append_to_letter_file(files, first, city);
    ++result.added;
  }
  return result;
}

}  // namespace game
