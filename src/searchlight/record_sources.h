// The three ways a data file's bytes are had, one chosen when the file is
// opened: through a mapping of the whole file, through windows of many
// records read at a position, or one seek and one read at a time. None of
// them tells the user anything: each answers what it found, and DataFile
// checks the bounds and words the failures.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/bus_guard.h"
#include "platform/host.h"
#include "platform/prefetch.h"
#include "searchlight/records.h"
#include "searchlight/subtree_walk.h"

namespace vortel::searchlight {

// In 64 bits: a record past the end of the file is past it, never a record
// nearer the start.
inline std::uint64_t RecordPosition(const DataFileHeader& header, std::int32_t n) {
  return std::uint64_t{header.firstRecordOffset} +
         (static_cast<std::uint64_t>(static_cast<std::uint32_t>(n)) - 1u) * header.recordLength;
}

// What a source made of a request for bytes.
enum class Fetch : std::uint8_t {
  Here,     // the bytes were had
  NotHere,  // this source does not hold them: read them one seek and one read at a time
  Short,    // the file ends before them
  Cut,      // the mapped file was cut short under them
  NoSize,   // the file's size, asked after a page of its mapping went, could not be had
};

// One seek and one read for each request: the way every host has.
class SeekReadSource {
 public:
  // What a read found; error is the host's DOS error for SeekFailed and
  // ReadFailed.
  enum class Step : std::uint8_t { Done, SeekFailed, ReadFailed, Short };
  struct Outcome {
    Step step = Step::Done;
    int error = 0;
  };
  // count bytes at position into buffer, then skip more bytes after them,
  // which must lie within the file too.
  static Outcome Read(platform::CatalogueReader& reader, platform::FileHandle handle,
                      std::uint64_t position, std::uint8_t* buffer, std::size_t count,
                      std::size_t skip = 0);
};

// Windows of the file read at a position: reading record by record costs a
// system call or two per record; a window serves many. On a run backwards
// through the file, where every record is met twice, the links of the
// records before are gathered from the host instead of read whole.
class WindowedSource {
 public:
  static constexpr std::size_t kWindowedLimit =
      std::size_t{16} * 1024;  // longer records are read one seek and one read at a time

  WindowedSource(platform::CatalogueViews& views, platform::FileHandle handle,
                 const DataFileHeader& header)
      : views_(views), handle_(handle), header_(header) {}

  // Where the run window holds count bytes at position; null when it does
  // not.
  const std::uint8_t* Held(std::uint64_t position, std::size_t count) const {
    return run_.Holds(position, count) ? run_.bytes.get() + (position - run_.start) : nullptr;
  }
  // Copies count of the needed bytes at position into buffer, reading a
  // window when none holds them. NotHere when the host cannot read at a
  // position (then NoWindows() says so) or a block failed where the bytes
  // alone may not.
  Fetch Copy(std::uint64_t position, std::uint8_t* buffer, std::size_t count, std::size_t needed);
  // Whether the host said it has no read at a position.
  bool NoWindows() const { return noWindows_; }
  // The links of file record n, on a run backwards through the file, where
  // the windows do not hold the record; none when it is not on such a run or
  // the host could not gather them.
  std::optional<TreeLinks> LinksBefore(std::int32_t n) {
    if (!gather_ || (links_.count == 0 && !run_.backwards) ||
        Held(RecordPosition(header_, n), kFileRecordSize) != nullptr)
      return std::nullopt;
    if (!links_.Holds(n) && !GatherLinksBefore(n)) return std::nullopt;
    const std::uint8_t* at =
        links_.bytes.get() + static_cast<std::size_t>(n - links_.first) * kLinksSize;
    return TreeLinks{bytes::I32(at), bytes::I32(at + 4)};
  }

 private:
  // Bytes of the file as one positional read found them.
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
  // Links of the records first .. first + count - 1, kLinksSize bytes each.
  struct LinksWindow {
    std::int32_t first = 0;
    std::int32_t count = 0;
    std::unique_ptr<std::uint8_t[]> bytes;
    bool Holds(std::int32_t n) const { return n >= first && n - first < count; }
  };
  // Run windows follow a walk that goes forwards or backwards through the
  // file; the jump window takes a lone record far from either, so a walk
  // down a tree does not throw away the run it will come back to.
  static constexpr std::size_t kBlockSize = 4096;
  static constexpr std::size_t kRunSize = std::size_t{256} * 1024;
  static constexpr std::size_t kJumpSize = kWindowedLimit + 2 * kBlockSize;
  // A backward run starts with a few records' links and takes more as it
  // goes on, so a walk that only seems to run backwards gathers little.
  static constexpr std::int32_t kFirstLinksBatch = 32;
  static constexpr std::int32_t kLinksBatch = 1024;

  // When record n is not in the jump window either and continues a run
  // backwards, takes the links of the records up to it from the host;
  // false when it does not or the host could not.
  bool GatherLinksBefore(std::int32_t n);

