// The listing's output stream: one buffer, few system calls, and a sticky
// error. After a failed write further output does nothing until the run's
// next test point reports the error. The listing is code page 437 text; on a
// terminal it is shown in the terminal's form (platform/terminal_text.h:
// UTF-8 where the terminal takes it, control bytes as glyphs), translated as
// each buffer goes out, and every other destination gets the bytes
// unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/host.h"
#include "platform/pending_error.h"
#include "platform/terminal_text.h"

namespace vortel::platform {

// The code the text listing reaches its destination in: Automatic is UTF-8
// on a terminal that takes it and code page 437 everywhere else; the other
// two hold for every destination.
enum class ListingEncoding { Automatic, Utf8, Cp437 };

class ListingStream final : public PendingErrorSource {
 public:
  static constexpr std::size_t kBufferSize = std::size_t{64} * 1024;

  explicit ListingStream(FileSystem& files) : files_(files) {}
  ListingStream(const ListingStream&) = delete;
  ListingStream& operator=(const ListingStream&) = delete;

  // Binds the stream to the named file (created or emptied) or, for an empty
  // name, to standard output. Returns 0 or the DOS error of the create;
  // stops the run when the target is a file the run has read.
  int Open(const std::string& name);
  // Binds the stream to one file of a set of pages (FileSystem::CreateInFolder,
  // or ReplaceInFolder when the old file must stay whole until the close).
  int OpenInFolder(const std::string& folder, const std::string& name, std::string_view mark,
                   bool replace = false);
  // The same, staged (FileSystem::StageInFolder): the close leaves the file
  // beside its place, to be published with the rest of its set.
  int OpenStaged(const std::string& folder, const std::string& name, std::string_view mark);
  // From the next Open on, the bytes go to sink, unchanged, instead of to
  // the named file: a run of a collection is gathered so that the
  // collection writes it where it belongs, in the boards' order whatever
  // thread made it. sink must outlive the stream's use of it.
  void CaptureInto(std::string* sink) { sink_ = sink; }
  // The same, with a budget: whenever sink holds budget bytes or more it
  // is handed to spill, which may take its bytes elsewhere and empty it;
  // spill answers 0 or the DOS error of a write that failed.
  void CaptureInto(std::string* sink, std::size_t budget, std::function<int(std::string&)> spill) {
    sink_ = sink;
    budget_ = budget;
    spill_ = std::move(spill);
  }
  bool IsOpen() const { return handle_ != kNoFile; }
  bool IsTerminal();
  // Takes effect at the next Open.
  void SetEncoding(ListingEncoding encoding) { encoding_ = encoding; }
  // Whether the bytes go out translated to UTF-8.
  bool TranslatesToUtf8() const { return utf8_; }
  // For output that is UTF-8 already (the JSON and HTML renderings): the
  // bytes then go out unchanged to every destination but a terminal, which
  // is shown their control bytes as glyphs, and the characters it must not
  // be sent in the document's own ASCII form.
  void MarkTextAsUtf8(DocumentSyntax syntax) {
    textIsUtf8_ = true;
    syntax_ = syntax;
    utf8_ = false;
  }

  // What fits in the buffer is copied in line; the rest takes the same
  // steps one piece at a time, so the buffer goes out at the same points.
  void Write(std::string_view bytes) {
    if (Fits(bytes.size())) {
      Put(bytes);
      return;
    }
    WriteSlowly(bytes);
  }
  void Write(char c) { Write(std::string_view(&c, 1)); }
  void WriteLine(std::string_view bytes) {
    if (Fits(bytes.size() + 2)) {
      Put(bytes);
      Put(std::string_view("\r\n", 2));
      return;
    }
    Write(bytes);
    Write(std::string_view("\r\n", 2));
  }

  // Room for count bytes at the end of the buffer, when they fit there as a
  // Write would put them (no flush, no pending error); null otherwise. Bytes
  // made there count once Commit is told how many they are (at most count).
  char* Room(std::size_t count) { return Fits(count) ? buffer_.get() + used_ : nullptr; }
  void Commit(std::size_t count) { used_ += count; }

  // The bytes written since the open, as given (before any translation):
  // where the next byte lands in a file written unchanged.
  std::uint64_t Position() const { return given_ + used_; }

  // 0, or the DOS error of the first write that failed.
  int PendingError() const override { return error_; }
  // Writes what is buffered; returns the pending error.
  int Flush();
  // Flushes and closes; returns the first error met. Safe to call twice.
  int Close();
  // For a stopped run: a listing that was to replace its target whole
  // (FileSystem::ReplacesAtClose) is dropped, and the target keeps its old
  // bytes, or stays absent; true then. Any other destination is left open,
  // to be closed as ever.
  bool Abandon();
  // Whether the last listing opened was to replace its target and did not:
  // abandoned, or its close failed.
  bool LeftTargetAsItWas() const { return leftTargetAsItWas_; }

 private:
  FileSystem& files_;
  FileHandle handle_ = kNoFile;
  std::string* sink_ = nullptr;  // CaptureInto's, else null
  std::size_t budget_ = 0;
  std::function<int(std::string&)> spill_;
  // Writes bytes to the handle, translated when the destination wants it.
  int WriteOut(std::string_view bytes);
  bool Fits(std::size_t count) const {
    return error_ == 0 && handle_ != kNoFile && count <= kBufferSize - used_;
  }
  void Put(std::string_view bytes) {
    if (bytes.empty()) return;
    std::memcpy(buffer_.get() + used_, bytes.data(), bytes.size());
    used_ += bytes.size();
  }
  void WriteSlowly(std::string_view bytes);
  // Writes what is buffered, but not what the terminal's form holds back.
  int FlushBuffer();
  void Bind(FileHandle handle);

  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
  std::uint64_t given_ = 0;  // bytes handed on to the destination since the open
  std::string translated_;
  std::optional<TerminalText> shown_;
  bool utf8_ = false;
  bool terminal_ = false;
  bool textIsUtf8_ = false;
  DocumentSyntax syntax_ = DocumentSyntax::Text;
  ListingEncoding encoding_ = ListingEncoding::Automatic;
  int error_ = 0;
  bool leftTargetAsItWas_ = false;
};

}  // namespace vortel::platform
