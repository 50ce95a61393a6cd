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
#include <vector>

#include "platform/host.h"
#include "platform/mapped_gather.h"
#include "platform/pending_error.h"
#include "platform/prefetch.h"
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
    if (length == bufferSize && length > 0 && length <= kWindowedLimit && positionalRead_ &&
        view_.bytes == nullptr) {
      const std::uint64_t position = RecordPosition(n);
      if (run_.Holds(position, length)) {
        CheckPending();
        const std::uint8_t* from = run_.bytes.get() + (position - run_.start);
        if (length == kFileRecordSize) {
          std::memcpy(buffer, from, kFileRecordSize);
        } else {
          std::memcpy(buffer, from, length);
        }
        return;
      }
    }
    ReadRecordSlowly(n, buffer, bufferSize);
  }
  // The same for a file record, which is pointed at where the mapping or
  // the read window holds it whole rather than copied.
  void ReadRecord(std::int32_t n, FileRecord& record) {
    if (header_.recordLength == kFileRecordSize) {
      const std::uint64_t position = RecordPosition(n);
      if (const std::uint8_t* at = Mapped(n, position, kFileRecordSize)) {
        record.view = at;
        // Most walks go on to the next record; one that goes forwards through
        // the file asks for the records far enough ahead that they have come
        // when it gets there (the pages ahead were touched with this one's).
        // A walk down a tree laid out backwards goes towards the start of
        // the file: the records before this one are asked for then.
        const std::uint64_t ahead = (forward_ ? kRecordsAhead : 1) * kFileRecordSize;
        const bool backwards = forward_ && position < lastPosition_;
        lastPosition_ = position;
        if (backwards) {
          if (position >= ahead) platform::PrefetchRecord(at - ahead, kFileRecordSize);
        } else if (position + ahead + kFileRecordSize <= view_.size) {
          platform::PrefetchRecord(at + ahead, kFileRecordSize);
        }
        return;
      }
      if (positionalRead_ && run_.Holds(position, kFileRecordSize)) {
        CheckPending();
        const std::uint8_t* bytes = run_.bytes.get() + (position - run_.start);
        record.view = bytes;
        if (run_.Holds(position + 2 * kFileRecordSize, kFileRecordSize)) {
          platform::PrefetchRecord(bytes + kFileRecordSize, kFileRecordSize);
        }
        return;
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
    // Only a record the run window does not hold, met on a run backwards.
    if (header_.recordLength == kFileRecordSize && view_.bytes == nullptr && positionalRead_ &&
        gather_ && (links_.count > 0 || run_.backwards) &&
        !run_.Holds(RecordPosition(n), kFileRecordSize)) {
      if (links_.Holds(n) || GatherLinksBefore(n)) {
        CheckPending();
        const std::uint8_t* at =
            links_.bytes.get() + static_cast<std::size_t>(n - links_.first) * kLinksSize;
        links = {bytes::I32(at), bytes::I32(at + 4)};
        return LinksRead::LinksOnly;
      }
    }
    ReadRecord(n, record);
    links = {record.leftRecord(), record.rightRecord()};
    return LinksRead::WithRecord;
  }
  // How the walk that follows goes through the file, for the host's
  // read-ahead.
  void Expect(platform::CatalogueViews::Access access) {
    forward_ = access == platform::CatalogueViews::Access::Forward;
    if (view_.bytes != nullptr) views_.AdviseData(handle_, access);
  }
  // The records' links to the next record by date, record 1 first, taken in
  // one pass through a mapped file: a walk down a date chain that jumps about
  // the file then fetches the records ahead of it. Empty when the file is
  // not mapped, holds more records than kMostDateLinks or than the memory
  // at hand, or the pass failed;
  // they are only a guide, and the walk reads every record as it comes.
  std::vector<std::int32_t> DateLinks();
  // Asks for the bytes of record n (a record of the file's length) to be
  // fetched, where they lie mapped. Forced inline: a call whose body only
  // prefetches has no effect the compiler must keep, and GCC drops it
  // (bench/prefetch_kept.sh checks the walks still hold the instruction).
  [[gnu::always_inline]] void Prefetch(std::int32_t n) const {
    if (view_.bytes == nullptr || n <= 0) return;
    const std::uint64_t position = RecordPosition(n);
    if (position + header_.recordLength > view_.size) return;
    platform::PrefetchRecord(view_.bytes + position,
                             std::min<std::size_t>(header_.recordLength, kFileRecordSize));
    // The read checks the page after the record too (TouchAround).
    const std::uint64_t after =
        (position + header_.recordLength - 1) / pageSize_ * pageSize_ + pageSize_;
    if (after < view_.size) platform::PrefetchRecord(view_.bytes + after, 1);
  }
  // The file's records where its mapping holds them, for walks on other
  // threads; none when the file is not mapped or its records are not file
  // records.
  std::optional<MappedRecords> MappedFileRecords() const {
    if (view_.bytes == nullptr || header_.recordLength != kFileRecordSize) return std::nullopt;
    return MappedRecords(view_.bytes, view_.size, header_.firstRecordOffset);
  }
  // Whether the mapping was found cut short since the file was opened: a
  // page of it gone, or the file shorter than it was.
  bool MappingCut() const { return shrunk_ || platform::MappingCuts() != cutsSeen_; }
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
  // Bytes of the file as one positional read found them. Reading record by
  // record costs a system call or two per record; a window serves many.
  struct Window {
    std::uint64_t start = 0;
    std::size_t length = 0;  // bytes held; fewer than read for at the end of the file
    std::size_t capacity = 0;
    bool backwards = false;  // read for a walk towards the start of the file
    std::unique_ptr<std::uint8_t[]> bytes;
    bool Holds(std::uint64_t position, std::size_t count) const {
      return position >= start && position + count <= start + length;
    }
  };
  // Run windows follow a walk that goes forwards or backwards through the
  // file; the jump window takes a lone record far from either, so a walk
  // down a tree does not throw away the run it will come back to.
  // Reads are of whole blocks; the mapping's pages are the host's.
  static constexpr std::size_t kBlockSize = 4096;
  static constexpr std::size_t kRunSize = std::size_t{256} * 1024;
  static constexpr std::size_t kWindowedLimit =
      std::size_t{16} * 1024;  // longer ones are read directly
  static constexpr std::size_t kJumpSize = kWindowedLimit + 2 * kBlockSize;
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
  // In 64 bits: a record past the end of the file is past it, never a
  // record nearer the start.
  std::uint64_t RecordPosition(std::int32_t n) const {
    return std::uint64_t{header_.firstRecordOffset} +
           (static_cast<std::uint64_t>(static_cast<std::uint32_t>(n)) - 1u) * header_.recordLength;
  }
  // Where count bytes at position (those of record n) lie in the mapping,
  // checked to be still there; null when the file is not mapped or the
  // bytes lie past what was mapped, for the read to find them or fail.
  const std::uint8_t* Mapped(std::int32_t n, std::uint64_t position, std::size_t count) {
    if (view_.bytes == nullptr || position > view_.size || count > view_.size - position) {
      return nullptr;
    }
    CheckPending();
    const std::uint8_t* at = view_.bytes + position;
    if (platform::MappingCuts() != cutsSeen_) StopCut(n);
    const std::uint64_t firstPage = position / pageSize_;
    const std::uint64_t lastPage = (position + count - 1) / pageSize_;
    if (firstPage < touchedFirst_ || lastPage > touchedLast_)
      TouchAround(n, position, firstPage, lastPage);
    return at;
  }
  // Checks that the pages of record n are still there; a walk by name
  // first reads a byte of each of the pages ahead of it, in the direction
  // it goes, at once, so that their first reads overlap.
  void TouchAround(std::int32_t n, std::uint64_t position, std::uint64_t firstPage,
                   std::uint64_t lastPage);
  [[noreturn]] void StopCut(std::int32_t n) const;
  // The file's size now, once a page of the mapping was found gone: records
  // past it are read no more through the mapping, so the first the walk
  // comes to ends it with error 100.
  void FindEnd();
  void ReadRecordSlowly(std::int32_t n, std::uint8_t* buffer, std::size_t bufferSize);
  // When record n, which the run window does not hold, is not in the jump
  // window either and continues a run backwards, takes the
  // links of the records up to it from the host; false when it does not or
  // the host could not (the record is then read whole).
  bool GatherLinksBefore(std::int32_t n);
  void Transfer(std::uint64_t position, std::uint8_t* buffer, std::size_t count,
                const std::string& place);
  // Copies count bytes at position into buffer through the windows, when the
  // host can read at a position; false when it cannot (nothing is read).
  // The bytes must lie within the file as it is when they are not held.
  template <class Place>
  bool WindowedCopy(std::uint64_t position, std::uint8_t* buffer, std::size_t count,
                    std::size_t needed, Place&& place);
  void ForgetWindows();
  // Copies count bytes at position from the mapping; false when they are
  // not mapped.
  template <class Place>
  bool MappedCopy(std::uint64_t position, std::uint8_t* buffer, std::size_t count,
                  std::size_t needed, Place&& place);

  platform::CatalogueReader& reader_;
  platform::CatalogueViews& views_;
  const platform::PendingErrorSource* pending_;
  StopKind damageReport_;
  mutable bool faulted_ = false;
  platform::FileHandle handle_ = platform::kNoFile;
  std::string name_;
  DataFileHeader header_;
  platform::CatalogueViews::DataView view_;
  const std::uint64_t pageSize_ = platform::PageSize();
  std::uint32_t cutsSeen_ = 0;
  bool shrunk_ = false;  // the file found shorter than its mapping
  // The pages of the record last checked to be still there, and the pages
  // read ahead of a walk.
  std::uint64_t touchedFirst_ = 1;
  std::uint64_t touchedLast_ = 0;
  std::uint64_t aheadFirst_ = 1;
  std::uint64_t aheadLast_ = 0;
  bool forward_ = false;
  std::uint64_t lastPosition_ = 0;  // of the record last pointed at in the mapping
  static constexpr std::uint64_t kPagesAhead = 16;
  static constexpr std::uint64_t kRecordsAhead = 64;  // 16 KiB, within the pages touched ahead
  bool positionalRead_ = true;                        // until the host says it has none
  Window run_;
  Window jump_;
  // Links of the records first .. first + count - 1, kLinksSize bytes each.
  struct LinksWindow {
    std::int32_t first = 0;
    std::int32_t count = 0;
    std::unique_ptr<std::uint8_t[]> bytes;
    bool Holds(std::int32_t n) const { return n >= first && n - first < count; }
  };
  // A backward run starts with a few records' links and takes more as it
  // goes on, so a walk that only seems to run backwards gathers little.
  static constexpr std::int32_t kFirstLinksBatch = 32;
  static constexpr std::int32_t kLinksBatch = 1024;
  LinksWindow links_;
  bool gather_ = true;  // until the host says it has none
};

}  // namespace vortel::searchlight
