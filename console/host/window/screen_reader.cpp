#include "screen_reader.h"

#include <dbus/dbus.h>
#include <sys/stat.h>

#include <memory>

namespace console::host {

namespace {

using SteadyClock = std::chrono::steady_clock;

struct Error {
  Error() { dbus_error_init(&error); }
  ~Error() { dbus_error_free(&error); }
  Error(const Error&) = delete;
  Error& operator=(const Error&) = delete;
  DBusError error;
};

struct ConnectionCloser {
  void operator()(DBusConnection* connection) const {
    // A private connection is closed before its last reference goes.
    dbus_connection_close(connection);
    dbus_connection_unref(connection);
  }
};
struct MessageUnref {
  void operator()(DBusMessage* message) const { dbus_message_unref(message); }
};
using Message = std::unique_ptr<DBusMessage, MessageUnref>;

struct PendingUnref {
  void operator()(DBusPendingCall* pending) const { dbus_pending_call_unref(pending); }
};

// Sends `method` and waits for its reply until `deadline`; none on an
// error or when the time is up. Not dbus_connection_send_with_reply_and_block:
// while the connection is still authenticating it waits for the bus with no
// time limit, whatever it is given.
Message call(DBusConnection* connection, DBusMessage* method, SteadyClock::time_point deadline) {
  const auto left = [&] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now())
        .count();
  };
  DBusPendingCall* sent = nullptr;
  if (left() <= 0 ||
      !dbus_connection_send_with_reply(connection, method, &sent, static_cast<int>(left())) ||
      !sent)
    return nullptr;
  const std::unique_ptr<DBusPendingCall, PendingUnref> pending(sent);
  while (!dbus_pending_call_get_completed(pending.get())) {
    const auto ms = left();
    if (ms <= 0 || !dbus_connection_read_write_dispatch(connection, static_cast<int>(ms)))
      return nullptr;
  }
  Message reply(dbus_pending_call_steal_reply(pending.get()));
  if (reply && dbus_message_get_type(reply.get()) == DBUS_MESSAGE_TYPE_ERROR) return nullptr;
  return reply;
}

}  // namespace

std::optional<std::string> session_bus_address(const char* bus_address, const char* runtime_dir) {
  if (bus_address && *bus_address) return std::string(bus_address);
  if (!runtime_dir || *runtime_dir != '/') return std::nullopt;
  const std::string socket = std::string(runtime_dir) + "/bus";
  struct stat info {};
  if (stat(socket.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode)) return std::nullopt;
  return "unix:path=" + socket;
}

bool screen_reader_enabled(const std::string& address, std::chrono::milliseconds within) {
  const auto deadline = SteadyClock::now() + within;
  // A connection of its own (not libdbus's shared one, which SDL may hold),
  // registered by hand: dbus_bus_register waits for the bus as long as
  // libdbus's default, 25 s.
  Error error;
  const std::unique_ptr<DBusConnection, ConnectionCloser> connection(
      dbus_connection_open_private(address.c_str(), &error.error));
  if (!connection) return false;
  dbus_connection_set_exit_on_disconnect(connection.get(), FALSE);

  const Message hello(dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS,
                                                   DBUS_INTERFACE_DBUS, "Hello"));
  if (!hello || !call(connection.get(), hello.get(), deadline)) return false;

  const Message get(dbus_message_new_method_call("org.a11y.Bus", "/org/a11y/bus",
                                                 DBUS_INTERFACE_PROPERTIES, "Get"));
  if (!get) return false;
  const char* interface = "org.a11y.Status";
  const char* property = "ScreenReaderEnabled";
  if (!dbus_message_append_args(get.get(), DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING,
                                &property, DBUS_TYPE_INVALID))
    return false;
  // Where no accessibility bus runs, no screen reader does: it is not
  // started for the question.
  dbus_message_set_auto_start(get.get(), FALSE);
  const Message reply = call(connection.get(), get.get(), deadline);
  if (!reply) return false;

  DBusMessageIter arguments;
  if (!dbus_message_iter_init(reply.get(), &arguments) ||
      dbus_message_iter_get_arg_type(&arguments) != DBUS_TYPE_VARIANT)
    return false;
  DBusMessageIter value;
  dbus_message_iter_recurse(&arguments, &value);
  if (dbus_message_iter_get_arg_type(&value) != DBUS_TYPE_BOOLEAN) return false;
  dbus_bool_t enabled = FALSE;
  dbus_message_iter_get_basic(&value, &enabled);
  return enabled;
}

}  // namespace console::host
