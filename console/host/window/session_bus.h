// The session bus, asked only in ways that can never hold the window: a
// private connection whose every wait has a time limit or can be cut
// short, and SDL kept off a bus that does not answer (its own connection,
// made in SDL_Init, waits for the bus without limit).
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>

struct DBusConnection;
struct DBusMessage;

namespace console::host {

// A bus that works answers in a millisecond or two; one that has not
// within this time is taken for stuck.
inline constexpr std::chrono::milliseconds kSessionBusWithin{400};

// The session bus as the environment names it: DBUS_SESSION_BUS_ADDRESS,
// else the socket "bus" in XDG_RUNTIME_DIR when there is one. Never a bus
// started for the asking.
std::optional<std::string> session_bus_address(const char* bus_address, const char* runtime_dir);

// From now on libdbus's own session bus connections (SDL's) fail at once
// in this process and the programs it starts: for a bus that did not
// answer, or none at all (libdbus would otherwise try to start one).
// Before any other thread runs.
void keep_libdbus_off_the_session_bus();

struct MessageUnref {
  void operator()(DBusMessage* message) const;
};
using BusMessage = std::unique_ptr<DBusMessage, MessageUnref>;

// A private connection of our own, registered on the bus. Used by one
// thread at a time; no code of ours is given to libdbus to run.
class BusConnection {
 public:
  using Clock = std::chrono::steady_clock;

  // Connected and its Hello answered by `deadline`, else none.
  static std::unique_ptr<BusConnection> open(const std::string& address,
                                             Clock::time_point deadline);
  ~BusConnection();
  BusConnection(const BusConnection&) = delete;
  BusConnection& operator=(const BusConnection&) = delete;

  // Queued for sending; the serial its reply will name, 0 when it cannot.
  std::uint32_t send(DBusMessage* message);
  // The next message that comes, waited for until `deadline` (none: for
  // ever) unless the file descriptor `stop` (when not -1) becomes readable
  // first or the bus goes away; null then.
  BusMessage next(std::optional<Clock::time_point> deadline, int stop = -1);
  // Sends the method call and waits for its reply as `next` waits; what
  // comes meanwhile is kept in `others`. Null for an error reply too;
  // `answered` tells the two apart.
  BusMessage call(DBusMessage* method, Clock::time_point deadline, int stop,
                  std::deque<BusMessage>& others, bool* answered = nullptr);
  bool connected() const;
  // Our own name on the bus.
  std::string name() const;

 private:
  explicit BusConnection(DBusConnection* connection) : connection_(connection) {}
  DBusConnection* connection_;
};

}  // namespace console::host
