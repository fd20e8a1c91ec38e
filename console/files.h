// Sequential text files on numbered channels: items and lines read with
// the DOS rules (CR LF, 1Ah as the end), lines appended whole. An input
// file is read a piece at a time, so a file of any size costs the memory
// of one piece and one item.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace console {

enum class FileMode { input, append };

class TextFiles {
 public:
  static constexpr int kChannels = 15;
  // An input channel holds this much of its file at a time.
  static constexpr std::size_t kPieceSize = 64 * 1024;
  // The most of one item or line that a read returns: past it the bytes
  // are read and dropped up to where the item or line ends, so the next
  // read starts where it would have. No city comes near it.
  static constexpr std::size_t kLongestRead = 1024 * 1024;

  TextFiles();
  ~TextFiles();
  TextFiles(const TextFiles&) = delete;
  TextFiles& operator=(const TextFiles&) = delete;

  // Each throws RuntimeError with the error number of its failure.
  void open(std::string_view name, FileMode mode, int channel);
  std::string read_item(int channel);
  std::string read_whole_line(int channel);
  bool at_end(int channel);
  void write_line(int channel, std::string_view text);
  void close(int channel);
  void close_all() noexcept;

 private:
  struct Channel;
  Channel& open_channel(int channel);
  Channel& input_channel(int channel);

  std::array<std::unique_ptr<Channel>, kChannels + 1> channels_;
};

}  // namespace console
