// One open Searchlight data file: its header, its root block and its records
// by number. Every failure stops the run: an I/O error with the run-time
// error report, a damaged tree with a one-line message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "platform/host.h"
#include "platform/pending_error.h"
#include "searchlight/records.h"
#include "support/run_stop.h"

namespace vortel::searchlight {

class DataFile {
 public:
  // pending, when bound (the listing), is asked before every transfer: a
  // write error left pending there is reported first, and no more reads are
  // made.
  // Damage to FILEDIR.SL2 is told on the console; damage to a file catalogue,
  // once the listing exists, in the listing.
  DataFile(platform::FileSystem& files, const platform::PendingErrorSource* pending,
           StopKind damageReport)
      : files_(files), pending_(pending), damageReport_(damageReport) {}
  ~DataFile();
  DataFile(const DataFile&) = delete;
  DataFile& operator=(const DataFile&) = delete;

  // Returns 0 or the DOS error of the open.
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
    if (length == bufferSize && length > 0 && length <= kWindowedLimit && positionalRead_) {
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
  // The same for a file record, which is pointed at where the read window
  // holds it whole rather than copied.
  void ReadRecord(std::int32_t n, FileRecord& record) {
    if (header_.recordLength == kFileRecordSize && positionalRead_) {
      const std::uint64_t position = RecordPosition(n);
      if (run_.Holds(position, kFileRecordSize)) {
        CheckPending();
        const std::uint8_t* bytes = run_.bytes.get() + (position - run_.start);
        record.view = bytes;
        // Most walks go on to the next record: its bytes are fetched while
        // this one is listed.
        if (run_.Holds(position + 2 * kFileRecordSize, kFileRecordSize)) {
          for (std::size_t line = 0; line < kFileRecordSize; line += 64) {
            __builtin_prefetch(bytes + kFileRecordSize + line);
          }
        }
        return;
      }
    }
    record.view = nullptr;
    ReadRecordSlowly(n, record.raw.data(), record.raw.size());
  }
  // Record n's links for a walk on its way down, which reads the record
  // again after its left subtree: true when the record was read too (as by
  // ReadRecord). On a run backwards through the file, where every record is
  // met twice, only the links of the records before it are taken from the
  // file, and false says that record is not in the buffer.
  bool ReadRecordLinks(std::int32_t n, FileRecord& record, TreeLinks& links) {
    // Only a record the run window does not hold, met on a run backwards.
    if (header_.recordLength == kFileRecordSize && positionalRead_ && gather_ &&
        (links_.count > 0 || run_.backwards) &&
        !run_.Holds(RecordPosition(n), kFileRecordSize)) {
      if (links_.Holds(n) || GatherLinksBefore(n)) {
        CheckPending();
        const std::uint8_t* at =
            links_.bytes.get() + static_cast<std::size_t>(n - links_.first) * kLinksSize;
        links = {bytes::I32(at), bytes::I32(at + 4)};
        return false;
      }
    }
    ReadRecord(n, record);
    links = {record.leftRecord(), record.rightRecord()};
    return true;
  }
  // Checked close.
  void Close();

  const DataFileHeader& header() const { return header_; }

  // A walk calls this once per distinct record it reaches; it stops the run
  // with fault when the walk has reached more records than the file can hold.
  void CountReachedRecord(std::uint64_t& reached, const char* fault) {
    ++reached;
    if (capacityKnown_ && reached <= capacity_) return;
    CheckReachedRecords(reached, fault);
  }
  [[noreturn]] void StopDamaged(const std::string& fault) const;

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
  static constexpr std::size_t kPageSize = 4096;
  static constexpr std::size_t kRunSize = 256 * 1024;
  static constexpr std::size_t kWindowedLimit = 16 * 1024;  // longer ones are read directly
  static constexpr std::size_t kJumpSize = kWindowedLimit + 2 * kPageSize;

  void CheckPending() const {
    if (pending_ != nullptr && pending_->PendingError() != 0) StopForPendingError();
  }
  [[noreturn]] void StopForPendingError() const;
  std::uint32_t RecordPosition(std::int32_t n) const {
    return header_.firstRecordOffset + (static_cast<std::uint32_t>(n) - 1u) * header_.recordLength;
  }
  void ReadRecordSlowly(std::int32_t n, std::uint8_t* buffer, std::size_t bufferSize);
  // When record n, which the run window does not hold, is not in the jump
  // window either and continues a run backwards, takes the
  // links of the records up to it from the host; false when it does not or
  // the host could not (the record is then read whole).
  bool GatherLinksBefore(std::int32_t n);
  void CheckReachedRecords(std::uint64_t reached, const char* fault);
  void Transfer(std::uint32_t position, std::uint8_t* buffer, std::size_t count,
                const std::string& place);
  // Copies count bytes at position into buffer through the windows, when the
  // host can read at a position; false when it cannot (nothing is read).
  // The bytes must lie within the file as it is when they are not held.
  template <class Place>
  bool WindowedCopy(std::uint32_t position, std::uint8_t* buffer, std::size_t count,
                    std::size_t needed, Place&& place);
  void ForgetWindows();
  std::uint64_t RecordCapacity();

  platform::FileSystem& files_;
  const platform::PendingErrorSource* pending_;
  StopKind damageReport_;
  platform::FileHandle handle_ = platform::kNoFile;
  std::string name_;
  DataFileHeader header_;
  std::uint64_t capacity_ = 0;
  bool capacityKnown_ = false;
  bool positionalRead_ = true;  // until the host says it has none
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
