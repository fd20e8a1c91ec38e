// The player's files in the browser: IndexedDB behind the file system, so
// that an added city outlives a reload or a closed tab, shared by every tab
// of the site as the desktop's programs share a directory under flock.
#pragma once

#include <map>
#include <set>
#include <string>

#include "console/file_system.h"

namespace console::host {

// The page's file system has no hard links: a new name for a file that is
// being put in place (never over one that is there) is a rename there,
// since nothing else writes the page's files meanwhile.
class PageFileSystem : public FileSystem {
 public:
  int link(const char* from, const char* to) override;
};

// The system calls as they are over the directory mounted from IndexedDB.
// An exclusive flock takes the site's lock (held by one tab at a time) and
// reads the file fresh from IndexedDB; the unlock stores the files changed
// and lets the lock go. A file another tab has stored since is read fresh
// before it is opened. A change made outside a lock is stored when its file
// is closed (or synced, linked, unlinked), before the program goes on. A
// lock another tab keeps past its deadline is not had: the change is made
// in the page alone and its store refused, as the program sees any store.
class DurableFileSystem : public PageFileSystem {
 public:
  // Mounts the player's directory from IndexedDB at `root` (absolute);
  // false when the browser refuses it.
  bool mount(const std::string& root);

  int open(const char* path, int flags, mode_t mode) override;
  ssize_t write(int fd, const void* bytes, size_t size) override;
  ssize_t pwrite(int fd, const void* bytes, size_t size, off_t at) override;
  int ftruncate(int fd, off_t size) override;
  int flock(int fd, int operation) override;
  int fsync(int fd) override;
  int link(const char* from, const char* to) override;
  int unlink(const char* path) override;
  int close(int fd) override;

  // Until store_deferred, changes wait; then they are stored at once, each
  // file only where IndexedDB lacks it (another tab's copy may hold a city
  // already). False when IndexedDB refused.
  void defer_stores() { deferred_ = true; }
  bool store_deferred();

 private:
  std::string ours(const char* path) const;  // absolute, or empty outside the mount
  void changed(int fd);
  int stored(int result);  // stores the changes when nothing holds them back
  bool store(bool only_missing);

  std::string root_;
  std::map<int, std::string> paths_;  // open descriptors of our files
  std::set<std::string> changed_;     // since the last store
  std::set<std::string> created_;     // since the last store: IndexedDB has none of them
  int locks_ = 0;
  bool deferred_ = false;
};

// Stores the changes deferred by `files` at the end of its scope.
class DeferredStores {
 public:
  explicit DeferredStores(DurableFileSystem* files) : files_(files) {
    if (files_) files_->defer_stores();
  }
  ~DeferredStores() {
    if (files_) files_->store_deferred();
  }
  DeferredStores(const DeferredStores&) = delete;
  DeferredStores& operator=(const DeferredStores&) = delete;

 private:
  DurableFileSystem* files_;
};

}  // namespace console::host
