#include "flood_fill.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include "errors.h"

namespace console {

namespace {

struct Run {
  int y, left, right;
};

// Row scans a word at a time, not a pixel at a time: a wipe is little more
// than a few of them and a memset per row. Forwards to the border is memchr;
// the other scans test eight bytes at once.
using Word = std::uint64_t;
constexpr Word kEveryByte = 0x0101010101010101;
constexpr Word kLowBits = 0x7f7f7f7f7f7f7f7f;
constexpr Word kHighBits = 0x8080808080808080;

Word load(const std::uint8_t* bytes) {
  Word word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

// The high bit of every byte that is not zero. Exact for each byte, unlike
// the shorter borrow trick, so it may be read from either end.
Word nonzero_bytes(Word word) { return (((word & kLowBits) + kLowBits) | word) & kHighBits; }

// Offsets in memory order of the first and the last marked byte of a word.
int first_marked(Word marks) {
  if constexpr (std::endian::native == std::endian::little) return std::countr_zero(marks) / 8;
  return std::countl_zero(marks) / 8;
}
int last_marked(Word marks) {
  if constexpr (std::endian::native == std::endian::little) return 7 - std::countl_zero(marks) / 8;
  return 7 - std::countr_zero(marks) / 8;
}

// The first index in [from, to) whose byte is `value`, or `to`.
int find_byte(const std::uint8_t* row, int from, int to, std::uint8_t value) {
  if (from >= to) return to;
  const void* found = std::memchr(row + from, value, static_cast<std::size_t>(to - from));
  return found ? static_cast<int>(static_cast<const std::uint8_t*>(found) - row) : to;
}

// The last index below `below` whose byte is `value`, or -1.
int find_byte_before(const std::uint8_t* row, int below, std::uint8_t value) {
  const Word pattern = kEveryByte * value;
  int i = below;
  for (; i >= 8; i -= 8) {
    const Word equal = ~nonzero_bytes(load(row + i - 8) ^ pattern) & kHighBits;
    if (equal) return i - 8 + last_marked(equal);
  }
  while (i > 0 && row[i - 1] != value) --i;
  return i - 1;
}

// The first index in [from, to) whose byte is not `value`, or `to`.
int find_other_byte(const std::uint8_t* row, int from, int to, std::uint8_t value) {
  const Word pattern = kEveryByte * value;
  int i = from;
  for (; i + 8 <= to; i += 8) {
    const Word other = nonzero_bytes(load(row + i) ^ pattern);
    if (other) return i + first_marked(other);
  }
  while (i < to && row[i] == value) ++i;
  return i;
}

// One bit per pixel: the pixels of the runs this fill has painted.
class TakenRuns {
 public:
  TakenRuns(int width, int height)
      : words_per_row_((width + 63) / 64),
        bits_(static_cast<std::size_t>(words_per_row_) * height, 0) {}

  void take(int y, int left, int right) {
    Word* const row = this->row(y);
    const int first = left / 64, last = right / 64;
    const Word from_left = ~Word{0} << (left % 64);
    const Word to_right = ~Word{0} >> (63 - right % 64);
    if (first == last) {
      row[first] |= from_left & to_right;
      return;
    }
    row[first] |= from_left;
    for (int i = first + 1; i < last; ++i) row[i] = ~Word{0};
    row[last] |= to_right;
  }

  bool contains(int y, int x) const { return (row(y)[x / 64] >> (x % 64)) & 1; }

  // The first pixel from x on that is not taken; past the row's end if none.
  int first_free(int y, int x) const {
    const Word* const row = this->row(y);
    int i = x / 64;
    Word free = ~row[i] & (~Word{0} << (x % 64));
    while (!free && ++i < words_per_row_) free = ~row[i];
    return free ? i * 64 + std::countr_zero(free) : words_per_row_ * 64;
  }

 private:
  Word* row(int y) { return bits_.data() + static_cast<std::size_t>(y) * words_per_row_; }
  const Word* row(int y) const {
    return bits_.data() + static_cast<std::size_t>(y) * words_per_row_;
  }

  int words_per_row_;
  std::vector<Word> bits_;
};

}  // namespace

void plot_flood_fill(Screen& screen, Point seed, int fill, int border) {
  if (fill < 0 || fill > 15 || border < 0 || border > 15) throw RuntimeError(kIllegalFunctionCall);
  screen.last_point = seed;
  if (!screen.on_screen(seed.x, seed.y) || screen.pixel(seed.x, seed.y) == border) return;

  const int width = screen.width(), height = screen.height();
  std::uint8_t* const pixels = screen.pixels().data();
  const auto fill_byte = static_cast<std::uint8_t>(fill);
  const auto border_byte = static_cast<std::uint8_t>(border);
  const auto row_at = [&](int y) { return pixels + static_cast<std::size_t>(y) * width; };
  // Runs already painted by this fill. Finding one again could change
  // nothing, so it is passed over without a second scan; that keeps the
  // fill linear in the pixels it reaches.
  TakenRuns taken(width, height);

  // Paints the whole run through (x, y); tells whether any pixel changed.
  const auto take_run = [&](int x, int y, Run& run) {
    std::uint8_t* const row = row_at(y);
    const int left = find_byte_before(row, x, border_byte) + 1;
    const int right = find_byte(row, x + 1, width, border_byte) - 1;
    const bool changed = find_other_byte(row, left, right + 1, fill_byte) <= right;
    std::memset(row + left, fill_byte, static_cast<std::size_t>(right - left + 1));
    taken.take(y, left, right);
    run = {y, left, right};
    return changed;
  };

  // An explicit stack: a screen of single-pixel rows would be far too deep
  // for recursion.
  std::vector<Run> to_search(1);
  take_run(seed.x, seed.y, to_search.back());
  while (!to_search.empty()) {
    const Run run = to_search.back();
    to_search.pop_back();
    for (const int y : {run.y - 1, run.y + 1}) {
      if (y < 0 || y >= height) continue;
      const std::uint8_t* const row = row_at(y);
      // Taken stretches and border stretches are stepped over whole.
      for (int x = run.left; x <= run.right;) {
        if (taken.contains(y, x)) {
          x = taken.first_free(y, x);
        } else if (row[x] == border_byte) {
          x = find_other_byte(row, x, run.right + 1, border_byte);
        } else {
          Run found;
          if (take_run(x, y, found)) to_search.push_back(found);
          x = found.right + 1;
        }
      }
    }
  }
}

}  // namespace console
