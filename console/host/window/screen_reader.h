// Whether the desktop says a screen reader runs (Orca and its kind set
// AT-SPI's ScreenReaderEnabled on the accessibility bus's launcher, which
// owns org.a11y.Bus on the session bus), so that the game can speak for a
// player who cannot see it without being asked to.
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace console::host {

// At most this long at the window's start, so that a bus that is stuck
// never holds it; a bus that works answers in a millisecond or two.
inline constexpr std::chrono::milliseconds kScreenReaderQueryWithin{400};

// The session bus as the environment names it: DBUS_SESSION_BUS_ADDRESS,
// else the socket "bus" in XDG_RUNTIME_DIR when there is one. Never a bus
// started for the asking.
std::optional<std::string> session_bus_address(const char* bus_address, const char* runtime_dir);

// Asks the bus at `address`, giving up after `within`; false for every
// failure (no bus, no accessibility bus, no answer in time). Starts no
// service that is not running.
bool screen_reader_enabled(const std::string& address, std::chrono::milliseconds within);

}  // namespace console::host
