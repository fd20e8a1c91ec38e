// The file system calls of the text files and the player's directory, so
// that a test can make any one of them fail. The real one calls the system.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>

namespace console {

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  virtual int open(const char* path, int flags, mode_t mode);
  virtual ssize_t read(int fd, void* to, size_t size);
  virtual ssize_t pread(int fd, void* to, size_t size, off_t at);
  virtual ssize_t write(int fd, const void* bytes, size_t size);
  virtual ssize_t pwrite(int fd, const void* bytes, size_t size, off_t at);
  virtual int ftruncate(int fd, off_t size);
  virtual int flock(int fd, int operation);
  virtual int fsync(int fd);
  virtual int fstat(int fd, struct stat* st);
  virtual int fcntl(int fd, int command, int argument);
  virtual int link(const char* from, const char* to);
  virtual int unlink(const char* path);
  virtual int close(int fd);
};

// The one in use: the real one unless a test put another in.
FileSystem& file_system();

// Puts `replacement` in use (nullptr: the real one again); returns the one
// it replaces. Not for use while files are open in other threads.
FileSystem* use_file_system(FileSystem* replacement);

// Calls `call` again while a signal cuts it short.
template <typename Call>
auto retried(Call call) {
  for (;;) {
    const auto result = call();
    if (result >= 0 || errno != EINTR) return result;
  }
}

// Closes a descriptor at the end of its scope, unless closed first.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) file_system().close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  // Closes it now; the errno of a failure, else 0.
  int close() {
    if (fd_ < 0) return 0;
    const int fd = fd_;
    fd_ = -1;
    // After EINTR the descriptor is closed all the same (Linux).
    return file_system().close(fd) == 0 || errno == EINTR ? 0 : errno;
  }

 private:
  int fd_;
};

}  // namespace console
