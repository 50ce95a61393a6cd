// One open Searchlight data file: its header, its root block and its records
// by number. Every failure stops the run: an I/O error with the run-time
// error report, a damaged tree with a one-line message.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/host.h"
#include "platform/pending_error.h"
#include "platform/prefetch.h"
#include "searchlight/record_sources.h"
#include "searchlight/records.h"
#include "searchlight/subtree_walk.h"
#include "support/run_stop.h"

namespace vortel::searchlight {

// What a read of a record's links left in the record's buffer.
enum class LinksRead {
  WithRecord,  // the whole record, as ReadRecord reads it
  LinksOnly,   // only its links: the record is read when the walk comes back to it
};

class DataFile {
 public:
  // pending, when bound (the listing), is asked before every transfer: a
  // write error left pending there is reported first, and no more reads are
  // made.
  // Damage to FILEDIR.SL2 is told on the console; damage to a file catalogue,
  // once the listing exists, in the listing.
  // reader opens and reads the file; views are the faster ways to its
  // bytes, where the host has them.
  DataFile(platform::CatalogueReader& reader, platform::CatalogueViews& views,
           const platform::PendingErrorSource* pending, StopKind damageReport)
      : reader_(reader), views_(views), pending_(pending), damageReport_(damageReport) {}
  ~DataFile();
  DataFile(const DataFile&) = delete;
  DataFile& operator=(const DataFile&) = delete;

  // Returns 0 or the DOS error of the open; stops the run when the file is
  // the listing's target.
  int Open(const std::string& name);
  bool IsOpen() const { return handle_ != platform::kNoFile; }
  const std::string& name() const { return name_; }

  void ReadDataFileHeader();
  void ReadRootBlock(RootBlock& root);
  // Reads record n into buffer. The whole record must lie within the file;
  // a record longer than the buffer keeps its first bufferSize bytes, and
  // the buffer past a shorter record is cleared.
  void ReadRecord(std::int32_t n, std::uint8_t* buffer, std::size_t bufferSize) {
    // A record that fills the buffer and is held already: the common case,
    // made without a call.
    const std::uint32_t length = header_.recordLength;
    if (length == bufferSize && length > 0 && length <= WindowedSource::kWindowedLimit) {
      if (const auto* windowed = std::get_if<WindowedSource>(&source_)) {
        if (const std::uint8_t* from = windowed->Held(RecordPosition(n), length)) {
          CheckPending();
          if (length == kFileRecordSize) {
            std::memcpy(buffer, from, kFileRecordSize);
          } else {
            std::memcpy(buffer, from, length);
          }
          return;
        }
      }
    }
    ReadRecordSlowly(n, buffer, bufferSize);
  }
  // The same for a file record, which is pointed at where the mapping or
  // the read window holds it whole rather than copied.
  void ReadRecord(std::int32_t n, FileRecord& record) {
    if (header_.recordLength == kFileRecordSize) {
      const std::uint64_t position = RecordPosition(n);
      if (auto* mapped = std::get_if<MappedSource>(&source_)) {
        CheckPending();
        const MappedSource::Located found = mapped->Locate(position, kFileRecordSize);
        if (found.fetch == Fetch::Here) {
          record.view = found.at;
          mapped->PrefetchAfter(found.at, position);
          return;
        }
        if (found.fetch != Fetch::NotHere) StopUnmapped(n, found);
      } else if (const auto* windowed = std::get_if<WindowedSource>(&source_)) {
        if (const std::uint8_t* bytes = windowed->Held(position, kFileRecordSize)) {
          CheckPending();
          record.view = bytes;
          if (windowed->Held(position + 2 * kFileRecordSize, kFileRecordSize) != nullptr) {
            platform::PrefetchRecord(bytes + kFileRecordSize, kFileRecordSize);
          }
          return;
        }
      }
    }
    record.view = nullptr;
    ReadRecordSlowly(n, record.raw.data(), record.raw.size());
  }
  // Record n's links for a walk on its way down, which reads the record
  // again after its left subtree; the record itself too (WithRecord), as
  // by ReadRecord. On a run backwards through the file, where every record
  // is met twice, only the links of the records before it are taken from
  // the file (LinksOnly).
  LinksRead ReadRecordLinks(std::int32_t n, FileRecord& record, TreeLinks& links) {
    if (header_.recordLength == kFileRecordSize) {
      if (auto* windowed = std::get_if<WindowedSource>(&source_)) {
        if (const std::optional<TreeLinks> gathered = windowed->LinksBefore(n)) {
          CheckPending();
          links = *gathered;
          return LinksRead::LinksOnly;
        }
      }
    }
    ReadRecord(n, record);
    links = {record.leftRecord(), record.rightRecord()};
    return LinksRead::WithRecord;
  }
  // How the walk that follows goes through the file, for the host's
  // read-ahead.
  void Expect(platform::CatalogueViews::Access access) {
    if (auto* mapped = std::get_if<MappedSource>(&source_)) mapped->Expect(access);
  }
  // The records' links to the next record by date, record 1 first, taken in
  // one pass through a mapped file: a walk down a date chain that jumps about
  // the file then fetches the records ahead of it. Empty when the file is
  // not mapped, holds more records than kMostDateLinks or than the memory
  // at hand, or the pass failed;
  // they are only a guide, and the walk reads every record as it comes.
  // With helpers, that many threads beside this one share the pass.
  std::vector<std::int32_t> DateLinks(unsigned helpers = 0) {
    auto* mapped = std::get_if<MappedSource>(&source_);
    return mapped == nullptr ? std::vector<std::int32_t>()
                             : mapped->DateLinks(kMostDateLinks, helpers);
  }
  // Asks for the bytes of record n (a record of the file's length) to be
  // fetched, where they lie mapped. Forced inline, as PrefetchRecord is.
  [[gnu::always_inline]] void Prefetch(std::int32_t n) const {
    if (const auto* mapped = std::get_if<MappedSource>(&source_)) mapped->Prefetch(n);
  }
  // The file's records where its mapping holds them, for walks on other
  // threads; none when the file is not mapped or its records are not file
  // records.
  std::optional<MappedRecords> MappedFileRecords() const {
    const auto* mapped = std::get_if<MappedSource>(&source_);
    return mapped == nullptr ? std::nullopt : mapped->FileRecords();
  }
  // Whether the mapping was found cut short since the file was opened: a
  // page of it gone, or the file shorter than it was.
  bool MappingCut() const {
    const auto* mapped = std::get_if<MappedSource>(&source_);
    return mapped != nullptr && mapped->Cut();
  }
  // Whether the mapped file is still as long as its mapping (its size asked
  // now), for reads that did not check the page after them; a failure to
  // ask stops the run.
  bool StillFullLength();
  // After a walk, before its totals: stops the run with error 100 when the
  // mapped file was cut short while it was read, since a record read from
  // the page that now holds its end may hold zeros for the bytes that went.
  // The report names the first record that no longer lies within the file.
  void CheckStillWhole();
  // Checked close.
  void Close();

