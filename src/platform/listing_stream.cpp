#include "platform/listing_stream.h"

#include <cstring>
#include <utility>

#include "platform/cp437.h"

namespace vortel::platform {

namespace {
// The handle a captured stream is bound to: no file of the host's.
constexpr FileHandle kCaptured = -2;
}  // namespace

HostStatus ListingStream::Open(const std::string& name) {
  FileHandle handle = kNoFile;
  if (sink_ != nullptr) {
    Bind(kCaptured);
    return {};
  }
  HostStatus status = files_.CreateListing(name, handle);
  StopOnListingClash(files_, status);
  if (!status.ok()) return status;
  Bind(handle);
  return {};
}

HostStatus ListingStream::OpenInFolder(const std::string& folder, const std::string& name,
                                       std::string_view mark, bool replace) {
  if (pages_ == nullptr) return kNotSupported;
  FileHandle handle = kNoFile;
  HostStatus status = replace ? pages_->ReplaceInFolder(folder, name, mark, handle)
                              : pages_->CreateInFolder(folder, name, mark, handle);
  StopOnListingClash(files_, status);
  if (!status.ok()) return status;
  Bind(handle);
  return {};
}

HostStatus ListingStream::OpenStaged(const std::string& folder, const std::string& name,
                                     std::string_view mark) {
  if (pages_ == nullptr) return kNotSupported;
  FileHandle handle = kNoFile;
  HostStatus status = pages_->StageInFolder(folder, name, mark, handle);
  StopOnListingClash(files_, status);
  if (!status.ok()) return status;
  Bind(handle);
  return {};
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
    failure_ = {};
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
  failure_ = {};
  leftTargetAsItWas_ = false;
}

HostStatus ListingStream::WriteOut(std::string_view bytes) {
  if (handle_ == kCaptured) {
    sink_->append(bytes);
    if (spill_ && sink_->size() >= budget_) return spill_(*sink_);
    return {};
  }
  if (terminal_) {
    // The form stops at the first write that fails, so the last one's
    // status is the answer.
    HostStatus last;
    (void)shown_->Show(bytes, [this, &last](const char* shown, std::size_t count) {
      last = files_.Write(handle_, shown, count);
      return last.error();
    });
    return last;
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
  if (!failure_.ok() || handle_ == kNoFile) return;
  if (used_ + bytes.size() > kBufferSize) {
    if (!FlushBuffer().ok()) return;
    if (bytes.size() >= kBufferSize) {
      given_ += bytes.size();
      failure_ = WriteOut(bytes);
      return;
    }
  }
  Put(bytes);
}

const HostStatus& ListingStream::FlushBuffer() {
  if (failure_.ok() && handle_ != kNoFile && used_ != 0) {
    given_ += used_;
    failure_ = WriteOut(std::string_view(buffer_.get(), used_));
  }
  used_ = 0;
  return failure_;
}

HostStatus ListingStream::Flush() {
  FlushBuffer();
  // A carriage return the terminal's form holds back for a line feed that
  // may follow: nothing follows now.
  if (failure_.ok() && handle_ != kNoFile && terminal_) {
    (void)shown_->Finish([this](const char* shown, std::size_t count) {
      failure_ = files_.Write(handle_, shown, count);
      return failure_.error();
    });
  }
  return failure_;
}

HostStatus ListingStream::Close() {
  if (handle_ == kNoFile) return failure_;
  (void)Flush();
  if (handle_ == kCaptured) {
    handle_ = kNoFile;
    return failure_;
  }
  const bool replaces = files_.ReplacesAtClose(handle_);
  // A listing whose last bytes did not go out is not put in place.
  if (replaces && !failure_.ok()) {
    Abandon();
    return failure_;
  }
  HostStatus closed = files_.CloseOutput(handle_);
  handle_ = kNoFile;
  utf8_ = false;
  terminal_ = false;
  if (failure_.ok()) failure_ = std::move(closed);
  // A replacement that failed to reach its place was removed.
  if (replaces && !failure_.ok()) leftTargetAsItWas_ = true;
  return failure_;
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
