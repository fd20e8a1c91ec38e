// The key queue and the trapped keys of one program.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>

#include "host/host.h"

namespace console {

using host::KeyPress;
using KeyHandler = std::function<void()>;

// Trappable key numbers.
enum Key : int {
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
inline constexpr std::uint8_t kScanF11 = 133;
inline constexpr std::uint8_t kScanF12 = 134;

// The scan code of a trappable key number, or nothing.
std::optional<std::uint8_t> trap_scan_code(int key);

class Keyboard {
 public:
  // Far more than anyone types ahead; a flood beyond it is dropped so that
  // memory stays bounded.
  static constexpr std::size_t kQueueCapacity = 4096;

  struct Trap {
    KeyHandler handler;
    bool enabled = false;
    bool pending = false;
    bool running = false;
  };

  // A press from the host: taken by its trap when that is enabled or
  // running, queued otherwise.
  void accept(KeyPress press);

  std::optional<KeyPress> take();
  bool queue_empty() const { return queue_.empty(); }

  Trap& trap(int key);  // key must be trappable

  // The lowest-numbered key whose trap is both pending and enabled.
  std::optional<int> next_due() const;

 private:
  std::deque<KeyPress> queue_;
  std::array<Trap, 32> traps_{};
};

}  // namespace console
