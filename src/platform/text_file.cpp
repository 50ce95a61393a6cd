#include "platform/text_file.h"

namespace vortel::platform {
namespace {
constexpr int kCtrlZ = 26;
constexpr std::size_t kChunk = std::size_t{16} * 1024;
}  // namespace

TextFile::~TextFile() { Close(); }

int TextFile::Open(const std::string& name) {
  FileHandle handle = kNoFile;
  int err = files_.OpenText(name, handle);
  StopOnListingClash(files_, err);
  if (err != 0) return err;
  handle_ = handle;
  buffer_.clear();
  pos_ = 0;
  physicalEnd_ = false;
  return 0;
}

int TextFile::Peek(int& err) {
  err = 0;
  if (pos_ < buffer_.size()) return buffer_[pos_];
  if (physicalEnd_ || handle_ == kNoFile) return -1;
  buffer_.resize(kChunk);
  std::size_t got = 0;
  err = files_.Read(handle_, buffer_.data(), kChunk, got);
  buffer_.resize(err == 0 ? got : 0);
  pos_ = 0;
  if (err != 0) return -1;
  if (got == 0) {
    physicalEnd_ = true;
    return -1;
  }
  return buffer_[0];
}

int TextFile::ReadLine(std::string& line, bool& atEnd) {
  line.clear();
  atEnd = true;
  int err = 0;
  int c = Peek(err);
  while (err == 0 && c >= 0 && c != '\r' && c != '\n' && c != kCtrlZ && line.size() < kMaxLine) {
    line.push_back(static_cast<char>(c));
    Take();
    c = Peek(err);
  }
  // The rest of an over-long line is dropped, up to its line end.
  while (err == 0 && c >= 0 && c != '\r' && c != '\n' && c != kCtrlZ) {
    Take();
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
