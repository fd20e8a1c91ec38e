// A GNU gettext message catalogue (.mo file) read as pairs of strings.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace city_lists {

struct Message {
  std::string id;
  std::string text;  // for a plural entry, the first form
};

struct BadInput : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// All messages of the catalogue in file order; BadInput when the bytes are
// not a catalogue or an offset leads outside them.
std::vector<Message> parse_mo_catalogue(std::string_view bytes);

}  // namespace city_lists
