#include "mo_catalogue.h"

#include <cstdint>

namespace city_lists {

namespace {

constexpr std::uint32_t kMagic = 0x950412de;
constexpr std::uint32_t kMagicSwapped = 0xde120495;

class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {
    if (bytes_.size() < 28) throw BadInput("too short for a message catalogue");
    const std::uint32_t magic = word(0);
    if (magic == kMagicSwapped) {
      swapped_ = true;
    } else if (magic != kMagic) {
      throw BadInput("not a message catalogue (bad magic number)");
    }
  }

  // A 32-bit word in the byte order the magic number showed.
  std::uint32_t word(std::size_t offset) const {
    if (offset > bytes_.size() || bytes_.size() - offset < 4)
      throw BadInput("table outside the file at offset " + std::to_string(offset));
    std::uint32_t w = 0;
    for (int i = 0; i < 4; ++i) {
      const auto b = static_cast<std::uint8_t>(bytes_[offset + static_cast<std::size_t>(i)]);
      w |= std::uint32_t{b} << (swapped_ ? 8 * (3 - i) : 8 * i);
    }
    return w;
  }

  // String `index` of the table of length/offset pairs at `table`.
  std::string_view string(std::uint32_t table, std::uint32_t index) const {
    const std::size_t entry = std::size_t{table} + 8 * std::size_t{index};
    const std::size_t length = word(entry);
    const std::size_t offset = word(entry + 4);
    if (offset > bytes_.size() || bytes_.size() - offset < length)
      throw BadInput("string " + std::to_string(index) + " lies outside the file");
    return bytes_.substr(offset, length);
  }

 private:
  std::string_view bytes_;
  bool swapped_ = false;
};

}  // namespace

std::vector<Message> parse_mo_catalogue(std::string_view bytes) {
  const Reader reader(bytes);
  const std::uint32_t major_revision = reader.word(4) >> 16;
  if (major_revision > 1)
    throw BadInput("unknown catalogue revision " + std::to_string(major_revision));
  const std::uint32_t count = reader.word(8);
  const std::uint32_t originals = reader.word(12);
  const std::uint32_t translations = reader.word(16);
  // Each message needs 16 bytes of tables: a count beyond that is damage,
  // and refusing it early spares a huge allocation.
  if (count > bytes.size() / 16) throw BadInput("message count larger than the file");

  std::vector<Message> messages;
  messages.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::string_view id = reader.string(originals, i);
    const std::string_view text = reader.string(translations, i);
    // Plural forms are NUL-separated; a place name has only one.
    messages.push_back({std::string(id), std::string(text.substr(0, text.find('\0')))});
  }
  return messages;
}

}  // namespace city_lists
