// The key queue and the trapped keys of one program.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "host/host.h"

namespace console {

using host::KeyPress;
using KeyHandler = std::function<void()>;

// Trappable key numbers.
enum class Key : int {
  F1 = 1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  Up = 11,
  Left = 12,
  Right = 13,
  Down = 14,
  F11 = 30,
  F12 = 31,
};

// Scan codes the programs depend on.
inline constexpr std::uint8_t kScanEnter = 28;
inline constexpr std::uint8_t kScanBackspace = 14;
inline constexpr std::uint8_t kScanEsc = 1;
inline constexpr std::uint8_t kScanF1 = 59;
inline constexpr std::uint8_t kScanF10 = 68;
inline constexpr std::uint8_t kScanUp = 72;
inline constexpr std::uint8_t kScanLeft = 75;
inline constexpr std::uint8_t kScanRight = 77;
inline constexpr std::uint8_t kScanDown = 80;
inline constexpr std::uint8_t kScanF11 = 87;
inline constexpr std::uint8_t kScanF12 = 88;

// The scan code of a trappable key number, or nothing.
std::optional<std::uint8_t> trap_scan_code(Key key);

class Keyboard {
 public:
  // Far more than anyone types ahead; a flood beyond it is dropped so that
  // memory stays bounded.
  static constexpr std::size_t kQueueCapacity = 4096;

  // A press from the host: taken by its trap when that is enabled or
  // running, queued otherwise. Returns the key whose trap took it.
  std::optional<Key> accept(KeyPress press);

  std::optional<KeyPress> take();
  bool queue_empty() const { return queue_.empty(); }

  // The trapped keys; each throws RuntimeError 5 for a key that cannot be
  // trapped.
  void set_handler(Key key, KeyHandler handler);
  void events_on(Key key);
  void events_off(Key key);
  // The scan codes of the keys trapped now (on, or their handler running),
  // in key number order.
  std::vector<std::uint8_t> trapped_scan_codes() const;
  bool trapped(std::uint8_t scan) const;
  // A press of the key waits for its handler, which the next check point
  // runs (pending and enabled).
  bool due(Key key) const;

  // At a check point: runs the handler of the lowest-numbered key that is
  // both pending and enabled, if there is one. While it runs its key stays
  // trapped but off, so presses of it meanwhile collapse into one pending
  // event for after it; a handler that leaves the flow for good leaves its
  // key off.
  void run_due_handler();

 private:
  struct Trap {
    KeyHandler handler;
    bool enabled = false;
    bool pending = false;
    bool running = false;
  };
  static constexpr std::size_t kTraps = 32;  // key numbers 1 to 31

  Trap& trap(Key key);
  std::optional<Key> next_due() const;

  std::deque<KeyPress> queue_;
  std::array<Trap, kTraps> traps_{};
};

}  // namespace console
