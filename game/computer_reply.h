// The computer's answer: a city of the master list's block for the
// required letter, or its surrender.
#pragma once

namespace game {

void computer_reply();

}  // namespace game
