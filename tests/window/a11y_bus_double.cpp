// A stand-in for the accessibility bus's launcher: on the bus at argv[1] it
// owns org.a11y.Bus and answers the property org.a11y.Status
// ScreenReaderEnabled with argv[2] ("true" or "false"), or ("silent") never
// answers at all. It prints "ready" once the name is its own, and ends
// when the bus does.
#include <dbus/dbus.h>

#include <cstdio>
#include <cstring>

namespace {

struct Answer {
  bool silent = false;
  dbus_bool_t enabled = FALSE;
};

DBusHandlerResult on_message(DBusConnection* connection, DBusMessage* message, void* data) {
  const Answer& answer = *static_cast<const Answer*>(data);
  if (!dbus_message_is_method_call(message, DBUS_INTERFACE_PROPERTIES, "Get") ||
      std::strcmp(dbus_message_get_path(message), "/org/a11y/bus") != 0)
    return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
  if (answer.silent) return DBUS_HANDLER_RESULT_HANDLED;
  const char* interface = nullptr;
  const char* property = nullptr;
  DBusError error;
  dbus_error_init(&error);
  DBusMessage* reply = nullptr;
  if (dbus_message_get_args(message, &error, DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING,
                            &property, DBUS_TYPE_INVALID) &&
      std::strcmp(interface, "org.a11y.Status") == 0 &&
      std::strcmp(property, "ScreenReaderEnabled") == 0) {
    reply = dbus_message_new_method_return(message);
    DBusMessageIter arguments, variant;
    dbus_message_iter_init_append(reply, &arguments);
    dbus_message_iter_open_container(&arguments, DBUS_TYPE_VARIANT, DBUS_TYPE_BOOLEAN_AS_STRING,
                                     &variant);
    dbus_message_iter_append_basic(&variant, DBUS_TYPE_BOOLEAN, &answer.enabled);
    dbus_message_iter_close_container(&arguments, &variant);
  } else {
    reply = dbus_message_new_error(message, DBUS_ERROR_UNKNOWN_PROPERTY, "no such property");
  }
  dbus_error_free(&error);
  dbus_connection_send(connection, reply, nullptr);
  dbus_message_unref(reply);
  return DBUS_HANDLER_RESULT_HANDLED;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: a11y_bus_double ADDRESS true|false|silent\n");
    return 2;
  }
  Answer answer;
  answer.silent = std::strcmp(argv[2], "silent") == 0;
  answer.enabled = std::strcmp(argv[2], "true") == 0;
  DBusError error;
  dbus_error_init(&error);
  DBusConnection* connection = dbus_connection_open_private(argv[1], &error);
  if (!connection || !dbus_bus_register(connection, &error) ||
      dbus_bus_request_name(connection, "org.a11y.Bus", DBUS_NAME_FLAG_DO_NOT_QUEUE, &error) !=
          DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER) {
    std::fprintf(stderr, "a11y_bus_double: %s\n", error.message ? error.message : "not the owner");
    return 1;
  }
  dbus_connection_add_filter(connection, on_message, &answer, nullptr);
  std::printf("ready\n");
  std::fflush(stdout);
  while (dbus_connection_read_write_dispatch(connection, -1)) {
  }
  dbus_connection_close(connection);
  dbus_connection_unref(connection);
  return 0;
}
