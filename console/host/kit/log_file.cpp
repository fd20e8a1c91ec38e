#include "log_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace console::host {

namespace {
std::string log_name(const char* variable, const char* what, const std::string& path) {
  return std::string("the ") + what + " " + path + " (" + variable + ")";
}

std::runtime_error cannot_write(const std::string& name, const std::string& why) {
  return std::runtime_error("cannot write " + name + ": " + why);
}
}  // namespace

std::FILE* open_log_named_by(const char* variable, const std::optional<std::string>& named,
                             const char* what) {
  if (!named || named->empty()) return nullptr;
  const char* path = named->c_str();
  const std::string name = log_name(variable, what, *named);
  // Not blocking: a FIFO with no reader would hold the start for ever
  // (and is refused at once, ENXIO); one with a reader is refused below.
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) throw cannot_write(name, std::strerror(errno));
  const auto refuse = [&](const std::string& why) {
    ::close(fd);
    return cannot_write(name, why);
  };
  struct stat info {};
  if (::fstat(fd, &info) != 0) throw refuse(std::strerror(errno));
  const bool regular = S_ISREG(info.st_mode);
  if (!regular && !::isatty(fd)) throw refuse("not a regular file or a terminal");
  // Started afresh only once it is known to be a file of its own.
  if (regular && ::ftruncate(fd, 0) != 0) throw refuse(std::strerror(errno));
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
    throw refuse(std::strerror(errno));
  std::FILE* file = ::fdopen(fd, "w");
  if (!file) throw refuse(std::strerror(errno));
  return file;
}

LogFile LogFile::named_by(const char* variable, const std::optional<std::string>& path,
                          const char* what) {
  std::FILE* file = open_log_named_by(variable, path, what);
  if (!file) return LogFile();
  return LogFile(file, log_name(variable, what, *path));
}

void LogFile::write_line(std::string_view line) {
  if (!active()) return;
  const int fd = ::fileno(file_.get());
  const off_t start = ::lseek(fd, 0, SEEK_CUR);  // none on a terminal
  std::size_t done = 0;
  int error = 0;
  while (done < line.size()) {
    const ssize_t wrote = ::write(fd, line.data() + done, line.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      error = wrote < 0 ? errno : EIO;
      break;
    }
    done += static_cast<std::size_t>(wrote);
  }
  if (done == line.size()) return;
  // The part that went in (up to a size limit, a full disk) is taken out
  // again: a reader of the log never meets half a line.
  if (done > 0 && start >= 0 && ::ftruncate(fd, start) == 0) ::lseek(fd, start, SEEK_SET);
  failed_ = true;
  throw cannot_write(name_, std::strerror(error));
}

}  // namespace console::host
