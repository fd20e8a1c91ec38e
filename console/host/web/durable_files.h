// The player's files in the browser: IndexedDB behind the file system, so
// that an added city outlives a reload or a closed tab.
#pragma once

#include "../../file_system.h"

namespace console::host {

// The page's file system has no hard links: a new name for a file that is
// being put in place (never over one that is there) is a rename there,
// since nothing else writes the page's files meanwhile.
class PageFileSystem : public FileSystem {
 public:
  int link(const char* from, const char* to) override;
};

// The system calls as they are, with every change written through to
// IndexedDB when its file is closed (or synced), before the program goes on.
class DurableFileSystem : public PageFileSystem {
 public:
  int open(const char* path, int flags, mode_t mode) override;
  ssize_t write(int fd, const void* bytes, size_t size) override;
  ssize_t pwrite(int fd, const void* bytes, size_t size, off_t at) override;
  int ftruncate(int fd, off_t size) override;
  int fsync(int fd) override;
  int link(const char* from, const char* to) override;
  int unlink(const char* path) override;
  int close(int fd) override;

 private:
  int stored(int result);  // writes the changes through when `result` is a success
  bool changed_ = false;
};

// Mounts the player's directory from IndexedDB at `path`; false when the
// browser refuses it (the files then last as long as the page).
bool mount_player_directory(const char* path);

// Writes every change through now; false when IndexedDB refused.
bool store_player_files();

}  // namespace console::host
