// The messages between a launched program and the host of the program
// that launched it, over a Unix stream socket: the launched program draws
// into the same window, reads the same keys and shares the same clock.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace console::host::remote {

// The socket a launched program finds its host on.
inline constexpr const char* kSocketVariable = "KRAVIT_HOST_SOCKET";

// Every reply starts with the host's news: whether it has been closed,
// its time, and the keys that have arrived (at most kKeysPerReply), so a
// launched program rarely has to ask for them on their own.
inline constexpr std::size_t kKeysPerReply = 64;

// Speaker frequencies travel as whole micro-hertz: exact enough for any
// tone the programs play, and no floating point on the wire.
inline constexpr double kFrequencyUnitsPerHertz = 1e6;

enum class Request : std::uint32_t {
  hello = 1,
  present,
  poll,  // nothing but the news
  wait,
  show_error,
  launch,
  speaker_play,
  speaker_cut,
  wait_between_polls,  // a wait the program's polls leave to the host
  announce,            // a line of the speech channel
};

// When the host gives up on a message to or from a launched program that
// has begun: asked again as the message goes, for it may come nearer (the
// host's closing). Empty: never; a program waits on its host as long as
// the host takes.
using Deadline = std::function<std::chrono::steady_clock::time_point()>;

// Builds a message: a little-endian word for the kind and one for the length,
// then the payload.
class Writer {
 public:
  explicit Writer(Request kind) : header_(8) { put32(static_cast<std::uint32_t>(kind)), put32(0); }
  Writer() : header_(4) { put32(0); }  // a reply: its length only
  void put8(std::uint8_t v) { bytes_.push_back(v); }
  void put32(std::uint32_t v);
  void put64(std::int64_t v);
  void put_bytes(std::string_view b) { bytes_.insert(bytes_.end(), b.begin(), b.end()); }
  // Sends the message; false when the other side has gone, or has not
  // taken it all by the deadline.
  bool send(int fd, const Deadline& by = {});

 private:
  std::size_t header_;
  std::vector<std::uint8_t> bytes_;
};

// Reads one message's payload.
class Reader {
 public:
  // Receives a request (with its kind) or a reply; nothing when the other
  // side has gone, sent something malformed or not all of it by the
  // deadline.
  static std::optional<Reader> receive_request(int fd, Request& kind, const Deadline& by = {});
  static std::optional<Reader> receive_reply(int fd);

  std::uint8_t get8();
  std::uint32_t get32();
  std::int64_t get64();
  std::string_view rest() const;
  bool ok() const { return ok_; }

 private:
  std::vector<std::uint8_t> bytes_;
  std::size_t at_ = 0;
  bool ok_ = true;
};

}  // namespace console::host::remote
