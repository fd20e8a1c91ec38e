#include "protocol.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

namespace console::host::remote {

namespace {
// The largest message is a 640 x 480 frame: its size, palette and pixels.
// Anything claiming more is malformed, and is refused before a byte of it
// is allocated or read.
constexpr std::uint32_t kLargestMessage = 4 + 4 + 16 + 640 * 480;

// How often a deadline is asked again while a message waits on the other
// side: it may have come nearer meanwhile.
constexpr auto kLookAgain = std::chrono::milliseconds(20);

// True once fd is ready for `events` (or has an error or hang-up, which
// the call then made tells), false when the deadline passes first.
bool ready_by(int fd, short events, const Deadline& by) {
  using std::chrono::steady_clock;
  for (;;) {
    const auto left = by() - steady_clock::now();
    if (left <= steady_clock::duration::zero()) return false;
    const auto look = std::chrono::ceil<std::chrono::milliseconds>(
        std::min<steady_clock::duration>(left, kLookAgain));
    pollfd p{fd, events, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(look.count()));
    if (ready > 0 || (ready < 0 && errno != EINTR)) return true;
  }
}

// With a deadline the calls never block: each waits in ready_by first.
bool write_all(int fd, const std::uint8_t* data, std::size_t size, const Deadline& by) {
  const int flags = MSG_NOSIGNAL | (by ? MSG_DONTWAIT : 0);
  while (size > 0) {
    if (by && !ready_by(fd, POLLOUT, by)) return false;
    const ssize_t n = ::send(fd, data, size, flags);
    if (n < 0 && (errno == EINTR || (by && (errno == EAGAIN || errno == EWOULDBLOCK)))) continue;
    if (n <= 0) return false;
    data += n, size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool read_all(int fd, std::uint8_t* data, std::size_t size, const Deadline& by) {
  const int flags = by ? MSG_DONTWAIT : 0;
  while (size > 0) {
    if (by && !ready_by(fd, POLLIN, by)) return false;
    const ssize_t n = ::recv(fd, data, size, flags);
    if (n < 0 && (errno == EINTR || (by && (errno == EAGAIN || errno == EWOULDBLOCK)))) continue;
    if (n <= 0) return false;
    data += n, size -= static_cast<std::size_t>(n);
  }
  return true;
}

std::uint32_t word(const std::uint8_t* b) {
  // The top byte is widened before its shift, since 128 or more shifted by 24 does not fit an int.
  // Bytes 94, 1, 0, 0 give 94 + 256 = 350.
  return b[0] | b[1] << 8 | b[2] << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}
}  // namespace

void Writer::put32(std::uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void Writer::put64(std::int64_t v) {
  const auto u = static_cast<std::uint64_t>(v);
  put32(static_cast<std::uint32_t>(u)), put32(static_cast<std::uint32_t>(u >> 32));
}

bool Writer::send(int fd, const Deadline& by) {
  // The length word closes the header: after the kind in a request.
  const auto length = static_cast<std::uint32_t>(bytes_.size() - header_);
  for (int i = 0; i < 4; ++i)
    bytes_[header_ - 4 + i] = static_cast<std::uint8_t>(length >> (8 * i));
  return write_all(fd, bytes_.data(), bytes_.size(), by);
}

std::optional<Reader> Reader::receive_request(int fd, Request& kind, const Deadline& by) {
  std::uint8_t header[8];
  if (!read_all(fd, header, sizeof header, by)) return std::nullopt;
  kind = static_cast<Request>(word(header));
  const std::uint32_t length = word(header + 4);
  if (length > kLargestMessage) return std::nullopt;
  Reader r;
  r.bytes_.resize(length);
  if (!read_all(fd, r.bytes_.data(), length, by)) return std::nullopt;
  return r;
}

std::optional<Reader> Reader::receive_reply(int fd) {
  std::uint8_t header[4];
  if (!read_all(fd, header, sizeof header, {})) return std::nullopt;
  const std::uint32_t length = word(header);
  if (length > kLargestMessage) return std::nullopt;
  Reader r;
  r.bytes_.resize(length);
  if (!read_all(fd, r.bytes_.data(), length, {})) return std::nullopt;
  return r;
}

std::uint8_t Reader::get8() {
  // A failed read returns 0, stays where it is and leaves ok_ false, so callers can read several
  // fields and check ok() once.
  if (at_ + 1 > bytes_.size()) return ok_ = false, 0;
  return bytes_[at_++];
}

std::uint32_t Reader::get32() {
  if (at_ + 4 > bytes_.size()) return ok_ = false, 0;
  const std::uint32_t v = word(&bytes_[at_]);
  at_ += 4;
  return v;
}

std::int64_t Reader::get64() {
  // Separate statements fix the order: low half first, as put64 writes it.
  const std::uint64_t low = get32();
  const std::uint64_t high = get32();
  return static_cast<std::int64_t>(low | high << 32);
}

std::string_view Reader::rest() const {
  return {reinterpret_cast<const char*>(bytes_.data()) + at_, bytes_.size() - at_};
}

}  // namespace console::host::remote
