#include "platform/listing_stream.h"

#include <cstring>

#include "platform/cp437.h"

namespace vortel::platform {

namespace {
// The handle a captured stream is bound to: no file of the host's.
constexpr FileHandle kCaptured = -2;
}  // namespace

int ListingStream::Open(const std::string& name) {
  FileHandle handle = kNoFile;
  if (sink_ != nullptr) {
    Bind(kCaptured);
    return 0;
  }
  int err = files_.CreateListing(name, handle);
  StopOnListingClash(files_, err);
  if (err != 0) return err;
  Bind(handle);
  return 0;
}

int ListingStream::OpenInFolder(const std::string& folder, const std::string& name,
                                std::string_view mark, bool replace) {
  FileHandle handle = kNoFile;
  int err = replace ? files_.ReplaceInFolder(folder, name, mark, handle)
                    : files_.CreateInFolder(folder, name, mark, handle);
  StopOnListingClash(files_, err);
  if (err != 0) return err;
  Bind(handle);
  return 0;
}

int ListingStream::OpenStaged(const std::string& folder, const std::string& name,
                              std::string_view mark) {
  FileHandle handle = kNoFile;
  const int err = files_.StageInFolder(folder, name, mark, handle);
  StopOnListingClash(files_, err);
  if (err != 0) return err;
  Bind(handle);
  return 0;
}

void ListingStream::Bind(FileHandle handle) {
  handle_ = handle;
  if (buffer_ == nullptr) buffer_ = std::make_unique<char[]>(kBufferSize);
  used_ = 0;
  given_ = 0;
  if (handle == kCaptured) {
    // The bytes as they are: the collection's own stream translates them.
    utf8_ = false;
    terminal_ = false;
    shown_.reset();
    error_ = 0;
    leftTargetAsItWas_ = false;
    return;
  }
  utf8_ = !textIsUtf8_ && (encoding_ == ListingEncoding::Utf8 ||
                           (encoding_ == ListingEncoding::Automatic && files_.TakesUtf8(handle_)));
  terminal_ = files_.IsTerminal(handle_);
  // Code page 437 text, shown in UTF-8 when the listing is; or a UTF-8
  // document, whose lines end with a line feed alone. A terminal that does
  // not take UTF-8 is sent no UTF-8 at all, even when it was asked for: its
  // bytes from 0x80 up would be commands there.
  const bool utf8Terminal = files_.TakesUtf8(handle_);
  shown_.emplace(TerminalForm{.utf8 = textIsUtf8_ || !utf8Terminal ? utf8Terminal : utf8_,
                              .utf8Terminal = utf8Terminal,
                              .cp437Letters = !textIsUtf8_,
                              .utf8Text = textIsUtf8_,
                              .lineFeedAlone = textIsUtf8_,
                              .asciiOnly = !textIsUtf8_ && utf8_ && !utf8Terminal,
                              .syntax = syntax_});
  error_ = 0;
  leftTargetAsItWas_ = false;
}

int ListingStream::WriteOut(std::string_view bytes) {
  if (handle_ == kCaptured) {
    sink_->append(bytes);
    return spill_ && sink_->size() >= budget_ ? spill_(*sink_) : 0;
  }
  if (terminal_) {
    return shown_->Show(bytes, [this](const char* shown, std::size_t count) {
      return files_.Write(handle_, shown, count);
    });
  }
  if (!utf8_) return files_.Write(handle_, bytes.data(), bytes.size());
  translated_.clear();
  AppendCp437AsUtf8(bytes, translated_);
  return files_.Write(handle_, translated_.data(), translated_.size());
}

bool ListingStream::IsTerminal() {
  return IsOpen() && handle_ != kCaptured && files_.IsTerminal(handle_);
}

void ListingStream::WriteSlowly(std::string_view bytes) {
  if (error_ != 0 || handle_ == kNoFile) return;
  if (used_ + bytes.size() > kBufferSize) {
    if (FlushBuffer() != 0) return;
    if (bytes.size() >= kBufferSize) {
      given_ += bytes.size();
      error_ = WriteOut(bytes);
      return;
    }
  }
  Put(bytes);
}

int ListingStream::FlushBuffer() {
  if (error_ == 0 && handle_ != kNoFile && used_ != 0) {
    given_ += used_;
    error_ = WriteOut(std::string_view(buffer_.get(), used_));
  }
  used_ = 0;
  return error_;
}

int ListingStream::Flush() {
  FlushBuffer();
  // A carriage return the terminal's form holds back for a line feed that
  // may follow: nothing follows now.
  if (error_ == 0 && handle_ != kNoFile && terminal_) {
    error_ = shown_->Finish([this](const char* shown, std::size_t count) {
      return files_.Write(handle_, shown, count);
    });
  }
  return error_;
}

int ListingStream::Close() {
  if (handle_ == kNoFile) return error_;
  Flush();
  if (handle_ == kCaptured) {
    handle_ = kNoFile;
    return error_;
  }
  const bool replaces = files_.ReplacesAtClose(handle_);
  // A listing whose last bytes did not go out is not put in place.
  if (replaces && error_ != 0) {
    Abandon();
    return error_;
  }
  int err = files_.Close(handle_);
  handle_ = kNoFile;
  utf8_ = false;
  terminal_ = false;
  if (error_ == 0) error_ = err;
  // A replacement that failed to reach its place was removed.
  if (replaces && error_ != 0) leftTargetAsItWas_ = true;
  return error_;
}

bool ListingStream::Abandon() {
  if (handle_ == kNoFile || handle_ == kCaptured || !files_.ReplacesAtClose(handle_)) return false;
  files_.Abandon(handle_);
  handle_ = kNoFile;
  used_ = 0;
  utf8_ = false;
  terminal_ = false;
  leftTargetAsItWas_ = true;
  return true;
}

}  // namespace vortel::platform
