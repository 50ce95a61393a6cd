#include "platform/listing_stream.h"

#include <cstring>

#include "platform/cp437.h"

namespace vortel::platform {

int ListingStream::Open(const std::string& name) {
  FileHandle handle = kNoFile;
  int err = files_.CreateListing(name, handle);
  if (err != 0) return err;
  handle_ = handle;
  if (buffer_ == nullptr) buffer_ = std::make_unique<char[]>(kBufferSize);
  used_ = 0;
  utf8_ = !textIsUtf8_ && (encoding_ == ListingEncoding::Utf8 ||
                           (encoding_ == ListingEncoding::Automatic && files_.TakesUtf8(handle_)));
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
    if (c == '' && terminal_) {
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

void ListingStream::WriteSlowly(std::string_view bytes) {
  if (error_ != 0 || handle_ == kNoFile) return;
  if (used_ + bytes.size() > kBufferSize) {
    if (Flush() != 0) return;
    if (bytes.size() >= kBufferSize) {
      error_ = WriteOut(bytes);
      return;
    }
  }
  Put(bytes);
}

int ListingStream::Flush() {
  if (error_ == 0 && handle_ != kNoFile && used_ != 0) {
    error_ = WriteOut(std::string_view(buffer_.get(), used_));
  }
  used_ = 0;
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
