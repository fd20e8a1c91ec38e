#include "files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "errors.h"
#include "file_names.h"
#include "file_system.h"

namespace console {

namespace {
constexpr char kEndOfFile = 0x1A;
constexpr std::size_t kMarkerSearch = 256;  // an append looks for 1Ah this far back

[[noreturn]] void fail(int code) { throw RuntimeError(code); }

FileSystem& sys() { return file_system(); }

int open_error(int error, FileMode mode) {
  switch (error) {
    case ENOENT:
      return mode == FileMode::input ? kFileNotFound : kPathNotFound;
    case ENOTDIR:
      return kPathNotFound;
    case EMFILE:
    case ENFILE:
      return kTooManyFiles;
    case ENOSPC:
    case EDQUOT:
      return kDiskFull;
    case EIO:
      return kDeviceIoError;
    default:
      return kAccessDenied;
  }
}

// The error number of a failed call on an open file.
int io_error(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kDiskFull;
    case EACCES:
    case EPERM:
    case EROFS:
      return kAccessDenied;
    default:
      return kDeviceIoError;
  }
}

// Other programs appending to the same file wait for this one's line.
class FileLock {
 public:
  explicit FileLock(int fd) : fd_(fd) {
    if (retried([&] { return sys().flock(fd_, LOCK_EX); }) != 0) fail(io_error(errno));
  }
  ~FileLock() { sys().flock(fd_, LOCK_UN); }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int fd_;
};

// An input file read a piece at a time, in one read per piece, so only
// the piece being read is held. A failed read ends the read that needed
// it, with the error number of its errno.
class InputPieces {
 public:
  explicit InputPieces(int fd) : fd_(fd), piece_(TextFiles::kPieceSize) {}

  // Whether a byte is left; reads the next piece when this one is used up.
  bool more() { return begin_ < end_ || next_piece(); }
  char next() const { return piece_[begin_]; }
  void skip() { ++begin_; }
  bool at_end() { return !more() || next() == kEndOfFile; }

  // Appends the bytes before the first that `stops` (or the end of the
  // file) to `out`, as far as the longest read allows, and leaves that
  // byte next.
  template <typename Stops>
  void take_until(std::string& out, Stops stops) {
    take(out, [&](const char* from, const char* end) { return std::find_if(from, end, stops); });
  }

  // The same up to a CR or a 1Ah, looked for a block at a time rather
  // than byte by byte: a lookup reads every line of a file.
  void take_line(std::string& out) {
    take(out, [&](const char* from, const char*) {
      const char* marker = piece_.data() + marker_from_next();
      const void* cr = std::memchr(from, '\r', static_cast<std::size_t>(marker - from));
      return cr ? static_cast<const char*>(cr) : marker;
    });
  }

  // Reads the next piece; false at the end of the file, which stays the
  // end even if the file grows later, as when it was read whole.
  bool next_piece() {
    begin_ = end_ = 0;
    marker_ = kUnknown;
    if (ended_) return false;
    const ssize_t n = retried([&] { return sys().read(fd_, piece_.data(), piece_.size()); });
    if (n < 0) fail(io_error(errno));
    if (n == 0) ended_ = true;
    end_ = static_cast<std::size_t>(n);
    return end_ > 0;
  }

 private:
  static constexpr std::size_t kUnknown = static_cast<std::size_t>(-1);

  // Moves what `find` leaves before its stop, piece after piece.
  template <typename Find>
  void take(std::string& out, Find find) {
    while (more()) {
      const char* from = piece_.data() + begin_;
      const char* end = piece_.data() + end_;
      const char* stop = find(from, end);
      keep(out, from, stop);
      begin_ = static_cast<std::size_t>(stop - piece_.data());
      if (stop != end) return;
    }
  }

  // Where the first 1Ah from the next byte on lies in this piece, else its
  // end; looked for again only once reading has passed it (in quotes).
  std::size_t marker_from_next() {
    if (marker_ == kUnknown || marker_ < begin_) {
      const char* from = piece_.data() + begin_;
      const void* marker = std::memchr(from, kEndOfFile, end_ - begin_);
      marker_ = marker ? static_cast<std::size_t>(static_cast<const char*>(marker) - piece_.data())
                       : end_;
    }
    return marker_;
  }

  static void keep(std::string& out, const char* from, const char* end) {
    const std::size_t room =
        TextFiles::kLongestRead - std::min(out.size(), TextFiles::kLongestRead);
    out.append(from, std::min(static_cast<std::size_t>(end - from), room));
  }

