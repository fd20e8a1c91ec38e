// A small, complete set of city files for playing whole games headless:
// a master list in the block layout whose cities are named by their
// letter and place, a letter.dat, and per-letter files the test fills.
#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "game/city_lists.h"
#include "support/cp866_text.h"
#include "support/test_files.h"

namespace kravit_test {

class CityFixture {
 public:
  explicit CityFixture(std::filesystem::path directory) : directory_(std::move(directory)) {}

  // Every block's cities are its letter followed by "-а", "-б", ... in
  // code page 866, so each hands on "а", "б", ...: "ш" has one city, "шуя"
  // style names are set with master_city.
  void write_all() {
    std::string master, letters;
    for (const game::LetterBlock& block : game::letter_blocks) {
      letters += std::string(block.letter) + "\r\n";
      for (int i = 0; i < block.count; ++i) {
        const std::string city =
            master_cities_.count(block.first + i)
                ? master_cities_[block.first + i]
                : std::string(block.letter) + "-" + std::string(game::letter_blocks[i % 29].letter);
        master += city + "\r\n";
      }
      write(game::letter_file_name(block.letter), player_cities_[std::string(block.letter)]);
    }
    write("kravit.dat", master);
    write("letter.dat", letters);
  }

  // A master city at an index (1 to 296), given in UTF-8.
  void master_city(int index, const std::string& utf8) { master_cities_[index] = cp866(utf8); }
  // A city the player may name, given in UTF-8.
  void player_city(const std::string& utf8) {
    const std::string city = cp866(utf8);
    player_cities_[city.substr(0, 1)] += city + "\r\n";
  }

 private:
  void write(const std::string& cp866_name, const std::string& bytes) {
    write_file(directory_ / utf8(cp866_name), bytes);
  }

  std::filesystem::path directory_;
  std::map<int, std::string> master_cities_;
  std::map<std::string, std::string> player_cities_;
};

}  // namespace kravit_test
