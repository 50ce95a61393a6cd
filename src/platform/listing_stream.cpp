#include "platform/listing_stream.h"

#include <cstring>

#include "platform/cp437.h"

namespace vortel::platform {

int ListingStream::Open(const std::string& name) {
  FileHandle handle = kNoFile;
  int err = files_.CreateListing(name, handle);
  if (err != 0) return err;
  handle_ = handle;
  buffer_.reserve(kBufferSize);
  utf8_ = !textIsUtf8_ && files_.TakesUtf8(handle_);
  terminal_ = !textIsUtf8_ && files_.IsTerminal(handle_);
  error_ = 0;
  return 0;
}

int ListingStream::WriteOut(std::string_view bytes) {
  if (!utf8_ && !terminal_) return files_.Write(handle_, bytes.data(), bytes.size());
  translated_.clear();
  // A board's texts reach the screen: an escape byte among them could drive
  // the terminal, so on a terminal it is shown as its code page glyph.
  for (char c : bytes) {
    if (c == '') {
      translated_ += utf8_ ? "←" : "?";
    } else if (utf8_) {
      translated_ += Cp437ToUtf8(static_cast<unsigned char>(c));
    } else {
      translated_ += c;
    }
  }
  return files_.Write(handle_, translated_.data(), translated_.size());
}

bool ListingStream::IsTerminal() { return IsOpen() && files_.IsTerminal(handle_); }

void ListingStream::Write(std::string_view bytes) {
  if (error_ != 0 || handle_ == kNoFile) return;
  if (buffer_.size() + bytes.size() > kBufferSize) {
    if (Flush() != 0) return;
    if (bytes.size() >= kBufferSize) {
      error_ = WriteOut(bytes);
      return;
    }
  }
  buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
}

int ListingStream::Flush() {
  if (error_ == 0 && handle_ != kNoFile && !buffer_.empty()) {
    error_ = WriteOut(std::string_view(buffer_.data(), buffer_.size()));
  }
  buffer_.clear();
  return error_;
}

int ListingStream::Close() {
  if (handle_ == kNoFile) return error_;
  Flush();
  int err = files_.Close(handle_);
  handle_ = kNoFile;
  utf8_ = false;
  terminal_ = false;
  if (error_ == 0) error_ = err;
  return error_;
}

}  // namespace vortel::platform