  int fd_;
  std::vector<char> piece_;
  std::size_t begin_ = 0, end_ = 0;
  std::size_t marker_ = kUnknown;
  bool ended_ = false;
};

// Reads all of `size` bytes at `at`; the errno of the failure otherwise (EIO
// for a file that turned out shorter).
int pread_fully(int fd, char* to, std::size_t size, off_t at) {
  while (size > 0) {
    const ssize_t n = retried([&] { return sys().pread(fd, to, size, at); });
    if (n < 0) return errno;
    if (n == 0) return EIO;
    to += n, size -= static_cast<std::size_t>(n), at += n;
  }
  return 0;
}

// Writes all of `bytes` at `at`; the errno of the failure otherwise.
// `written` counts what got there, also when it fails.
int pwrite_fully(int fd, const char* bytes, std::size_t size, off_t at, std::size_t& written) {
  written = 0;
  while (size > 0) {
    const ssize_t n = retried([&] { return sys().pwrite(fd, bytes, size, at); });
    if (n < 0) return errno;
    if (n == 0) return ENOSPC;
    bytes += n, size -= static_cast<std::size_t>(n), at += n;
    written += static_cast<std::size_t>(n);
  }
  return 0;
}
}  // namespace

struct TextFiles::Channel {
  Channel(FileMode m, int descriptor) : mode(m), fd(descriptor) {}
  FileMode mode;
  Descriptor fd;
  std::optional<InputPieces> input;
  bool written = false;  // append: the marker rule applies to the first line only
};

TextFiles::TextFiles() = default;
TextFiles::~TextFiles() = default;

TextFiles::Channel& TextFiles::open_channel(int channel) {
  if (channel < 1 || channel > kChannels || !channels_[static_cast<std::size_t>(channel)])
    fail(kBadChannel);
  return *channels_[static_cast<std::size_t>(channel)];
}

TextFiles::Channel& TextFiles::input_channel(int channel) {
  Channel& c = open_channel(channel);
  if (c.mode != FileMode::input) fail(kBadFileMode);
  return c;
}

void TextFiles::open(std::string_view name, FileMode mode, int channel) {
  if (channel < 1 || channel > kChannels) fail(kBadChannel);
  auto& slot = channels_[static_cast<std::size_t>(channel)];
  if (slot) fail(kFileAlreadyOpen);
  const auto host_name = host_file_name(name);
  if (!host_name) fail(kBadFileName);
  const std::string path = find_in_directory(".", *host_name).value_or(*host_name);

  // Without O_NONBLOCK a FIFO (or a device) by the name would hold the open
  // for ever; only a regular file is a text file, and the flag is cleared
  // once that is known.
  const int flags = mode == FileMode::input ? O_RDONLY : O_RDWR | O_CREAT;
  const int fd =
      retried([&] { return sys().open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0644); });
  if (fd < 0) fail(open_error(errno, mode));
  auto opened = std::make_unique<Channel>(mode, fd);
  struct stat st {};
  if (retried([&] { return sys().fstat(fd, &st); }) != 0) fail(io_error(errno));
  if (!S_ISREG(st.st_mode)) fail(kAccessDenied);
  const int status = retried([&] { return sys().fcntl(fd, F_GETFL, 0); });
  if (status < 0 || retried([&] { return sys().fcntl(fd, F_SETFL, status & ~O_NONBLOCK); }) != 0)
    fail(io_error(errno));
  // The first piece is read now, so that a file that cannot be read fails
  // to open.
  if (mode == FileMode::input) opened->input.emplace(fd).next_piece();
  slot = std::move(opened);
}

namespace {
// A CR, with the line feed right after it.
void take_line_end(InputPieces& in) {
  in.skip();
  if (in.more() && in.next() == '\n') in.skip();
}
}  // namespace

// Skips blanks, then takes a quoted item or one up to a comma or line end.
std::string TextFiles::read_item(int channel) {
  InputPieces& in = *input_channel(channel).input;
  while (in.more() && in.next() == ' ') in.skip();
  if (in.at_end()) fail(kInputPastEnd);
  std::string item;
  if (in.next() == '"') {
    in.skip();
    in.take_until(item, [](char b) { return b == '"'; });
    if (in.more()) in.skip();  // the closing quote
    while (in.more() && (in.next() == ' ' || in.next() == '\t' || in.next() == '\n')) in.skip();
    if (in.more() && in.next() == ',') {
      in.skip();
    } else if (in.more() && in.next() == '\r') {
      take_line_end(in);
    }
    return item;
  }
  for (;;) {
    in.take_until(item, [](char b) {
      return b == ',' || b == '\r' || b == kEndOfFile || b == '\t' || b == '\n';
    });
    if (!in.more()) break;
    const char b = in.next();
    if (b == '\t' || b == '\n') {  // dropped
      in.skip();
      continue;
    }
    if (b == ',') in.skip();
    if (b == '\r') take_line_end(in);
    break;
  }
  return item;
}

