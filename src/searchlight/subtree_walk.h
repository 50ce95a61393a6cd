// A catalogue's tree walked by name in pieces that threads can walk at
// once: the top of the tree, down to a depth, and the subtrees below it, in
// name order. Each piece reads the catalogue's mapping alone and stops at
// anything out of the plain (a link that is not a record of the mapping, a
// record met twice, a page gone), so that the walk can be made again as one
// and stop where and as that walk does.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/mapped_gather.h"
#include "searchlight/records.h"
#include "searchlight/visited_records.h"

namespace vortel::searchlight {

// The file records of a mapped catalogue, read where they lie. Safe to use
// from any thread while the catalogue stays open.
class MappedRecords {
 public:
  MappedRecords() = default;
  MappedRecords(const std::uint8_t* bytes, std::uint64_t size, std::uint64_t firstRecordOffset)
      : bytes_(bytes), size_(size), first_(firstRecordOffset) {}

  // Record n where the mapping holds it whole, or null.
  const std::uint8_t* Record(std::int32_t n) const {
    if (n <= 0) return nullptr;
    const std::uint64_t position =
        first_ + (static_cast<std::uint64_t>(n) - 1u) * kFileRecordSize;
    if (position > size_ || kFileRecordSize > size_ - position) return nullptr;
    return bytes_ + position;
  }
  const std::uint8_t* Begin() const { return bytes_; }
  std::uint64_t Size() const { return size_; }
  // The records the mapping can hold.
  std::uint64_t Capacity() const {
    return size_ > first_ ? (size_ - first_) / kFileRecordSize : 0;
  }

 private:
  const std::uint8_t* bytes_ = nullptr;
  std::uint64_t size_ = 0;
  std::uint64_t first_ = 0;
};

// A piece of the walk by name: one record of the top of the tree, or the
// subtree at record (0: an empty one).
struct TreePiece {
  std::int32_t record;
  bool subtree;
};

// The pieces of the tree at root in name order, the top down to depth
// levels, with every record of the top marked in visited. False when the
// top is not plainly a tree of the mapping's records.
bool SplitTree(const MappedRecords& records, std::int32_t root, int depth,
               VisitedRecords& visited, std::vector<TreePiece>& pieces);

// Walks the subtree at root in name order, marking each record in visited
// and handing it to visit(bytes), which returns false to stop. True when
// the walk went through to its end; false when visit stopped it, when it
// reached more than `most` records, or at anything out of the plain.
template <class Visit>
bool WalkMappedSubtree(const MappedRecords& records, std::int32_t root, std::uint64_t most,
                       VisitedRecords& visited, Visit&& visit) {
  std::vector<std::int32_t> pending;
  std::uint64_t reached = 0;
  std::int32_t n = root;
  // The pages known to be there, counted from the mapping's start: a
  // record's own and, as the walk mostly goes forwards through a subtree,
  // the ones after it, read at once so that their first reads overlap.
  constexpr std::uint64_t kPagesAhead = 16;
  const std::uint64_t pageSize = platform::PageSize();
  const std::uint64_t size = records.Size();
  const std::uint64_t lastPage = (size - 1) / pageSize;
  std::uint64_t checkedFirst = 1;
  std::uint64_t checkedLast = 0;
  const auto check = [&](const std::uint8_t* at) {
    const auto position = static_cast<std::uint64_t>(at - records.Begin());
    const std::uint64_t first = position / pageSize;
    const std::uint64_t last = (position + kFileRecordSize - 1) / pageSize;
    if (first >= checkedFirst && last <= checkedLast) return true;
    const std::uint64_t ahead = std::min(last + kPagesAhead, lastPage);
    const std::uint8_t* from = records.Begin() + first * pageSize;
    const auto upTo = [&](std::uint64_t page) {
      return static_cast<std::size_t>(std::min((page + 1) * pageSize, size) - first * pageSize);
    };
    if (platform::TouchMapping(from, upTo(ahead))) {
      checkedLast = ahead;
    } else if (platform::TouchMapping(from, upTo(last))) {
      // A page ahead may be gone without this record's being so.
      checkedLast = last;
    } else {
      return false;
    }
    checkedFirst = first;
    return true;
  };
  for (;;) {
    if (n != 0) {
      const std::uint8_t* at = records.Record(n);
      if (++reached > most || at == nullptr || !check(at) || !visited.Mark(n)) return false;
      // The record 16 KiB on, within the pages checked, asked for whole.
      for (std::size_t line = 0; line < kFileRecordSize; line += 64) {
        __builtin_prefetch(at + 64 * kFileRecordSize + line);
      }
      const std::int32_t left = bytes::I32(at + file_field::kLeft);
      if (left != 0) {
        pending.push_back(n);
        n = left;
        continue;
      }
      if (!visit(at)) return false;
      n = bytes::I32(at + file_field::kRight);
      continue;
    }
    if (pending.empty()) return true;
    n = pending.back();
    pending.pop_back();
    const std::uint8_t* at = records.Record(n);
    if (!check(at) || !visit(at)) return false;
    n = bytes::I32(at + file_field::kRight);
  }
}

}  // namespace vortel::searchlight
