#include "screen_reader.h"

#include <dbus/dbus.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <deque>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace console::host {

namespace {

constexpr const char* kLauncher = "org.a11y.Bus";
constexpr const char* kLauncherPath = "/org/a11y/bus";
constexpr const char* kStatus = "org.a11y.Status";

// A question asked once the window runs: a launcher or bus that takes
// longer is answered as none, and the watch goes on.
constexpr auto kQuestionWithin = std::chrono::seconds(1);

std::string_view base_name(std::string_view path) {
  const auto slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

BusMessage method(const char* destination, const char* path, const char* interface,
                  const char* member) {
  BusMessage message(dbus_message_new_method_call(destination, path, interface, member));
  // Nothing that is not running is started for a question of ours.
  if (message) dbus_message_set_auto_start(message.get(), FALSE);
  return message;
}

bool append_strings(DBusMessage* message, std::initializer_list<const char*> strings) {
  for (const char* s : strings)
    if (!dbus_message_append_args(message, DBUS_TYPE_STRING, &s, DBUS_TYPE_INVALID)) return false;
  return true;
}

// The boolean in a variant at `iter`, if it holds one.
std::optional<bool> variant_boolean(DBusMessageIter* iter) {
  if (dbus_message_iter_get_arg_type(iter) != DBUS_TYPE_VARIANT) return std::nullopt;
  DBusMessageIter value;
  dbus_message_iter_recurse(iter, &value);
  if (dbus_message_iter_get_arg_type(&value) != DBUS_TYPE_BOOLEAN) return std::nullopt;
  dbus_bool_t b = FALSE;
  dbus_message_iter_get_basic(&value, &b);
  return b != FALSE;
}

bool has_elements(DBusMessageIter* array) {
  DBusMessageIter element;
  dbus_message_iter_recurse(array, &element);
  return dbus_message_iter_get_arg_type(&element) != DBUS_TYPE_INVALID;
}

std::string command_line_of(std::uint32_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
  std::array<char, 4096> buffer{};
  file.read(buffer.data(), buffer.size());
  return std::string(buffer.data(), static_cast<std::size_t>(file.gcount()));
}

}  // namespace

bool is_screen_reader_command(std::string_view command_line) {
  std::vector<std::string_view> words;
  while (!command_line.empty() && words.size() < 2) {
    const auto end = command_line.find('\0');
    words.push_back(command_line.substr(0, end));
    if (end == std::string_view::npos) break;
    command_line.remove_prefix(end + 1);
  }
  if (words.empty()) return false;
  const auto is_reader = [](std::string_view word) {
    const std::string_view name = base_name(word);
    return name == "orca" || name == "odilia";
  };
  if (is_reader(words[0])) return true;
  return base_name(words[0]).starts_with("python") && words.size() > 1 &&
         base_name(words[1]) == "orca";
}

bool screen_reader_runs(const DesktopSays& says) {
  return says.screen_reader_enabled || (says.is_enabled && says.reader_on_the_bus);
}

// The watch's thread's state: what the launcher says and which names on
// the bus are a screen reader's, kept up to date from the bus's signals.
class ScreenReaderWatch::Watcher {
 public:
  Watcher(BusConnection& bus, int stop) : bus_(bus), stop_(stop), own_name_(bus.name()) {}

  // The signals subscribed to before anything is asked, so that no change
  // between the answer and the subscription is missed (the bus takes a
  // connection's messages in order).
  void subscribe() {
    for (const char* rule :
         {"type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',"
          "member='NameOwnerChanged'",
          "type='signal',sender='org.a11y.Bus',interface='org.freedesktop.DBus.Properties',"
          "member='PropertiesChanged',path='/org/a11y/bus'"}) {
      BusMessage add = method(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, "AddMatch");
      if (add && append_strings(add.get(), {rule})) bus_.send(add.get());
    }
  }

  // False when there was no answer in time (no launcher is an answer).
  bool ask_status(Clock::time_point deadline) {
    says_.is_enabled = says_.screen_reader_enabled = false;
    BusMessage get = method(kLauncher, kLauncherPath, DBUS_INTERFACE_PROPERTIES, "GetAll");
    if (!get || !append_strings(get.get(), {kStatus})) return false;
    bool answered = false;
    const BusMessage reply = bus_.call(get.get(), deadline, stop_, queued_, &answered);
    DBusMessageIter arguments;
    if (reply && dbus_message_iter_init(reply.get(), &arguments)) take_properties(&arguments);
    return answered;
  }

