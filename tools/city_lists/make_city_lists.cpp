// Builds the game's city files from Debian's GeoNames catalogue of Russian
// place names and the hand-written master list:
//   make_city_lists GEONAMES_MO MASTER_LIST_TXT OUTPUT_DIR
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "city_lists.h"
#include "city_names.h"
#include "console/cp866.h"

namespace fs = std::filesystem;
using namespace city_lists;

namespace {

std::string read_file(const fs::path& path) {
  // Binary mode keeps the bytes as they are: the catalogue's tables hold byte offsets, which
  // newline translation would shift.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw BadInput("cannot read " + path.string());
  std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) throw BadInput("error reading " + path.string());
  return bytes;
}

// Through a temporary name and a rename, so a failed run never leaves a
// half-written file behind for the game to read.
void write_file(const fs::path& path, const std::string& bytes) {
  fs::path temporary = path;
  // Appends to the whole name, so "letter.dat" becomes "letter.dat.tmp" in the same directory, and
  // the rename need not cross file systems.
  temporary += ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, and a full disk may show only then, so the stream is tested
    // afterwards. The same test catches a file that could not be opened.
    out.close();
    if (!out) {
      // The error_code form does not throw for a file that cannot be removed, so the write failure
      // is what gets reported.
      std::error_code ignored;
      fs::remove(temporary, ignored);
      throw BadInput("cannot write " + temporary.string());
    }
  }
  std::error_code error;
  fs::rename(temporary, path, error);
  if (error) throw BadInput("cannot rename " + temporary.string() + ": " + error.message());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: make_city_lists GEONAMES_MO MASTER_LIST_TXT OUTPUT_DIR\n";
    // Wrong usage exits with 2, a failed run with 1.
    return 2;
  }
  try {
    const fs::path mo_path = argv[1];
    const fs::path master_path = argv[2];
    const fs::path output = argv[3];

    // Both inputs are read and checked, and all output is built in memory, before the output
    // directory is touched; bad input therefore leaves existing files as they were.
    const std::string mo_bytes = read_file(mo_path);
    std::vector<Message> catalogue;
    try {
      catalogue = parse_mo_catalogue(mo_bytes);
    } catch (const BadInput& e) {
      // The parser sees only bytes, so the path is added here to tell the user which file is at
      // fault.
      throw BadInput(mo_path.string() + ": " + e.what());
    }
    const std::vector<std::string> master = parse_master_list(read_file(master_path));
    const CityFiles made = make_city_files(catalogue, master);

    std::error_code error;
    // A directory that already exists is not an error, so the tool can be run again over its
    // earlier output.
    fs::create_directories(output, error);
    if (error) throw BadInput("cannot create " + output.string() + ": " + error.message());
    for (const CityFile& file : made.files)
      write_file(output / file.host_name, file.bytes);  // host names are UTF-8 bytes

    int total = 0;
    for (std::size_t b = 0; b < letter_blocks.size(); ++b) {
      std::cout << console::cp866_to_utf8(std::string(1, letter_blocks[b].letter.front())) << ' '
                << made.player_cities[b] << '\n';
      // The total adds up lines of the per-letter files, so a city listed with both "ё" and "е"
      // counts twice.
      total += made.player_cities[b];
    }
    std::cout << "player cities: " << total << ", master list: " << master.size() << '\n';
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "make_city_lists: " << e.what() << '\n';
    return 1;
  }
}