std::string TextFiles::read_whole_line(int channel) {
  InputPieces& in = *input_channel(channel).input;
  if (in.at_end()) fail(kInputPastEnd);
  std::string line;
  in.take_line(line);
  if (in.more() && in.next() == '\r') take_line_end(in);
  return line;
}

bool TextFiles::at_end(int channel) { return input_channel(channel).input->at_end(); }

// One line, under a lock, at the end the 1Ah rule gives at that moment.
// When a write fails the file is put back byte for byte.
void TextFiles::write_line(int channel, std::string_view text) {
  Channel& c = open_channel(channel);
  if (c.mode != FileMode::append) fail(kBadFileMode);
  std::string line(text);
  line += "\r\n";

  const int fd = c.fd.get();
  FileLock lock(fd);
  struct stat st {};
  if (retried([&] { return sys().fstat(fd, &st); }) != 0) fail(io_error(errno));
  const auto size = static_cast<std::size_t>(st.st_size);
  const std::size_t search_from = size > kMarkerSearch ? size - kMarkerSearch : 0;
  std::vector<char> tail(size - search_from);
  if (const int error = pread_fully(fd, tail.data(), tail.size(), static_cast<off_t>(search_from)))
    fail(io_error(error));
  // The end this opening found: at a 1Ah near the end, if there was one
  // (looked for now, under the lock, in case another program appended since
  // the opening); its own later lines follow on, even if they hold a 1Ah.
  std::size_t at = size;
  for (std::size_t i = 0; !c.written && i < tail.size(); ++i)
    if (tail[i] == kEndOfFile) {
      at = search_from + i;
      break;
    }

  // The bytes this append has changed: [changed_from, changed_to).
  std::size_t changed_from = size, changed_to = size;
  const auto write_at = [&](const char* bytes, std::size_t count, std::size_t where) {
    std::size_t written = 0;
    const int error = pwrite_fully(fd, bytes, count, static_cast<off_t>(where), written);
    if (written > 0) {
      changed_from = std::min(changed_from, where);
      changed_to = std::max(changed_to, where + written);
    }
    return error;
  };
  // After a failed write: puts back the old bytes it changed, from the
  // lowest on (over a marker that is the marker, which alone hides again
  // whatever follows), then the old length, and reports the write's error.
  // A file that could not be put back is reported as a device error
  // instead, whatever the first error was: the file no longer holds what
  // the program last wrote, and "disk full" would tell the player that
  // nothing changed.
  const auto give_back = [&](int error) {
    bool restored = true;
    std::size_t written = 0;
    if (changed_from < size)
      restored = pwrite_fully(fd, tail.data() + (changed_from - search_from), size - changed_from,
                              static_cast<off_t>(changed_from), written) == 0;
    if (changed_to > size)
      restored =
          retried([&] { return sys().ftruncate(fd, static_cast<off_t>(size)); }) == 0 && restored;
    fail(restored ? io_error(error) : kDeviceIoError);
  };
  if (at == size) {
    if (const int error = write_at(line.data(), line.size(), at)) give_back(error);
    c.written = true;
    return;
  }
  // Over a marker the line goes in so that a program stopped at any moment
  // leaves readers, who stop at the first 1Ah, the old text or the whole
  // line, never a part of it nor the bytes the marker hid: first all of the
  // line but its first byte, behind the marker that still ends the text,
  // with a fresh 1Ah after it when old bytes would be left over; then the
  // first byte over the marker, in a write of one byte, which cannot be
  // short: the whole line shows at once; last the fresh 1Ah and what
  // follows it go.
  const bool left_over = at + line.size() < size;
  std::string rest = line.substr(1);
  if (left_over) rest += kEndOfFile;
  int error = write_at(rest.data(), rest.size(), at + 1);
  if (!error) error = write_at(line.data(), 1, at);
  if (!error && left_over &&
      retried([&] { return sys().ftruncate(fd, static_cast<off_t>(at + line.size())); }) != 0)
    error = errno;
  if (error) give_back(error);
  c.written = true;
}

void TextFiles::close(int channel) {
  open_channel(channel);
  channels_[static_cast<std::size_t>(channel)].reset();
}

void TextFiles::close_all() noexcept {
  for (auto& c : channels_) c.reset();
}

}  // namespace console