  // Which of `names` (all unique names on the bus when empty) are a screen
  // reader's: their processes asked of the bus all at once.
  bool ask_readers(std::vector<std::string> names, Clock::time_point deadline) {
    if (names.empty()) {
      BusMessage list = method(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, "ListNames");
      const BusMessage reply = list ? bus_.call(list.get(), deadline, stop_, queued_) : nullptr;
      char** all = nullptr;
      int count = 0;
      if (!reply || !dbus_message_get_args(reply.get(), nullptr, DBUS_TYPE_ARRAY, DBUS_TYPE_STRING,
                                           &all, &count, DBUS_TYPE_INVALID))
        return false;
      for (int i = 0; i < count; ++i)
        if (all[i][0] == ':' && all[i] != own_name_) names.emplace_back(all[i]);
      dbus_free_string_array(all);
    }
    std::map<std::uint32_t, std::string> asked;
    for (const std::string& name : names) {
      BusMessage pid = method(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS,
                              "GetConnectionUnixProcessID");
      if (pid && append_strings(pid.get(), {name.c_str()}))
        if (const auto serial = bus_.send(pid.get())) asked.emplace(serial, name);
    }
    while (!asked.empty()) {
      BusMessage message = bus_.next(deadline, stop_);
      if (!message) return false;
      const int type = dbus_message_get_type(message.get());
      const auto question = asked.find(dbus_message_get_reply_serial(message.get()));
      if ((type != DBUS_MESSAGE_TYPE_METHOD_RETURN && type != DBUS_MESSAGE_TYPE_ERROR) ||
          question == asked.end()) {
        queued_.push_back(std::move(message));
        continue;
      }
      dbus_uint32_t pid = 0;
      if (type == DBUS_MESSAGE_TYPE_METHOD_RETURN &&
          dbus_message_get_args(message.get(), nullptr, DBUS_TYPE_UINT32, &pid,
                                DBUS_TYPE_INVALID) &&
          is_screen_reader_command(command_line_of(pid)))
        readers_.insert(question->second);
      asked.erase(question);
    }
    return true;
  }

  // The next message: one kept while waiting for a reply, else one from
  // the bus, waited for until the watch is ended. Null then, or when the
  // bus has gone.
  BusMessage next() {
    if (!queued_.empty()) {
      BusMessage message = std::move(queued_.front());
      queued_.pop_front();
      return message;
    }
    return bus_.next(std::nullopt, stop_);
  }
  bool nothing_queued() const { return queued_.empty(); }

  void take(DBusMessage* message) {
    const auto later = Clock::now() + kQuestionWithin;
    if (dbus_message_is_signal(message, DBUS_INTERFACE_DBUS, "NameOwnerChanged")) {
      const char *name = nullptr, *old_owner = nullptr, *new_owner = nullptr;
      if (!dbus_message_get_args(message, nullptr, DBUS_TYPE_STRING, &name, DBUS_TYPE_STRING,
                                 &old_owner, DBUS_TYPE_STRING, &new_owner, DBUS_TYPE_INVALID))
        return;
      if (std::string_view(name) == kLauncher) {
        // A launcher that has gone says nothing; a new one is asked.
        if (*new_owner)
          ask_status(later);
        else
          says_.is_enabled = says_.screen_reader_enabled = false;
      } else if (name[0] == ':') {
        if (!*new_owner)
          readers_.erase(name);
        else if (!*old_owner && own_name_ != name)
          ask_readers({name}, later);
      }
    } else if (dbus_message_is_signal(message, DBUS_INTERFACE_PROPERTIES, "PropertiesChanged") &&
               std::string_view(dbus_message_get_path(message) ? dbus_message_get_path(message)
                                                               : "") == kLauncherPath) {
      DBusMessageIter arguments;
      if (!dbus_message_iter_init(message, &arguments) ||
          dbus_message_iter_get_arg_type(&arguments) != DBUS_TYPE_STRING)
        return;
      const char* interface = nullptr;
      dbus_message_iter_get_basic(&arguments, &interface);
      if (std::string_view(interface) != kStatus || !dbus_message_iter_next(&arguments)) return;
      take_properties(&arguments);
      // Properties said only to have changed are asked again.
      if (dbus_message_iter_next(&arguments) &&
          dbus_message_iter_get_arg_type(&arguments) == DBUS_TYPE_ARRAY && has_elements(&arguments))
        ask_status(later);
    }
  }

