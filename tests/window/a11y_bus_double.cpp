// Stand-ins on the session bus at argv[1]:
//
//   a11y_bus_double ADDRESS true|false|silent [IS_ENABLED]
// the accessibility bus's launcher: it owns org.a11y.Bus and answers
// org.a11y.Status's ScreenReaderEnabled (argv[2]) and IsEnabled (argv[3],
// "false" unless given) as Get and GetAll ask them, or ("silent") never
// answers at all. Lines on its standard input change them as the desktop
// would, with PropertiesChanged: "IsEnabled true", "ScreenReaderEnabled
// false"; "quit" (or the input's end) makes it leave the bus.
//
//   a11y_bus_double ADDRESS client
// any program on the bus (a screen reader, when started under that name).
//
// Each prints "ready" once it is on the bus, and ends when the bus does.
#include <dbus/dbus.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The answers the launcher gives. main owns the one instance, take_command writes it and
// on_message reads it, all on one thread, so no lock is needed. The flags are dbus_bool_t rather
// than bool because libdbus reads a boolean argument through a pointer to that wider type.
struct Status {
  bool silent = false;
  dbus_bool_t screen_reader_enabled = FALSE;
  dbus_bool_t is_enabled = FALSE;
};

// Appends one {sv} entry to an open a{sv} array: the key, then the value wrapped in a variant.
// Containers must be closed innermost first. append_basic takes the address of the value, which
// for a string means the address of the char pointer.
void append_entry(DBusMessageIter* dict, const char* key, dbus_bool_t value) {
  DBusMessageIter entry, variant;
  dbus_message_iter_open_container(dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
  dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
  dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, DBUS_TYPE_BOOLEAN_AS_STRING,
                                   &variant);
  dbus_message_iter_append_basic(&variant, DBUS_TYPE_BOOLEAN, &value);
  dbus_message_iter_close_container(&entry, &variant);
  dbus_message_iter_close_container(dict, &entry);
}

// Connection filter, run from dbus_connection_dispatch in main for each incoming message. It takes
// only Get and GetAll on the launcher's path and leaves the rest to libdbus. The path is compared
// only once the message is known to be a method call, which always carries one; a reply has none,
// and strcmp would be given null.
DBusHandlerResult on_message(DBusConnection* connection, DBusMessage* message, void* data) {
  const Status& status = *static_cast<const Status*>(data);
  const bool get = dbus_message_is_method_call(message, DBUS_INTERFACE_PROPERTIES, "Get");
  const bool get_all = dbus_message_is_method_call(message, DBUS_INTERFACE_PROPERTIES, "GetAll");
  if ((!get && !get_all) || std::strcmp(dbus_message_get_path(message), "/org/a11y/bus") != 0)
    return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
  // Claiming the message without replying keeps libdbus from sending an error of its own, so the
  // caller is left waiting until its own timeout.
  if (status.silent) return DBUS_HANDLER_RESULT_HANDLED;
  const char* interface = nullptr;
  const char* property = nullptr;
  DBusError error;
  dbus_error_init(&error);
  DBusMessage* reply = nullptr;
  // Get carries an interface and a property, GetAll an interface only. Other arguments make this
  // false and lead to the error reply. The strings belong to the message and are not freed here.
  const bool asked =
      get ? dbus_message_get_args(message, &error, DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING,
                                  &property, DBUS_TYPE_INVALID)
          : dbus_message_get_args(message, &error, DBUS_TYPE_STRING, &interface, DBUS_TYPE_INVALID);
  if (asked && std::strcmp(interface, "org.a11y.Status") == 0) {
    reply = dbus_message_new_method_return(message);
    DBusMessageIter arguments, inner;
    dbus_message_iter_init_append(reply, &arguments);
    if (get_all) {
      // GetAll answers with a dictionary of both properties, a{sv}, while Get answers with a
      // single variant.
      dbus_message_iter_open_container(&arguments, DBUS_TYPE_ARRAY, "{sv}", &inner);
      append_entry(&inner, "IsEnabled", status.is_enabled);
      append_entry(&inner, "ScreenReaderEnabled", status.screen_reader_enabled);
    } else {
      dbus_message_iter_open_container(&arguments, DBUS_TYPE_VARIANT, DBUS_TYPE_BOOLEAN_AS_STRING,
                                       &inner);
      const dbus_bool_t value = std::strcmp(property, "IsEnabled") == 0
                                    ? status.is_enabled
                                    : status.screen_reader_enabled;
      dbus_message_iter_append_basic(&inner, DBUS_TYPE_BOOLEAN, &value);
    }
    dbus_message_iter_close_container(&arguments, &inner);
  } else {
    reply = dbus_message_new_error(message, DBUS_ERROR_UNKNOWN_PROPERTY, "no such property");
  }
  dbus_error_free(&error);
  // Sending takes its own reference to the reply, so the one held here is dropped afterwards.
  dbus_connection_send(connection, reply, nullptr);
  dbus_message_unref(reply);
  return DBUS_HANDLER_RESULT_HANDLED;
}

