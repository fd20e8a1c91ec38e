/*
 * Forwards file calls to the system through virtual methods and holds one process-wide pointer to
 * the object in use. Since file_system() reads that pointer at each call, a replacement takes
 * effect from the next lookup.
 */
#include "file_system.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace console {

// The leading :: picks the system function; without it the method would call itself. Results and
// errno pass through unchanged, which retried() relies on.
int FileSystem::open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
ssize_t FileSystem::read(int fd, void* to, size_t size) { return ::read(fd, to, size); }
ssize_t FileSystem::pread(int fd, void* to, size_t size, off_t at) {
  return ::pread(fd, to, size, at);
}
ssize_t FileSystem::write(int fd, const void* bytes, size_t size) {
  return ::write(fd, bytes, size);
}
ssize_t FileSystem::pwrite(int fd, const void* bytes, size_t size, off_t at) {
  return ::pwrite(fd, bytes, size, at);
}
int FileSystem::ftruncate(int fd, off_t size) { return ::ftruncate(fd, size); }
int FileSystem::flock(int fd, int operation) { return ::flock(fd, operation); }
int FileSystem::fsync(int fd) { return ::fsync(fd); }
int FileSystem::fstat(int fd, struct stat* st) { return ::fstat(fd, st); }
int FileSystem::fcntl(int fd, int command, int argument) { return ::fcntl(fd, command, argument); }
int FileSystem::link(const char* from, const char* to) { return ::link(from, to); }
int FileSystem::unlink(const char* path) { return ::unlink(path); }
int FileSystem::close(int fd) { return ::close(fd); }

namespace {
FileSystem real;
FileSystem* current = &real;
}  // namespace

FileSystem& file_system() { return *current; }

// Takes no ownership: the replacement must outlive its use. Passing the returned pointer back
// later restores the earlier object, so replacements can nest.
FileSystem* use_file_system(FileSystem* replacement) {
  FileSystem* previous = current;
  current = replacement ? replacement : &real;
  return previous;
}

}  // namespace console
