/*
 * Gives out a data file's header, root block and records as bytes, and turns a failed read into a
 * stop of the run. Open settles on a mapping or on windows, and the reads here pass through Copy,
 * which tries that source and falls back to one seek and one read. The header must be read before
 * any record, since record lengths and positions come from it.
 */
#include "searchlight/data_file.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <new>

#include "platform/dos_error.h"
#include "support/settings.h"

namespace vortel::searchlight {

// The result of this close is dropped; Close is the call that reports it. After Close the handle
// is kNoFile, so nothing is closed twice.
DataFile::~DataFile() {
  if (handle_ != platform::kNoFile) reader_.Close(handle_);
}

int DataFile::Open(const std::string& name) {
  platform::FileHandle handle = platform::kNoFile;
  int err = reader_.OpenData(name, handle);
  platform::StopOnInputClash(name, err);
  if (err != 0) return err;
  handle_ = handle;
  name_ = name;
  faulted_ = false;
  header_ = {};
  // Without a mapping (the host has none, or it failed) the file is read.
  platform::CatalogueViews::DataView view;
  if (views_.MapData(handle_, view) == 0) {
    source_.emplace<MappedSource>(reader_, views_, handle_, header_, view);
  } else {
    source_.emplace<WindowedSource>(views_, handle_, header_);
  }
  return 0;
}

// place is a callable, so the words for a failure are put together only when there is one.
template <class Place>
void DataFile::Copy(std::uint64_t position, std::uint8_t* buffer, std::size_t count,
                    std::size_t needed, bool mappable, bool windowable, Place&& place) {
  CheckPending();
  Fetch fetch = Fetch::NotHere;
  if (auto* mapped = std::get_if<MappedSource>(&source_); mapped && mappable) {
    fetch = mapped->Copy(position, buffer, count, needed);
  } else if (auto* windows = std::get_if<WindowedSource>(&source_); windows && windowable) {
    fetch = windows->Copy(position, buffer, count, needed);
    // Later reads then go straight to seek and read. windows points at a destroyed object after
    // this line, but fetch is already held apart from it.
    if (windows->NoWindows()) source_.emplace<SeekReadSource>();
  }
  if (fetch == Fetch::Here) return;
  // Only NotHere goes on to the seek and read; any other result ends the run here.
  if (fetch != Fetch::NotHere) Fail(platform::kDiskReadError, "reading " + place());
  // The last argument is what must exist past the bytes copied: a 300-byte record read into 256
  // bytes still needs 44 more in the file.
  const SeekReadSource::Outcome read =
      SeekReadSource::Read(reader_, handle_, position, buffer, count, needed - count);
  switch (read.step) {
    case SeekReadSource::Step::Done:
      return;
    case SeekReadSource::Step::SeekFailed:
      Fail(read.error, "seeking to " + place());
    case SeekReadSource::Step::ReadFailed:
      Fail(read.error, "reading " + place());
    case SeekReadSource::Step::Short:
      Fail(platform::kDiskReadError, "reading " + place());
  }
}

// Called only once CheckPending has found pending_ bound. faulted_ stays as it is, because the
// failure is the listing's and not this file's.
void DataFile::StopForPendingError() const {
  platform::StopWithHostFailure(pending_->PendingFailure(), "writing the listing");
}

void DataFile::StopUnmapped(std::int32_t n, const MappedSource::Located& found) const {
  if (found.fetch == Fetch::NoSize) StopWithRuntimeError(found.error, "reading " + name_);
  StopCut(n);
}

void DataFile::FindEnd(MappedSource& mapped) const {
  if (const int err = mapped.FindEnd(); err != 0) StopWithRuntimeError(err, "reading " + name_);
}

bool DataFile::StillFullLength() {
  auto* mapped = std::get_if<MappedSource>(&source_);
  if (mapped == nullptr) return true;
  FindEnd(*mapped);
  return !mapped->Shrunk();
}

void DataFile::CheckStillWhole() {
  auto* mapped = std::get_if<MappedSource>(&source_);
  if (mapped == nullptr) return;
  FindEnd(*mapped);
  if (!mapped->Cut()) return;
  const std::uint64_t first = header_.firstRecordOffset;
  const std::uint64_t length = header_.recordLength;
  // Guards the division below against zero and the subtraction against wrapping round; no record
  // can be named here, so the file is.
  if (length == 0 || mapped->Size() < first)
    StopWithRuntimeError(platform::kDiskReadError, "reading " + name_);
  // With records from 512, 256 bytes each, and 1500 bytes left, 988 / 256 gives 3 whole records,
  // so record 4 is reported.
  const std::uint64_t whole = (mapped->Size() - first) / length;
  StopCut(static_cast<std::int32_t>(std::min<std::uint64_t>(whole + 1, 0x7FFFFFFF)));
}

void DataFile::StopCut(std::int32_t n) const {
  Fail(platform::kDiskReadError, "reading record " + std::to_string(n) + " of " + name_);
}

void DataFile::ReadDataFileHeader() {
  std::uint8_t raw[kHeaderSize];
  Copy(kHeaderOffset, raw, kHeaderSize, kHeaderSize, true, true,
       [&] { return "the header of " + name_; });
  header_ = DataFileHeader::From(raw);
}

void DataFile::ReadRootBlock(RootBlock& root) {
  Copy(kRootBlockOffset, root.raw.data(), kRootBlockSize, kRootBlockSize, true, true,
       [&] { return "the root block of " + name_; });
}

void DataFile::ReadRecordSlowly(std::int32_t n, std::uint8_t* buffer, std::size_t bufferSize) {
  const std::uint32_t length = header_.recordLength;
  // A length of 0 keeps nothing: the whole buffer is cleared and both mapping and windows are
  // passed over.
  const std::size_t kept = std::min<std::size_t>(length, bufferSize);
  // No field may show bytes of an earlier record or of another file.
  std::memset(buffer + kept, 0, bufferSize - kept);
  // A record longer than the buffer keeps its head, but must still lie
  // wholly within the file.
  Copy(RecordPosition(n), buffer, kept, length, length > 0,
       length > 0 && length <= WindowedSource::kWindowedLimit, [&] {
         return length == 0 ? std::string() : "record " + std::to_string(n) + " of " + name_;
       });
}

void DataFile::Close() {
  if (handle_ == platform::kNoFile) return;
  // The source goes before the handle it reads through. A FileRecord whose view points into it
  // must not be used after this.
  source_.emplace<SeekReadSource>();
  int err = reader_.Close(handle_);
  // Cleared before Fail leaves the function, so that the destructor does not close the handle
  // again.
  handle_ = platform::kNoFile;
  if (err != 0) Fail(err, "closing " + name_);
}

void DataFile::Fail(int number, const std::string& place) const {
  faulted_ = true;
  StopWithRuntimeError(number, place);
}

void DataFile::RequireRecordsHold(std::size_t end, std::string_view what) const {
  if (header_.recordLength >= end) return;
  StopDamaged("its records are " + std::to_string(header_.recordLength) +
              (header_.recordLength == 1 ? " byte" : " bytes") + " long, too short for " +
              std::string(what) + " (" + std::to_string(end) + " bytes)");
}

void DataFile::StopDamaged(const std::string& fault) const {
  faulted_ = true;
  std::string line = name_ + " is damaged: " + fault + ".";
  // On the console it is one of this host's lines; in the listing it is
  // the listing's last line.
  if (damageReport_ == StopKind::ConsoleMessage) line = settings::kHostPrefix + line;
  throw RunStop{damageReport_, 1, line};
}

}  // namespace vortel::searchlight