// Sends PropertiesChanged with its three standard arguments: the interface, the changed properties
// with their new values, and the names of properties that changed without a value given.
void announce_change(DBusConnection* connection, const char* key, dbus_bool_t value) {
  DBusMessage* signal =
      dbus_message_new_signal("/org/a11y/bus", DBUS_INTERFACE_PROPERTIES, "PropertiesChanged");
  const char* interface = "org.a11y.Status";
  DBusMessageIter arguments, dict, invalidated;
  dbus_message_iter_init_append(signal, &arguments);
  dbus_message_iter_append_basic(&arguments, DBUS_TYPE_STRING, &interface);
  dbus_message_iter_open_container(&arguments, DBUS_TYPE_ARRAY, "{sv}", &dict);
  append_entry(&dict, key, value);
  dbus_message_iter_close_container(&arguments, &dict);
  // No name is listed, but the empty array must still be there for the signal to have the
  // signature sa{sv}as.
  dbus_message_iter_open_container(&arguments, DBUS_TYPE_ARRAY, "s", &invalidated);
  dbus_message_iter_close_container(&arguments, &invalidated);
  dbus_connection_send(connection, signal, nullptr);
  // Waits until the signal is written out, so that take_command prints its "done" line only after
  // that.
  dbus_connection_flush(connection);
  dbus_message_unref(signal);
}

// One line of standard input; false at its end or on "quit".
bool take_command(DBusConnection* connection, Status& status) {
  std::string line;
  // Read a byte at a time straight from the descriptor: a buffered reader could take several lines
  // at once, and main's poll would not wake for those left in the buffer.
  char c = 0;
  while (::read(0, &c, 1) == 1 && c != '\n') line += c;
  // An empty line ends the run too, since it looks the same as the end of input.
  if (line.empty() || line == "quit") return false;
  const auto space = line.find(' ');
  const std::string key = line.substr(0, space);
  // Only the exact word "true" after the first blank sets the property; other words, or none,
  // clear it.
  const dbus_bool_t value = space != std::string::npos && line.substr(space + 1) == "true";
  if (key == "IsEnabled") status.is_enabled = value;
  if (key == "ScreenReaderEnabled") status.screen_reader_enabled = value;
  // The status is already updated here, so a program that asks again on hearing the signal gets
  // the new value.
  announce_change(connection, key.c_str(), value);
  std::printf("done %s\n", line.c_str());
  std::fflush(stdout);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr,
                 "usage: a11y_bus_double ADDRESS true|false|silent [true|false]\n"
                 "       a11y_bus_double ADDRESS client\n");
    return 2;
  }
  const bool client = std::strcmp(argv[2], "client") == 0;
  Status status;
  status.silent = std::strcmp(argv[2], "silent") == 0;
  status.screen_reader_enabled = std::strcmp(argv[2], "true") == 0;
  status.is_enabled = argc > 3 && std::strcmp(argv[3], "true") == 0;
  DBusError error;
  dbus_error_init(&error);
  // A private connection belongs to this program alone, which is why it may, and must, be closed
  // at the end; a shared one must not be.
  DBusConnection* connection = dbus_connection_open_private(argv[1], &error);
  // The steps run in order and stop at the first that fails: connect, register with the bus, then,
  // for the launcher only, take the name. Without queueing, a name already owned is refused at
  // once instead of being waited for. That refusal sets no error, hence the fallback text below.
  if (!connection || !dbus_bus_register(connection, &error) ||
      (!client && dbus_bus_request_name(connection, "org.a11y.Bus", DBUS_NAME_FLAG_DO_NOT_QUEUE,
                                        &error) != DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER)) {
    std::fprintf(stderr, "a11y_bus_double: %s\n", error.message ? error.message : "not the owner");
    return 1;
  }
  // The filter is in place before "ready" is printed, so a test that waits for that line gets its
  // questions answered. It keeps a pointer to status, which lives as long as main runs.
  dbus_connection_add_filter(connection, on_message, &status, nullptr);
  std::printf("ready\n");
  std::fflush(stdout);
  int fd = -1;
  dbus_connection_get_unix_fd(connection, &fd);
  for (;;) {
    // Drain the queue before sleeping: messages libdbus has already read no longer make the socket
    // readable, so poll would not wake for them.
    while (dbus_connection_dispatch(connection) == DBUS_DISPATCH_DATA_REMAINS) {
    }
    pollfd waits[2] = {{fd, POLLIN, 0}, {0, POLLIN, 0}};
    // A client waits on the bus alone, so a closed standard input does not end it. An interrupted
    // poll just goes round again.
    if (::poll(waits, client ? 1 : 2, -1) < 0) continue;
    // Reads what has come without blocking; false means the connection is gone, which ends the
    // program.
    if (waits[0].revents && !dbus_connection_read_write(connection, 0)) break;
    if (!client && waits[1].revents && !take_command(connection, status)) break;
  }
  dbus_connection_close(connection);
  dbus_connection_unref(connection);
  return 0;
}
