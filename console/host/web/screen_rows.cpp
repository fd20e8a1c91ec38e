/*
 * Finds the rows to tell the page of by comparing the text layer with the copy kept from earlier
 * calls, first by cells, then by how each changed row reads.
 */
#include "screen_rows.h"

#include <algorithm>
#include <string_view>

#include "../../cp866.h"

namespace console::host {

std::string spoken_row(std::span<const std::uint8_t> row) {
  return cp866_to_utf8(
      words_of(std::string_view(reinterpret_cast<const char*>(row.data()), row.size())));
}

bool ScreenRows::update(std::span<const std::uint8_t> text, std::vector<Change>& changes) {
  // A partial row at the end is dropped: 170 bytes give 2 rows.
  const std::size_t count = text.size() / kTextRowBytes;
  text = text.first(count * kTextRowBytes);
  const bool recounted = count != read_.size();
  if (!recounted && std::equal(text.begin(), text.end(), cells_.begin())) return false;
  if (recounted) {
    // Readings start empty after a new count, so blank rows add no change, though the result is
    // still true.
    read_.assign(count, std::string());
    cells_.assign(count * kTextRowBytes, ' ');
  }
  bool changed = recounted;
  for (std::size_t r = 0; r < count; ++r) {
    const auto now = text.subspan(r * kTextRowBytes, kTextRowBytes);
    const auto before = std::span(cells_).subspan(r * kTextRowBytes, kTextRowBytes);
    if (!recounted && std::equal(now.begin(), now.end(), before.begin())) continue;
    std::copy(now.begin(), now.end(), before.begin());
    std::string spoken = spoken_row(now);
    // Blanks moved or a frame redrawn read the same: not told again.
    if (spoken == read_[r]) continue;
    read_[r] = spoken;
    changes.push_back({static_cast<int>(r), read_[r]});
    changed = true;
  }
  return changed;
}

}  // namespace console::host
