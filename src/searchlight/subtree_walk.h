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
#include "platform/prefetch.h"
#include "searchlight/in_order_walk.h"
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
    const std::uint64_t position = first_ + (static_cast<std::uint64_t>(n) - 1u) * kFileRecordSize;
    if (position > size_ || kFileRecordSize > size_ - position) return nullptr;
    return bytes_ + position;
  }
  const std::uint8_t* Begin() const { return bytes_; }
  std::uint64_t Size() const { return size_; }
  // The records the mapping can hold.
  std::uint64_t Capacity() const { return size_ > first_ ? (size_ - first_) / kFileRecordSize : 0; }

 private:
  const std::uint8_t* bytes_ = nullptr;
  std::uint64_t size_ = 0;
  std::uint64_t first_ = 0;
};

// Checks that the pages of the records a walk comes to are still there,
// under the guard, before they are used: a record's own and the ones beyond
// it in the direction the walk goes (forwards through a subtree laid out in
// order, backwards down a chain laid out the other way), read at once so
// that their first reads overlap; the record 16 KiB on is asked for whole.
// A walk that jumps about (a date chain) checks a record's own pages only:
// the page after them, which tells a cut through their last page (it reads
// as zeros, with no fault), would be a second miss a record, so its caller
// asks whether the file is still as long as it was once the walk is done.
class MappedPages {
 public:
  explicit MappedPages(const MappedRecords& records, bool jumps = false)
      : records_(records),
        jumps_(jumps),
        pageSize_(platform::PageSize()),
        lastPage_(records.Size() > 0 ? (records.Size() - 1) / pageSize_ : 0) {}

  // False when a page of the record at `at` is gone.
  bool Check(const std::uint8_t* at) {
    const auto position = static_cast<std::uint64_t>(at - records_.Begin());
    const std::uint64_t first = position / pageSize_;
    const std::uint64_t last = (position + kFileRecordSize - 1) / pageSize_;
    if (first < checkedFirst_ || last > checkedLast_) {
      const bool checked = checkedFirst_ <= checkedLast_;
      backwards_ = checked && first < checkedFirst_;
      // Pages ahead only for a walk that goes on from the pages it checked:
      // one that jumps far (a sparse file) touches its records' pages alone.
      const bool near = checked && first <= checkedLast_ + 1 && last + 1 >= checkedFirst_;
      const std::uint64_t beyond = jumps_ || !near ? 0 : kPagesAhead;
      const std::uint64_t from = backwards_ ? (first > beyond ? first - beyond : 0) : first;
      // The page after the record's too: a cut through the record's last
      // page reads as zeros there without a fault, but the page after it
      // faults.
      const std::uint64_t to =
          jumps_
              ? last
              : std::min(last + (backwards_ ? 1 : std::max<std::uint64_t>(beyond, 1)), lastPage_);
      // From the record itself on its first page: the line read is one the
      // record needs.
      if (Touch(from == first ? position : from * pageSize_, to)) {
        checkedFirst_ = from;
        checkedLast_ = to;
      } else if (Touch(position, last) &&
                 (last >= lastPage_ || Touch((last + 1) * pageSize_, last + 1))) {
        // A page beyond may be gone without this record's being so.
        checkedFirst_ = first;
        checkedLast_ = last;
      } else {
        return false;
      }
    }
    const std::uint64_t ahead =
        backwards_ ? position - std::min(position, kAhead) : position + kAhead;
    if (!jumps_ && ahead + kFileRecordSize <= records_.Size()) {
      platform::PrefetchRecord(records_.Begin() + ahead, kFileRecordSize);
    }
    return true;
  }

 private:
  static constexpr std::uint64_t kPagesAhead = 16;
  static constexpr std::uint64_t kAhead = 64 * kFileRecordSize;
  // Reads a byte of each page from the byte at start to the end of the
  // last page.
  bool Touch(std::uint64_t start, std::uint64_t last) const {
    const std::uint64_t stop = std::min((last + 1) * pageSize_, records_.Size());
    return platform::TouchMapping(records_.Begin() + start, static_cast<std::size_t>(stop - start));
  }

  const MappedRecords& records_;
  const bool jumps_;
  const std::uint64_t pageSize_;
  const std::uint64_t lastPage_;
  std::uint64_t checkedFirst_ = 1;
  std::uint64_t checkedLast_ = 0;
  bool backwards_ = false;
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
bool SplitTree(const MappedRecords& records, std::int32_t root, int depth, VisitedRecords& visited,
               std::vector<TreePiece>& pieces);

// Whether the tree at root begins, as far as a few links show, as a chain
// of right links each to the next record (files added in name order).
bool RunsRight(const MappedRecords& records, std::int32_t root);
// Whether every record from 1 to root links left to the one before it and
// right nowhere, so that the tree at root is that chain and nothing else:
// its walk by name lists records 1 to root in that order. Every link is
// read, through the guard.
bool HoldsLeftChain(const MappedRecords& records, std::int32_t root);
// Whether the date chain from head runs, as far as a few links show, from
// each record to the one before it (uploads in the order they came).
bool StepsBack(const MappedRecords& records, std::int32_t head);

// How a record taken to continue a chain goes on from it.
enum class ChainStep {
  Holds,  // to the record taken to come next
  Ends,   // nowhere: the chain ends at it
  Turns,  // elsewhere
};
// A record of a chain of right links: no left link, and its right one to
// next; a record with neither ends the chain.
inline ChainStep RightChainStep(const std::uint8_t* at, std::int32_t next) {
  const std::int32_t left = bytes::I32(at + file_field::kLeft);
  const std::int32_t right = bytes::I32(at + file_field::kRight);
  if (left == 0 && right == next) return ChainStep::Holds;
  return left == 0 && right == 0 ? ChainStep::Ends : ChainStep::Turns;
}
// A record of the date chain: its link to next; a link that is not a
// record's (0 or below) ends the chain.
inline ChainStep DateChainStep(const std::uint8_t* at, std::int32_t next) {
  const std::int32_t link = bytes::I32(at + file_field::kNextByDate);
  if (link == next) return ChainStep::Holds;
  return link > 0 ? ChainStep::Turns : ChainStep::Ends;
}

// Walks the subtree at root in name order, marking each record in visited
// and handing it to visit(n, bytes), which returns false to stop. True when
// the walk went through to its end; false when visit stopped it, when it
// reached more than `most` records, or at anything out of the plain.
template <class Visit>
bool WalkMappedSubtree(const MappedRecords& records, std::int32_t root, std::uint64_t most,
                       VisitedRecords& visited, Visit&& visit) {
  std::uint64_t reached = 0;
  MappedPages pages(records);
  const std::uint8_t* at = nullptr;  // the record last reached
  return WalkInOrder(
      root,
      [&](std::int32_t n, std::int32_t /*from*/, std::int32_t /*depth*/, TreeLinks& links) {
        at = records.Record(n);
        if (++reached > most || at == nullptr || !pages.Check(at) || !visited.Mark(n))
          return Reached::Stop;
        links.left = bytes::I32(at + file_field::kLeft);
        return Reached::Down;
      },
      [&](std::int32_t n, TreeLinks& links, bool again) {
        if (again) {
          at = records.Record(n);
          if (!pages.Check(at)) return false;
        }
        if (!visit(n, at)) return false;
        links.right = bytes::I32(at + file_field::kRight);
        return true;
      });
}

}  // namespace vortel::searchlight
