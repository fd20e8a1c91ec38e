// Reading GNU gettext message catalogues.
#include "mo_catalogue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures.h"

namespace {

using city_lists::BadInput;
using city_lists::parse_mo_catalogue;
using kravit_data_test::make_mo;

// Feeds parse_mo_catalogue with catalogues that make_mo builds in memory. These messages must come
// back in order from both byte orders; another test damages their encoded form, one word or one
// cut at a time, and expects BadInput. Adding or removing a message shifts the offsets used there.
const std::vector<std::pair<std::string, std::string>> kMessages = {
    {"", "Content-Type: text/plain; charset=UTF-8\n"},
    {"1000501", "Грэхэмстаун"},
    {"AD.02", "Канильо"},
    {"524901", "Москва"},
};

TEST(MoCatalogue, ReadsMessagesInEitherByteOrder) {
  for (const bool big_endian : {false, true}) {
    SCOPED_TRACE(big_endian ? "big-endian" : "little-endian");
    const auto messages = parse_mo_catalogue(make_mo(kMessages, big_endian));
    // A wrong count must stop the test here, as the loop indexes kMessages by the parsed size.
    ASSERT_EQ(messages.size(), kMessages.size());
    for (std::size_t i = 0; i < messages.size(); ++i) {
      EXPECT_EQ(messages[i].id, kMessages[i].first);
      EXPECT_EQ(messages[i].text, kMessages[i].second);
    }
  }
}

TEST(MoCatalogue, PluralEntryGivesItsFirstForm) {
  // Explicit lengths keep the NUL between the forms: 4 + 1 + 6 bytes, and 10 + 1 + 12 in UTF-8.
  const auto messages = parse_mo_catalogue(
      make_mo({{std::string("city\0cities", 11), std::string("город\0города", 23)}}));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].text, "город");
}

TEST(MoCatalogue, DamagedCatalogueIsRefused) {
  const std::string good = make_mo(kMessages);
  const auto with_word = [&](std::size_t at, std::uint32_t w) {
    std::string bytes = good;
    // Low byte first: 0x12345678 is stored as 78 56 34 12.
    for (int i = 0; i < 4; ++i)
      bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(w >> (8 * i));
    return bytes;
  };
  // Table entries are eight bytes, length then offset, after a 28-byte header: 28 + 8 + 4 = 40
  // holds the second id's offset, 28 + 8 * 4 + 8 = 68 the second text's length.
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"empty", ""},
      {"header cut short", good.substr(0, 20)},
      {"bad magic", with_word(0, 0x12345678)},
      {"revision 2", with_word(4, 0x00020000)},
      {"count beyond the file", with_word(8, 0x10000000)},
      {"table beyond the file", with_word(12, 0x7FFFFFF0)},
      {"string beyond the file",
       with_word(28 + 8 + 4, static_cast<std::uint32_t>(good.size() - 3))},
      {"string longer than the file", with_word(28 + 8 * 4 + 8, 0xFFFFFFFF)},
      {"strings cut off", good.substr(0, good.size() - 10)},
  };
  for (const auto& [what, bytes] : cases) {
    SCOPED_TRACE(what);
    EXPECT_THROW(parse_mo_catalogue(bytes), BadInput);
  }
}

}  // namespace
