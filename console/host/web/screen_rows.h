// The screen's text rows for a screen reader, kept beside the picture: the
// page mirrors them as a list, told only of the rows that changed.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace console::host {

inline constexpr std::size_t kTextRowBytes = 80;

// One row of code page 866 cells as a screen reader reads it, UTF-8: box
// drawing, shades and control bytes as blanks, blanks squeezed to one,
// none at either end; empty for a row of nothing else.
std::string spoken_row(std::span<const std::uint8_t> row);

class ScreenRows {
 public:
  struct Change {
    int row;  // from 0
    std::string text;
    friend bool operator==(const Change&, const Change&) = default;
  };
  // Takes the text layer (80 bytes a row, whole rows only) and appends to
  // `changes` the rows whose reading changed; when the row count changed,
  // every row not empty (the page starts its rows afresh). False when the
  // rows read as they did.
  bool update(std::span<const std::uint8_t> text, std::vector<Change>& changes);
  int rows() const { return static_cast<int>(read_.size()); }

 private:
  std::vector<std::uint8_t> cells_;
  std::vector<std::string> read_;
};

}  // namespace console::host
