// Lock orders for the thread sanitizer to judge, in a process of their
// own: libdbus's own, as SDL meets it (a connection to the session bus got
// and closed, nothing left queued on it), and with "ours" an inversion of
// two mutexes of this program's beside it.
#include <dbus/dbus.h>

#include <mutex>
#include <string_view>

int main(int argc, char** argv) {
  DBusError error;
  dbus_error_init(&error);
  DBusConnection* bus = dbus_bus_get_private(DBUS_BUS_SESSION, &error);
  if (!bus) {
    dbus_error_free(&error);
    return 2;
  }
  dbus_connection_set_exit_on_disconnect(bus, FALSE);
  // The bus names the connection once it has said Hello; with that taken
  // too, closing finds the queue empty and takes the bus lock.
  bool named = false;
  for (int wait = 0; !named && wait < 10 && dbus_connection_read_write(bus, 1000); ++wait) {
    while (DBusMessage* message = dbus_connection_pop_message(bus)) {
      named = named || dbus_message_is_signal(message, DBUS_INTERFACE_DBUS, "NameAcquired");
      dbus_message_unref(message);
    }
  }
  dbus_connection_close(bus);
  dbus_connection_unref(bus);

  if (argc > 1 && std::string_view(argv[1]) == "ours") {
    std::mutex first, second;
    {
      const std::lock_guard a(first);
      const std::lock_guard b(second);
    }
    {
      const std::lock_guard b(second);
      const std::lock_guard a(first);
    }
  }
  return 0;
}
