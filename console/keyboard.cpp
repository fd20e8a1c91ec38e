/*
 * Splits incoming key presses between a bounded queue and per-key traps. A press whose trap is
 * enabled or running only sets that trap's pending flag; other presses wait in the queue for
 * take(). Handlers run later, from run_due_handler(), which moves a trap from enabled to running
 * and back. The flags in traps_ are the shared state, so a handler may itself switch its key on or
 * off.
 */
#include "keyboard.h"

#include "errors.h"

namespace console {

namespace {
constexpr int kLowestKey = 1;
}  // namespace

std::optional<std::uint8_t> trap_scan_code(Key key) {
  const int k = static_cast<int>(key);
  // F1 to F10 have consecutive scan codes: F3 gives 59 + 3 - 1 = 61.
  if (key >= Key::F1 && key <= Key::F10)
    return static_cast<std::uint8_t>(kScanF1 + k - static_cast<int>(Key::F1));
  switch (key) {
    case Key::Up:
      return kScanUp;
    case Key::Left:
      return kScanLeft;
    case Key::Right:
      return kScanRight;
    case Key::Down:
      return kScanDown;
    case Key::F11:
      return kScanF11;
    case Key::F12:
      return kScanF12;
    default:
      return std::nullopt;
  }
}

Keyboard::Trap& Keyboard::trap(Key key) {
  // This check also keeps the index below within traps_.
  if (!trap_scan_code(key)) throw RuntimeError(kIllegalFunctionCall);
  return traps_[static_cast<std::size_t>(key)];
}

std::optional<Key> Keyboard::accept(KeyPress press) {
  // Recognised by the scan code alone, whatever the character.
  for (int k = kLowestKey; k < static_cast<int>(kTraps); ++k) {
    const auto scan = trap_scan_code(static_cast<Key>(k));
    if (!scan || *scan != press.scan) continue;
    Trap& t = traps_[static_cast<std::size_t>(k)];
    if (t.enabled || t.running) {
      t.pending = true;
      return static_cast<Key>(k);
    }
    // Scan codes are distinct, so no later key can match; with its trap off, the press is queued
    // like any other.
    break;
  }
  if (queue_.size() < kQueueCapacity) queue_.push_back(press);
  return std::nullopt;
}

std::optional<KeyPress> Keyboard::take() {
  if (queue_.empty()) return std::nullopt;
  const KeyPress press = queue_.front();
  queue_.pop_front();
  return press;
}

void Keyboard::set_handler(Key key, KeyHandler handler) { trap(key).handler = std::move(handler); }

void Keyboard::events_on(Key key) {
  Trap& t = trap(key);
  // Enabling a running trap would let its handler be entered again from within itself;
  // run_due_handler() enables it afterwards anyway.
  if (!t.running) t.enabled = true;
}

void Keyboard::events_off(Key key) {
  Trap& t = trap(key);
  t.enabled = false;
  t.pending = false;
  // Clearing this during the handler tells run_due_handler() not to enable the trap again.
  t.running = false;
}

std::vector<std::uint8_t> Keyboard::trapped_scan_codes() const {
  std::vector<std::uint8_t> codes;
  for (int k = kLowestKey; k < static_cast<int>(kTraps); ++k) {
    const Trap& t = traps_[static_cast<std::size_t>(k)];
    if (!t.enabled && !t.running) continue;
    if (const auto scan = trap_scan_code(static_cast<Key>(k))) codes.push_back(*scan);
  }
  return codes;
}

bool Keyboard::trapped(std::uint8_t scan) const {
  for (int k = kLowestKey; k < static_cast<int>(kTraps); ++k) {
    const Trap& t = traps_[static_cast<std::size_t>(k)];
    if ((t.enabled || t.running) && trap_scan_code(static_cast<Key>(k)) == scan) return true;
  }
  return false;
}

bool Keyboard::due(Key key) const {
  if (!trap_scan_code(key)) return false;
  const Trap& t = traps_[static_cast<std::size_t>(key)];
  return t.pending && t.enabled;
}

std::optional<Key> Keyboard::next_due() const {
  for (int k = kLowestKey; k < static_cast<int>(kTraps); ++k) {
    const Trap& t = traps_[static_cast<std::size_t>(k)];
    if (t.pending && t.enabled) return static_cast<Key>(k);
  }
  return std::nullopt;
}

void Keyboard::run_due_handler() {
  const auto key = next_due();
  if (!key) return;
  Trap& due = trap(*key);
  due.pending = false;
  due.enabled = false;
  due.running = true;
  // Calling a copy keeps the running function alive if set_handler() replaces the stored one.
  const KeyHandler handler = due.handler;  // it may install another one
  if (handler) handler();
  // Not reached when the handler leaves the flow for good: `running` stays.
  Trap& after = trap(*key);
  // False here if the handler called events_off(); enabled then stays as the handler left it.
  if (after.running) after.enabled = true;
  after.running = false;
}

}  // namespace console
