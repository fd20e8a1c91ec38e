#include "keyboard.h"

namespace console {

std::optional<std::uint8_t> trap_scan_code(int key) {
  if (key >= F1 && key <= F10) return static_cast<std::uint8_t>(kScanF1 + key - F1);
  switch (key) {
    case Up:
      return kScanUp;
    case Left:
      return kScanLeft;
    case Right:
      return kScanRight;
    case Down:
      return kScanDown;
    case F11:
      return kScanF11;
    case F12:
      return kScanF12;
    default:
      return std::nullopt;
  }
}

Keyboard::Trap& Keyboard::trap(int key) { return traps_.at(static_cast<std::size_t>(key)); }

void Keyboard::accept(KeyPress press) {
  // Recognised by the scan code alone, whatever the character.
  for (int key = 1; key < static_cast<int>(traps_.size()); ++key) {
    const auto scan = trap_scan_code(key);
    if (!scan || *scan != press.scan) continue;
    Trap& t = traps_[static_cast<std::size_t>(key)];
    if (t.enabled || t.running) {
      t.pending = true;
      return;
    }
    break;
  }
  if (queue_.size() < kQueueCapacity) queue_.push_back(press);
}

std::optional<KeyPress> Keyboard::take() {
  if (queue_.empty()) return std::nullopt;
  const KeyPress press = queue_.front();
  queue_.pop_front();
  return press;
}

std::optional<int> Keyboard::next_due() const {
  for (int key = 1; key < static_cast<int>(traps_.size()); ++key) {
    const Trap& t = traps_[static_cast<std::size_t>(key)];
    if (t.pending && t.enabled) return key;
  }
  return std::nullopt;
}

}  // namespace console
