/*
 * Checks the master list and merges it with gazetteer names into the bytes of the game's data
 * files. parse_master_list turns UTF-8 lines into code page 866 names and throws at the first one
 * that breaks a rule. make_city_files takes that result, keeps its order for the master file, and
 * collects the player's names in one sorted set per letter. Nothing here writes to disk: the
 * caller gets file names and bytes in memory.
 */
#include "city_lists.h"

#include <algorithm>
#include <set>

#include "city_names.h"
#include "console/cp866.h"

namespace city_lists {

namespace {

std::string quoted(std::string_view utf8) { return "\"" + std::string(utf8) + "\""; }

std::string utf8_of(std::string_view cp866) { return console::cp866_to_utf8(cp866); }

std::string utf8_letter(std::string_view letter) { return utf8_of(std::string(letter)); }

// The empty id needs its own test, since all_of is true for an empty range; a gettext catalogue
// keeps its header under that id.
bool is_place_id(std::string_view id) {
  return !id.empty() &&
         std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The views point into text, so they last only as long as its buffer does.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  // Blank lines inside the text are kept, so an index plus one is the line number in the source.
  // "a\n\nb" gives three lines, while "a\n" gives one, because nothing is left after the final
  // newline.
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// Takes a vector or a set alike; lines come out in the container's own order.
std::string crlf_lines(const auto& lines) {
  std::string bytes;
  for (const auto& line : lines) bytes.append(line).append("\r\n");
  return bytes;
}

}  // namespace

std::vector<std::string> parse_master_list(std::string_view utf8_text) {
  const std::vector<std::string_view> lines = lines_of(utf8_text);
  std::vector<std::string> cities;
  std::set<std::string> seen;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string where = "master list line " + std::to_string(i + 1) + ": ";
    const auto city = normalise_city_name(lines[i]);
    // The list is shipped as written, so it must already be in the form a
    // player types: a name that only normalises to a city is refused too.
    if (!city || utf8_of(*city) != lines[i])
      throw BadInput(where + quoted(lines[i]) +
                     " is not a lower-case Russian city name (letters, single blanks or "
                     "hyphens between them, starting with one of the 29 initial letters)");
    // The next city must begin with this letter, so it needs a block of its own.
    if (!is_initial_letter(handed_on_letter(*city)))
      throw BadInput(where + quoted(lines[i]) + " hands on no initial letter");
    if (!seen.insert(*city).second) throw BadInput(where + quoted(lines[i]) + " is repeated");
    cities.push_back(*city);
  }
  // This comes before the block check, which indexes cities by the blocks' counts and not by the
  // list's size; a short list would send it past the end.
  if (cities.size() != static_cast<std::size_t>(kMasterListLength))
    throw BadInput("master list has " + std::to_string(cities.size()) + " cities, " +
                   std::to_string(kMasterListLength) + " wanted");

  std::size_t index = 0;
  for (const LetterBlock& block : letter_blocks) {
    const std::size_t first = index + 1;
    const std::size_t last = index + static_cast<std::size_t>(block.count);
    for (; index < last; ++index) {
      if (cities[index].front() != block.letter.front())
        throw BadInput("master list line " + std::to_string(index + 1) + ": " +
                       quoted(utf8_of(cities[index])) + " is in the block of " +
                       quoted(utf8_letter(block.letter)) + " (lines " + std::to_string(first) +
                       " to " + std::to_string(last) + ")");
    }
  }
  return cities;
}

std::string letter_file_host_name(char cp866_letter) {
  return utf8_of(std::string(1, cp866_letter)) + "p.dat";
}

CityFiles make_city_files(const std::vector<Message>& catalogue,
                          const std::vector<std::string>& master) {
  // std::string orders by unsigned bytes, so each file is sorted by its
  // code page 866 bytes and a run on the same inputs gives the same files.
  std::array<std::set<std::string>, 29> per_letter;
  const auto add = [&](std::string_view city) {
    for (std::size_t b = 0; b < letter_blocks.size(); ++b) {
      if (letter_blocks[b].letter.front() != city.front()) continue;
      // The block is chosen by the name as given, so both spellings land in the same file: "орёл"
      // adds itself and "орел" to the set for "о". A spelling already there is dropped.
      for (std::string& spelling : player_spellings(city))
        per_letter[b].insert(std::move(spelling));
    }
  };
  for (const Message& message : catalogue) {
    if (!is_place_id(message.id)) continue;  // a country or region, not a city
    // A gazetteer name that breaks the rules is skipped without a message, whereas in the master
    // list it stops the run.
    if (const auto city = normalise_city_name(message.text)) add(*city);
  }
  // Adding the master cities too means a player can type any of them, even one the gazetteer
  // lacks.
  for (const std::string& city : master) add(city);

  CityFiles out;
  out.files.push_back({"kravit.dat", crlf_lines(master)});
  std::vector<std::string> letters;
  for (const LetterBlock& block : letter_blocks) letters.emplace_back(1, block.letter.front());
  out.files.push_back({"letter.dat", crlf_lines(letters)});
  for (std::size_t b = 0; b < letter_blocks.size(); ++b) {
    out.files.push_back(
        {letter_file_host_name(letter_blocks[b].letter.front()), crlf_lines(per_letter[b])});
    // Counted after duplicates are gone, and in spellings: a name with "ё" counts for two unless
    // its "е" form was already present.
    out.player_cities[b] = static_cast<int>(per_letter[b].size());
  }
  return out;
}

}  // namespace city_lists
