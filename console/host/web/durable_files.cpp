/*
 * Passes file calls on to the system while noting in one flag that something changed; fsync, link,
 * unlink and close then go through stored(), which syncs to IndexedDB and clears the flag. The
 * flag belongs to the whole file system, so closing one file also stores what was written to
 * another.
 */
#include "durable_files.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

extern "C" {
int kravit_web_mount_player(const char* path);
int kravit_web_sync();
}

namespace console::host {

int PageFileSystem::link(const char* from, const char* to) {
  struct stat there;
  // rename would replace an existing target, where link must fail with EEXIST. lstat does not
  // follow links, so even a dangling symbolic link counts as there.
  if (::lstat(to, &there) == 0) {
    errno = EEXIST;
    return -1;
  }
  return std::rename(from, to);
}

int DurableFileSystem::open(const char* path, int flags, mode_t mode) {
  const int fd = FileSystem::open(path, flags, mode);
  // Creating or emptying a file is a change even if no write follows.
  if (fd >= 0 && (flags & (O_CREAT | O_TRUNC))) changed_ = true;
  return fd;
}

ssize_t DurableFileSystem::write(int fd, const void* bytes, size_t size) {
  const ssize_t n = FileSystem::write(fd, bytes, size);
  if (n > 0) changed_ = true;
  return n;
}

ssize_t DurableFileSystem::pwrite(int fd, const void* bytes, size_t size, off_t at) {
  const ssize_t n = FileSystem::pwrite(fd, bytes, size, at);
  if (n > 0) changed_ = true;
  return n;
}

int DurableFileSystem::ftruncate(int fd, off_t size) {
  const int result = FileSystem::ftruncate(fd, size);
  if (result == 0) changed_ = true;
  return result;
}

int DurableFileSystem::fsync(int fd) { return stored(FileSystem::fsync(fd)); }

int DurableFileSystem::link(const char* from, const char* to) {
  changed_ = true;
  return stored(PageFileSystem::link(from, to));
}

int DurableFileSystem::unlink(const char* path) {
  changed_ = true;
  return stored(FileSystem::unlink(path));
}

int DurableFileSystem::close(int fd) { return stored(FileSystem::close(fd)); }

int DurableFileSystem::stored(int result) {
  // Depends on the flag alone: a failed call still stores earlier changes, and its result is
  // returned unaltered.
  if (changed_) {
    changed_ = false;
    // A refusal of IndexedDB leaves the file as it is in the page; the
    // program is told nothing it could act on.
    store_player_files();
  }
  return result;
}

bool mount_player_directory(const char* path) { return kravit_web_mount_player(path) == 0; }

bool store_player_files() { return kravit_web_sync() == 0; }

}  // namespace console::host
