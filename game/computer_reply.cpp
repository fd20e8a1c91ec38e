#include "computer_reply.h"

#include <cmath>
#include <string>

#include "city_lists.h"
#include "console/console.h"
#include "endings.h"
#include "game_state.h"

namespace game {

void computer_reply() {
  using namespace console;
  const LetterBlock* block = block_of(required_letter);
  // A letter without a block (only a user's added city can hand one on)
  // leaves the computer nothing to say: the player has won.
  if (!block) player_wins();
  const int drawn = block->first + static_cast<int>(std::floor(random_unit() * block->count));
  std::string city = master_list[static_cast<std::size_t>(drawn)];
  if (is_used(city)) {
    int i = block->first;
    for (; i < block->first + block->count; ++i) {
      city = master_list[static_cast<std::size_t>(i)];
      if (!is_used(city)) break;
    }
    if (i == block->first + block->count) player_wins();
  }
  last_letter(city);
  record_used(city);
  move_cursor(turn_row, 5);
  print_text(city);
  new_line();
  set_spoken_word(cp866_to_utf8(city));
}

}  // namespace game