  platform::CatalogueViews& views_;
  platform::FileHandle handle_;
  const DataFileHeader& header_;
  Window run_;
  Window jump_;
  LinksWindow links_;
  bool gather_ = true;  // until the host says it has none
  bool noWindows_ = false;
};

// The whole file mapped: records are used where they lie. Every page of a
// record is checked to be still there before the record is used, since the
// board may cut the file short under the mapping.
class MappedSource {
 public:
  MappedSource(platform::CatalogueReader& reader, platform::CatalogueViews& views,
               platform::FileHandle handle, const DataFileHeader& header,
               platform::CatalogueViews::DataView view)
      : reader_(reader),
        views_(views),
        handle_(handle),
        header_(header),
        view_(view),
        cutsSeen_(platform::MappingCuts()) {}

  // Where count bytes at position lie in the mapping, checked to be still
  // there (Here); NotHere when they lie past what was mapped.
  struct Located {
    const std::uint8_t* at = nullptr;
    Fetch fetch = Fetch::NotHere;
    int error = 0;  // with NoSize
  };
  Located Locate(std::uint64_t position, std::size_t count) {
    if (position > view_.size || count > view_.size - position) return {};
    if (platform::MappingCuts() != cutsSeen_) return {nullptr, Fetch::Cut};
    const std::uint64_t firstPage = position / pageSize_;
    const std::uint64_t lastPage = (position + count - 1) / pageSize_;
    if (firstPage < touchedFirst_ || lastPage > touchedLast_) {
      const Located checked = TouchAround(position, firstPage, lastPage);
      if (checked.fetch != Fetch::Here) return checked;
    }
    return {view_.bytes + position, Fetch::Here};
  }
  // Most walks go on to the next record; one that goes forwards through
  // the file asks for the records far enough ahead that they have come
  // when it gets there (the pages ahead were touched with this one's).
  // A walk down a tree laid out backwards goes towards the start of the
  // file: the records before this one are asked for then.
  void PrefetchAfter(const std::uint8_t* at, std::uint64_t position) {
    const std::uint64_t ahead = (forward_ ? kRecordsAhead : 1) * kFileRecordSize;
    const bool backwards = forward_ && position < lastPosition_;
    lastPosition_ = position;
    if (backwards) {
      if (position >= ahead) platform::PrefetchRecord(at - ahead, kFileRecordSize);
    } else if (position + ahead + kFileRecordSize <= view_.size) {
      platform::PrefetchRecord(at + ahead, kFileRecordSize);
    }
  }
  // Copies count bytes at position (needed of them must be mapped); Short
  // when they could not be copied whole.
  Fetch Copy(std::uint64_t position, std::uint8_t* buffer, std::size_t count,
             std::size_t needed) const {
    if (position > view_.size || needed > view_.size - position) return Fetch::NotHere;
    if (platform::MappingCuts() != cutsSeen_ ||
        !platform::CopyFromMapping(view_.bytes + position, count, buffer))
      return Fetch::Short;
    return Fetch::Here;
  }
  // Asks for the bytes of record n to be fetched. Forced inline: a call
  // whose body only prefetches has no effect the compiler must keep, and
  // GCC drops it (bench/prefetch_kept.sh checks the walks still hold the
  // instruction).
  [[gnu::always_inline]] void Prefetch(std::int32_t n) const {
    if (n <= 0) return;
    const std::uint64_t position = RecordPosition(header_, n);
    if (position + header_.recordLength > view_.size) return;
    platform::PrefetchRecord(view_.bytes + position,
                             std::min<std::size_t>(header_.recordLength, kFileRecordSize));
    // The read checks the page after the record too (TouchAround).
    const std::uint64_t after =
        (position + header_.recordLength - 1) / pageSize_ * pageSize_ + pageSize_;
    if (after < view_.size) platform::PrefetchRecord(view_.bytes + after, 1);
  }
  // How the walk that follows goes through the file.
  void Expect(platform::CatalogueViews::Access access) {
    forward_ = access == platform::CatalogueViews::Access::Forward;
    views_.AdviseData(handle_, access);
  }
  std::optional<MappedRecords> FileRecords() const {
    if (header_.recordLength != kFileRecordSize) return std::nullopt;
    return MappedRecords(view_.bytes, view_.size, header_.firstRecordOffset);
  }
  // As DataFile::DateLinks, for most records at most.
  std::vector<std::int32_t> DateLinks(std::uint64_t most, unsigned helpers);
  bool Cut() const { return shrunk_ || platform::MappingCuts() != cutsSeen_; }
  // The file's size now, asked of the host (0 or its DOS error): records
  // past it are read no more through the mapping.
  int FindEnd();
  bool Shrunk() const { return shrunk_; }
  std::uint64_t Size() const { return view_.size; }

 private:
  // Checks that the pages of the record at position are still there; a
  // walk by name first reads a byte of each of the pages ahead of it, in
  // the direction it goes, at once, so that their first reads overlap.
  Located TouchAround(std::uint64_t position, std::uint64_t firstPage, std::uint64_t lastPage);

  // The fewest records whose date links a thread of their own gathers.
  static constexpr std::uint64_t kLinksPerPart = std::uint64_t{1} << 17;
  static constexpr std::uint64_t kPagesAhead = 16;
  static constexpr std::uint64_t kRecordsAhead = 64;  // 16 KiB, within the pages touched ahead

  platform::CatalogueReader& reader_;
  platform::CatalogueViews& views_;
  platform::FileHandle handle_;
  const DataFileHeader& header_;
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
  std::uint64_t lastPosition_ = 0;  // of the record last pointed at
};

}  // namespace vortel::searchlight
