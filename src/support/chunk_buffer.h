// Bytes made away from the listing's stream, to be written to it later as
// one piece. It takes the same calls as the stream's buffer (Room, Commit,
// Write, WriteLine), so one line writer serves both; here there is always
// room, as the buffer grows.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

namespace vortel {

class ChunkBuffer {
 public:
  // Room for count more bytes; they count once Commit is told how many.
  char* Room(std::size_t count) {
    if (count > capacity_ - used_) Grow(count);
    return bytes_.get() + used_;
  }
  void Commit(std::size_t count) {
    // More than Room gave would count bytes past the storage.
    assert(count <= capacity_ - used_);
    used_ += count;
  }
  void Write(std::string_view text) {
    if (text.empty()) return;
    std::memcpy(Room(text.size()), text.data(), text.size());
    used_ += text.size();
  }
  void WriteLine(std::string_view text) {
    char* at = Room(text.size() + 2);
    if (!text.empty()) std::memcpy(at, text.data(), text.size());
    at[text.size()] = '\r';
    at[text.size() + 1] = '\n';
    used_ += text.size() + 2;
  }

  std::string_view view() const { return {bytes_.get(), used_}; }
  // Empties the buffer and keeps its storage for the next chunk.
  void Clear() { used_ = 0; }

 private:
  void Grow(std::size_t count) {
    std::size_t capacity = capacity_ == 0 ? std::size_t{64} * 1024 : capacity_ * 2;
    while (capacity - used_ < count) capacity *= 2;
    auto bytes = std::make_unique_for_overwrite<char[]>(capacity);
    if (used_ != 0) std::memcpy(bytes.get(), bytes_.get(), used_);
    bytes_ = std::move(bytes);
    capacity_ = capacity;
  }

  std::unique_ptr<char[]> bytes_;
  std::size_t used_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace vortel
