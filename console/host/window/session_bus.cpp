#include "session_bus.h"

#include <dbus/dbus.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <string_view>
#include <utility>

namespace console::host {

namespace {

struct Error {
  Error() { dbus_error_init(&error); }
  ~Error() { dbus_error_free(&error); }
  Error(const Error&) = delete;
  Error& operator=(const Error&) = delete;
  DBusError error;
};

// The socket a "unix:path=..." or "unix:abstract=..." address names, as
// the kernel takes it; none for any other address.
std::optional<sockaddr_un> unix_socket_of(std::string_view address) {
  sockaddr_un socket{};
  socket.sun_family = AF_UNIX;
  std::size_t at = 0;
  if (address.starts_with("unix:path=")) {
    address.remove_prefix(10);
  } else if (address.starts_with("unix:abstract=")) {
    address.remove_prefix(14);
    at = 1;  // the name follows a NUL
  } else {
    return std::nullopt;
  }
  address = address.substr(0, address.find_first_of(",;"));
  for (std::size_t i = 0; i < address.size(); ++i) {
    char c = address[i];
    if (c == '%' && i + 2 < address.size()) {
      const std::string hex(address.substr(i + 1, 2));
      c = static_cast<char>(std::strtol(hex.c_str(), nullptr, 16));
      i += 2;
    }
    if (at >= sizeof socket.sun_path - 1) return std::nullopt;
    socket.sun_path[at++] = c;
  }
  return socket;
}

// A bus whose queue of connections waiting to be accepted is full would
// hold libdbus's connect (a blocking one) until it accepts one; asked
// without blocking, the kernel says so at once.
bool connect_would_wait(const std::string& address) {
  const auto socket = unix_socket_of(address);
  if (!socket) return false;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool abstract = socket->sun_path[0] == '\0';
  const socklen_t length =
      static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) +
                             (abstract ? 1 + std::string_view(socket->sun_path + 1).size()
                                       : std::string_view(socket->sun_path).size() + 1));
  const bool waits = ::connect(fd, reinterpret_cast<const sockaddr*>(&*socket), length) != 0 &&
                     (errno == EAGAIN || errno == EINPROGRESS);
  ::close(fd);
  return waits;
}

constexpr int kHandshakeLook = 10;  // ms

int milliseconds_until(BusConnection::Clock::time_point deadline) {
  const auto left =
      std::chrono::ceil<std::chrono::milliseconds>(deadline - BusConnection::Clock::now());
  return static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, left.count()));
}

}  // namespace

void MessageUnref::operator()(DBusMessage* message) const { dbus_message_unref(message); }

std::optional<std::string> session_bus_address(const char* bus_address, const char* runtime_dir) {
  if (bus_address && *bus_address) return std::string(bus_address);
  if (!runtime_dir || *runtime_dir != '/') return std::nullopt;
  const std::string socket = std::string(runtime_dir) + "/bus";
  struct stat info {};
  if (stat(socket.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode)) return std::nullopt;
  return "unix:path=" + socket;
}

void keep_libdbus_off_the_session_bus() {
  // Not a socket: refused at once, and nothing is looked for elsewhere.
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/dev/null", 1);
}

std::unique_ptr<BusConnection> BusConnection::open(const std::string& address,
                                                   Clock::time_point deadline) {
  if (address.empty() || connect_would_wait(address)) return nullptr;
  Error error;
  DBusConnection* opened = dbus_connection_open_private(address.c_str(), &error.error);
  if (!opened) return nullptr;
  dbus_connection_set_exit_on_disconnect(opened, FALSE);
  std::unique_ptr<BusConnection> connection(new BusConnection(opened));
  // Registered by hand: dbus_bus_register waits for an authentication
  // without limit, and for Hello's answer 25 s.
  const BusMessage hello(dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS,
                                                      DBUS_INTERFACE_DBUS, "Hello"));
  std::deque<BusMessage> others;
  const BusMessage name = hello ? connection->call(hello.get(), deadline, -1, others) : nullptr;
  const char* unique = nullptr;
  if (!name ||
      !dbus_message_get_args(name.get(), nullptr, DBUS_TYPE_STRING, &unique, DBUS_TYPE_INVALID) ||
      !dbus_bus_set_unique_name(opened, unique))
    return nullptr;
  return connection;
}

