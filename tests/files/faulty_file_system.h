// A file system that does one thing wrong at its N-th call (counting every
// call from when it is put in use): fails it with an errno, makes a write
// short, or stops the program there ("kills" it: the call and everything
// after it in the operation never happen); or fails every call from the
// N-th on. Every other call is the real one.
#pragma once

#include <sys/file.h>

#include <cerrno>
#include <cstddef>

#include "console/file_system.h"

namespace kravit_test {

// What a kill throws; nothing in the code under test catches it.
struct Killed {};

class FaultyFileSystem : public console::FileSystem {
 public:
  enum class Fault { none, error, short_write, kill };

  // The fault for call `at`; short_write makes that call write half of its
  // bytes when it is a write (write, pwrite), and does nothing otherwise.
  void fault_at(int at, Fault fault, int error = 0) { at_ = at, fault_ = fault, error_ = error; }
  // Every call from `at` on fails with `error`, as on a disk gone bad.
  void fail_from(int at, int error) {
    at_ = at, fault_ = Fault::error, error_ = error, from_ = true;
  }
  // A kill at call `at` as well as the fault above (a short write, say).
  void kill_at(int at) { kill_at_ = at; }

  int calls() const { return calls_; }
  // The first call that had a fault ("open", "unlock", ...), or "".
  const char* injected_call() const { return injected_call_; }
  bool injected() const { return injected_; }
  // Whether a kill stopped the operation.
  bool killed() const { return killed_; }

  int open(const char* path, int flags, mode_t mode) override {
    return fails("open") ? -1 : FileSystem::open(path, flags, mode);
  }
  ssize_t read(int fd, void* to, size_t size) override {
    return fails("read") ? -1 : FileSystem::read(fd, to, size);
  }
  ssize_t pread(int fd, void* to, size_t size, off_t at) override {
    return fails("pread") ? -1 : FileSystem::pread(fd, to, size, at);
  }
  ssize_t write(int fd, const void* bytes, size_t size) override {
    if (fails("write", true)) return -1;
    return FileSystem::write(fd, bytes, shortened(size));
  }
  ssize_t pwrite(int fd, const void* bytes, size_t size, off_t at) override {
    if (fails("pwrite", true)) return -1;
    return FileSystem::pwrite(fd, bytes, shortened(size), at);
  }
  int ftruncate(int fd, off_t size) override {
    return fails("ftruncate") ? -1 : FileSystem::ftruncate(fd, size);
  }
  int flock(int fd, int operation) override {
    return fails(operation == LOCK_UN ? "unlock" : "flock", false, operation != LOCK_UN)
               ? -1
               : FileSystem::flock(fd, operation);
  }
  int fsync(int fd) override { return fails("fsync") ? -1 : FileSystem::fsync(fd); }
  int fstat(int fd, struct stat* st) override {
    return fails("fstat") ? -1 : FileSystem::fstat(fd, st);
  }
  int fcntl(int fd, int command, int argument) override {
    return fails("fcntl") ? -1 : FileSystem::fcntl(fd, command, argument);
  }
  int link(const char* from, const char* to) override {
    return fails("link") ? -1 : FileSystem::link(from, to);
  }
  int unlink(const char* path) override { return fails("unlink") ? -1 : FileSystem::unlink(path); }
  // A close always releases the descriptor, so a failed one closes it too.
  int close(int fd) override {
    const bool failed = fails("close", false, false);
    const int result = FileSystem::close(fd);
    if (failed) return -1;
    return result;
  }

 private:
  // Counts the call; true when it is to fail (errno set). Throws Killed
  // when the program is to stop here; once killed, every call is real, so
  // that the destructors of the stopped operation can let go of the file.
  // An unlock or a close, made from destructors, is not stopped: nothing
  // in the file changes after it anyway.
  bool fails(const char* call, bool writes = false, bool can_stop = true) {
    if (killed_) return false;
    ++calls_;
    short_now_ = false;
    call_ = call;
    if ((calls_ == at_ || (from_ && calls_ > at_)) && fault_ != Fault::none) {
      if (fault_ == Fault::kill) {
        killed_ = true;
        note_injected();
        if (can_stop) throw Killed{};
        return false;
      }
      if (fault_ == Fault::short_write) {
        if (!writes) return false;
        short_now_ = true;
        check_kill(can_stop);
        return false;
      }
      note_injected();
      errno = error_;
      check_kill(can_stop);
      return true;
    }
    check_kill(can_stop);
    return false;
  }
  void check_kill(bool can_stop) {
    if (calls_ == kill_at_) {
      killed_ = true;
      if (can_stop) throw Killed{};
    }
  }
  std::size_t shortened(std::size_t size) {
    if (!short_now_ || size < 2) return size;
    note_injected();
    return size / 2;
  }
  void note_injected() {
    if (!injected_) injected_call_ = call_;
    injected_ = true;
  }

  int calls_ = 0;
  int at_ = 0;
  Fault fault_ = Fault::none;
  int error_ = 0;
  int kill_at_ = 0;
  bool from_ = false;
  bool injected_ = false;
  const char* call_ = "";
  const char* injected_call_ = "";
  bool killed_ = false;
  bool short_now_ = false;
};

// Puts a file system in use for its lifetime.
class UsingFileSystem {
 public:
  explicit UsingFileSystem(console::FileSystem& fs) : previous_(console::use_file_system(&fs)) {}
  ~UsingFileSystem() { console::use_file_system(previous_); }
  UsingFileSystem(const UsingFileSystem&) = delete;
  UsingFileSystem& operator=(const UsingFileSystem&) = delete;

 private:
  console::FileSystem* previous_;
};

}  // namespace kravit_test
