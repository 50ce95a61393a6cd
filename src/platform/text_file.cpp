#include "platform/text_file.h"

#include <algorithm>
#include <cstring>

namespace vortel::platform {
namespace {
constexpr int kCtrlZ = 26;
}  // namespace

TextFile::~TextFile() { Close(); }

int TextFile::Open(const std::string& name) {
  FileHandle handle = kNoFile;
  int err = files_.OpenText(name, handle);
  StopOnInputClash(name, err);
  if (err != 0) return err;
  handle_ = handle;
  size_ = 0;
  pos_ = 0;
  physicalEnd_ = false;
  return 0;
}

bool TextFile::Fill(int& err) {
  err = 0;
  size_ = 0;
  pos_ = 0;
  if (physicalEnd_ || handle_ == kNoFile) return false;
  if (buffer_ == nullptr) buffer_ = std::make_unique<unsigned char[]>(kChunk);
  std::size_t got = 0;
  err = files_.Read(handle_, buffer_.get(), kChunk, got);
  if (err != 0) return false;
  if (got == 0) {
    physicalEnd_ = true;
    return false;
  }
  size_ = got;
  return true;
}

int TextFile::Peek(int& err) {
  err = 0;
  if (pos_ < size_) return buffer_[pos_];
  return Fill(err) ? buffer_[0] : -1;
}

std::size_t TextFile::TakeUpToLineEnd(std::size_t count) {
  const unsigned char* const from = buffer_.get() + pos_;
  count = std::min(count, size_ - pos_);
  // Each search stops where the one before found its byte.
  for (const int end : {int{'\r'}, int{'\n'}, kCtrlZ}) {
    if (const void* found = std::memchr(from, end, count)) {
      count = static_cast<std::size_t>(static_cast<const unsigned char*>(found) - from);
    }
  }
  pos_ += count;
  return count;
}

int TextFile::ReadLine(std::string& line, bool& atEnd) {
  line.clear();
  atEnd = true;
  int err = 0;
  int c = Peek(err);
  while (err == 0 && c >= 0 && line.size() < kMaxLine) {
    const std::size_t at = pos_;
    const std::size_t taken = TakeUpToLineEnd(kMaxLine - line.size());
    line.append(reinterpret_cast<const char*>(buffer_.get()) + at, taken);
    c = Peek(err);
    if (taken == 0) break;  // at a line end or Ctrl-Z
  }
  // The rest of an over-long line is dropped, up to its line end: a block
  // at a time, and over a sparse file's holes (which read as NUL bytes, no
  // line end among them) without reading them.
  while (err == 0 && c >= 0 && c != '\r' && c != '\n' && c != kCtrlZ) {
    TakeUpToLineEnd(size_ - pos_);
    if (pos_ == size_) files_.SkipHole(handle_);
    c = Peek(err);
  }
  if (err == 0 && c == '\r') {
    Take();
    c = Peek(err);
    if (err == 0 && c == '\n') {
      Take();
      c = Peek(err);
    }
  } else if (err == 0 && c == '\n') {
    Take();
    c = Peek(err);
  }
  if (err != 0) return err;
  atEnd = (c < 0 || c == kCtrlZ);
  return 0;
}

int TextFile::Close() {
  if (handle_ == kNoFile) return 0;
  int err = files_.Close(handle_);
  handle_ = kNoFile;
  return err;
}

}  // namespace vortel::platform