BusConnection::~BusConnection() {
  // A private connection is closed before its last reference goes.
  dbus_connection_close(connection_);
  dbus_connection_unref(connection_);
}

std::uint32_t BusConnection::send(DBusMessage* message) {
  dbus_uint32_t serial = 0;
  if (!dbus_connection_send(connection_, message, &serial)) return 0;
  return serial;
}

bool BusConnection::connected() const { return dbus_connection_get_is_connected(connection_); }

std::string BusConnection::name() const {
  const char* name = dbus_bus_get_unique_name(connection_);
  return name ? name : "";
}

// libdbus is never asked to wait itself (dbus_connection_read_write with a
// time waits for an authentication without limit): the socket is polled
// here, beside `stop`, and libdbus then reads and writes what it can at
// once. Only a connection past its authentication is polled for writing:
// before, it has nothing to write until the bus has answered.
BusMessage BusConnection::next(std::optional<Clock::time_point> deadline, int stop) {
  bool moved = false;  // libdbus has read and written what it could since the last wait
  for (;;) {
    if (DBusMessage* message = dbus_connection_pop_message(connection_)) {
      if (dbus_message_is_signal(message, DBUS_INTERFACE_LOCAL, "Disconnected")) {
        dbus_message_unref(message);
        return nullptr;
      }
      return BusMessage(message);
    }
    int fd = -1;
    if (!connected() || !dbus_connection_get_unix_fd(connection_, &fd)) return nullptr;
    if (!std::exchange(moved, true)) {
      // One iteration reads or writes; an answer read in one (the bus's
      // OK to the authentication) may need the next to send what follows.
      for (int i = 0; i < 4; ++i) dbus_connection_read_write(connection_, 0);
      continue;
    }
    moved = false;
    short events = POLLIN;
    if (dbus_connection_get_is_authenticated(connection_) &&
        dbus_connection_has_messages_to_send(connection_))
      events |= POLLOUT;
    pollfd waits[2] = {{fd, events, 0}, {stop, POLLIN, 0}};
    int timeout = deadline ? milliseconds_until(*deadline) : -1;
    if (deadline && timeout == 0) return nullptr;
    // In the handshake libdbus may owe the bus a line that it writes only
    // in a later iteration, which nothing on the socket announces: until
    // it is through, it is given its iterations every few milliseconds.
    if (!dbus_connection_get_is_authenticated(connection_))
      timeout = timeout < 0 ? kHandshakeLook : std::min(timeout, kHandshakeLook);
    const int ready = ::poll(waits, stop >= 0 ? 2 : 1, timeout);
    if (ready < 0 && errno != EINTR) return nullptr;
    if (stop >= 0 && waits[1].revents) return nullptr;
  }
}

BusMessage BusConnection::call(DBusMessage* method, Clock::time_point deadline, int stop,
                               std::deque<BusMessage>& others, bool* answered) {
  const std::uint32_t serial = send(method);
  if (serial == 0) return nullptr;
  while (BusMessage message = next(deadline, stop)) {
    const int type = dbus_message_get_type(message.get());
    if ((type == DBUS_MESSAGE_TYPE_METHOD_RETURN || type == DBUS_MESSAGE_TYPE_ERROR) &&
        dbus_message_get_reply_serial(message.get()) == serial) {
      if (answered) *answered = true;
      return type == DBUS_MESSAGE_TYPE_ERROR ? nullptr : std::move(message);
    }
    others.push_back(std::move(message));
  }
  return nullptr;
}

}  // namespace console::host