  bool runs() const {
    DesktopSays says = says_;
    says.reader_on_the_bus = !readers_.empty();
    return screen_reader_runs(says);
  }

 private:
  // An a{sv} of org.a11y.Status's properties, at `iter`.
  void take_properties(DBusMessageIter* iter) {
    if (dbus_message_iter_get_arg_type(iter) != DBUS_TYPE_ARRAY) return;
    DBusMessageIter entries;
    dbus_message_iter_recurse(iter, &entries);
    for (; dbus_message_iter_get_arg_type(&entries) == DBUS_TYPE_DICT_ENTRY;
         dbus_message_iter_next(&entries)) {
      DBusMessageIter entry;
      dbus_message_iter_recurse(&entries, &entry);
      if (dbus_message_iter_get_arg_type(&entry) != DBUS_TYPE_STRING) continue;
      const char* key = nullptr;
      dbus_message_iter_get_basic(&entry, &key);
      if (!dbus_message_iter_next(&entry)) continue;
      const auto value = variant_boolean(&entry);
      if (!value) continue;
      if (std::string_view(key) == "IsEnabled") says_.is_enabled = *value;
      if (std::string_view(key) == "ScreenReaderEnabled") says_.screen_reader_enabled = *value;
    }
  }

  BusConnection& bus_;
  const int stop_;
  const std::string own_name_;
  DesktopSays says_;
  std::set<std::string> readers_;  // unique names whose process is a screen reader
  std::deque<BusMessage> queued_;  // signals that came while a reply was waited for
};

ScreenReaderWatch::ScreenReaderWatch(std::unique_ptr<BusConnection> bus, Clock::time_point first_by,
                                     std::function<void(bool runs)> changed)
    : bus_(std::move(bus)), changed_(std::move(changed)) {
  if (::pipe2(stop_, O_CLOEXEC) != 0) {
    stop_[0] = stop_[1] = -1;
    publish(false);
    return;
  }
  thread_ = std::thread([this, first_by] { watch(first_by); });
}

ScreenReaderWatch::~ScreenReaderWatch() {
  if (thread_.joinable()) {
    stopping_ = true;
    const char byte = 0;
    while (::write(stop_[1], &byte, 1) < 0 && errno == EINTR) {
    }
    thread_.join();
  }
  for (const int fd : stop_)
    if (fd >= 0) ::close(fd);
}

bool ScreenReaderWatch::first_look(Clock::time_point deadline) {
  std::unique_lock lock(mutex_);
  looked_at_.wait_until(lock, deadline, [this] { return looked_; });
  return runs_.load();
}

void ScreenReaderWatch::publish(bool runs) {
  const bool was = runs_.exchange(runs);
  {
    std::lock_guard lock(mutex_);
    if (!std::exchange(looked_, true)) looked_at_.notify_all();
  }
  if (was != runs && changed_) changed_(runs);
}

void ScreenReaderWatch::watch(Clock::time_point first_by) {
  Watcher watcher(*bus_, stop_[0]);
  watcher.subscribe();
  const bool whole = watcher.ask_status(first_by) && watcher.ask_readers({}, first_by);
  publish(watcher.runs());
  // A look cut short by its time is taken again, at leisure.
  if (!whole && !stopping_) {
    const auto later = Clock::now() + kQuestionWithin;
    watcher.ask_status(later);
    watcher.ask_readers({}, later);
    if (watcher.nothing_queued()) publish(watcher.runs());
  }
  while (BusMessage message = watcher.next()) {
    watcher.take(message.get());
    // A burst of signals is taken whole before the window hears of it.
    if (watcher.nothing_queued()) publish(watcher.runs());
  }
  // The bus has gone, and with it the desktop's session.
  if (!stopping_) publish(false);
}

}  // namespace console::host