  const DataFileHeader& header() const { return header_; }

  [[noreturn]] void StopDamaged(const std::string& fault) const;
  // Stops the run as damaged when the header's records are too short to
  // hold the first end bytes, which a walk needs (its links, what) to go
  // on: such a walk would read every link as 0 and list a part of the file
  // as if it were all.
  void RequireRecordsHold(std::size_t end, std::string_view what) const;
  // Whether the last stop was this file's own: it could not be read, or is
  // damaged (not a write error met on the way).
  bool Faulted() const { return faulted_; }

 private:
  // The most records whose date links are taken ahead: 1 GiB of them, for
  // a catalogue of 64 GiB and more. Only memory bounds it; past it (or when
  // the memory cannot be had) the walk by date goes as one, unguided, and
  // lists the same.
  static constexpr std::uint64_t kMostDateLinks = std::uint64_t{256} << 20;

  void CheckPending() const {
    if (pending_ != nullptr && pending_->PendingError() != 0) StopForPendingError();
  }
  [[noreturn]] void StopForPendingError() const;
  [[noreturn]] void Fail(int number, const std::string& place) const;
  std::uint64_t RecordPosition(std::int32_t n) const {
    return searchlight::RecordPosition(header_, n);
  }
  // Stops the run for what the mapping found instead of record n's bytes.
  [[noreturn]] void StopUnmapped(std::int32_t n, const MappedSource::Located& found) const;
  [[noreturn]] void StopCut(std::int32_t n) const;
  // The mapped file's size asked again: a failure to ask stops the run.
  void FindEnd(MappedSource& mapped) const;
  void ReadRecordSlowly(std::int32_t n, std::uint8_t* buffer, std::size_t bufferSize);
  // Copies count bytes at position into buffer (needed of them must lie
  // within the file) through the mapping or the windows where they may
  // serve, or else one seek and one read; place() names them in a failure.
  template <class Place>
  void Copy(std::uint64_t position, std::uint8_t* buffer, std::size_t count, std::size_t needed,
            bool mappable, bool windowable, Place&& place);

  platform::CatalogueReader& reader_;
  platform::CatalogueViews& views_;
  const platform::PendingErrorSource* pending_;
  StopKind damageReport_;
  mutable bool faulted_ = false;
  platform::FileHandle handle_ = platform::kNoFile;
  std::string name_;
  DataFileHeader header_;
  // Chosen at the open: the mapping where the host gives one, else windows
  // until the host says it cannot read at a position.
  std::variant<SeekReadSource, WindowedSource, MappedSource> source_;
};

}  // namespace vortel::searchlight
