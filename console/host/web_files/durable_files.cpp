#include "durable_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

extern "C" {
int kravit_web_mount_player(const char* path);
int kravit_web_lock(const char* path);
int kravit_web_refresh_if_stale(const char* path);
int kravit_web_store(const char* paths, int only_missing, int release);
}

namespace console::host {

int PageFileSystem::link(const char* from, const char* to) {
  struct stat there;
  if (::lstat(to, &there) == 0) {
    errno = EEXIST;
    return -1;
  }
  return std::rename(from, to);
}

bool DurableFileSystem::mount(const std::string& root) {
  root_ = root;
  return kravit_web_mount_player(root.c_str()) == 0;
}

std::string DurableFileSystem::ours(const char* path) const {
  std::error_code error;
  const std::string absolute = std::filesystem::absolute(path, error).lexically_normal().string();
  if (error || root_.empty() || !absolute.starts_with(root_ + "/")) return {};
  return absolute;
}

int DurableFileSystem::open(const char* path, int flags, mode_t mode) {
  // errno is the open's own, whatever the checks before it did.
  const int saved = errno;
  const std::string where = ours(path);
  bool existed = true;
  if (!where.empty()) {
    if (locks_ == 0 && !deferred_) kravit_web_refresh_if_stale(where.c_str());
    struct stat st;
    existed = ::lstat(where.c_str(), &st) == 0;
  }
  errno = saved;
  const int fd = FileSystem::open(path, flags, mode);
  if (fd < 0 || where.empty()) return fd;
  paths_[fd] = where;
  if (!existed) created_.insert(where);
  if (!existed || (flags & O_TRUNC)) changed_.insert(where);
  return fd;
}

void DurableFileSystem::changed(int fd) {
  if (const auto it = paths_.find(fd); it != paths_.end()) changed_.insert(it->second);
}

ssize_t DurableFileSystem::write(int fd, const void* bytes, size_t size) {
  const ssize_t n = FileSystem::write(fd, bytes, size);
  if (n > 0) changed(fd);
  return n;
}

ssize_t DurableFileSystem::pwrite(int fd, const void* bytes, size_t size, off_t at) {
  const ssize_t n = FileSystem::pwrite(fd, bytes, size, at);
  if (n > 0) changed(fd);
  return n;
}

int DurableFileSystem::ftruncate(int fd, off_t size) {
  const int result = FileSystem::ftruncate(fd, size);
  if (result == 0) changed(fd);
  return result;
}

int DurableFileSystem::flock(int fd, int operation) {
  const int result = FileSystem::flock(fd, operation);
  const auto it = paths_.find(fd);
  if (result != 0 || it == paths_.end()) return result;
  if (operation & LOCK_UN) {
    if (locks_ > 0 && --locks_ == 0) {
      // The lock goes once the change is stored (or refused).
      store(false);
    }
  } else if (locks_++ == 0) {
    // The file as the last tab stored it, into the node `fd` reads.
    kravit_web_lock(it->second.c_str());
  }
  return result;
}

int DurableFileSystem::fsync(int fd) {
  // The system's fsync would store the whole directory, all files at once
  // and outside the lock; the page's memory has nothing else to flush.
  if (!paths_.contains(fd)) return stored(FileSystem::fsync(fd));
  struct stat st;
  if (FileSystem::fstat(fd, &st) != 0) return -1;
  return stored(0);
}

int DurableFileSystem::link(const char* from, const char* to) {
  const int result = PageFileSystem::link(from, to);
  if (result != 0) return result;
  const std::string old_name = ours(from), new_name = ours(to);
  if (!old_name.empty()) {
    if (created_.erase(old_name) > 0)
      changed_.erase(old_name);  // never stored, nothing to remove
    else
      changed_.insert(old_name);
  }
  if (!new_name.empty()) {
    created_.insert(new_name);
    changed_.insert(new_name);
  }
  return stored(result);
}

int DurableFileSystem::unlink(const char* path) {
  const int result = FileSystem::unlink(path);
  if (result != 0) return result;
  if (const std::string where = ours(path); !where.empty()) {
    if (created_.erase(where) > 0)
      changed_.erase(where);
    else
      changed_.insert(where);
  }
  return stored(result);
}

int DurableFileSystem::close(int fd) {
  paths_.erase(fd);
  return stored(FileSystem::close(fd));
}

int DurableFileSystem::stored(int result) {
  // A refusal of IndexedDB leaves the file as it is in the page; the
  // program is told nothing it could act on.
  if (locks_ == 0 && !deferred_ && !changed_.empty()) store(false);
  return result;
}

bool DurableFileSystem::store_deferred() {
  deferred_ = false;
  return changed_.empty() || store(true);
}

bool DurableFileSystem::store(bool only_missing) {
  std::string paths;
  for (const std::string& path : changed_) paths += path + '\n';
  changed_.clear();
  created_.clear();
  // The lock is taken here for a change made outside one; either way it
  // goes once IndexedDB has answered.
  return kravit_web_store(paths.c_str(), only_missing ? 1 : 0, 1) == 0;
}

}  // namespace console::host
