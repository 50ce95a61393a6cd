// The in-order walk over a data file's binary tree, without recursion: an
// explicit stack of record numbers, and a mark on every record reached, so
// a cycle or a shared subtree ends the run at the first record reached a
// second time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "searchlight/data_file.h"
#include "searchlight/visited_records.h"

namespace vortel::searchlight {

// The records a walk will come back to, last in first out. A run of
// records each one below the last (a chain down a tree laid out backwards
// in the file) is kept as one entry, so a long left chain costs nothing.
class PendingRecords {
 public:
  bool empty() const { return runs_.empty(); }
  void push(std::int32_t n) {
    if (!runs_.empty() && std::int64_t{n} + 1 == runs_.back().top) {
      runs_.back().top = n;
      return;
    }
    runs_.push_back({n, n});
  }
  std::int32_t pop() {
    Run& run = runs_.back();
    const std::int32_t n = run.top;
    if (run.top == run.first) {
      runs_.pop_back();
    } else {
      ++run.top;
    }
    return n;
  }

 private:
  struct Run {
    std::int32_t first;  // pushed first
    std::int32_t top;    // pushed last: first, first - 1, ... top
  };
  std::vector<Run> runs_;
};

// readLinks(n, links) reads record n's links on the walk's way down and
// says whether it read the record into the walk's buffer too; read(n) reads
// record n into the buffer and returns its links; visit() takes the record
// in the buffer. A record with a left subtree is read again after that
// subtree, whose reads have overwritten the buffer.
template <class ReadLinks, class Read, class Visit>
void WalkTreeInOrder(DataFile& file, std::int32_t root, ReadLinks&& readLinks, Read&& read,
                     Visit&& visit) {
  if (root != 0) file.RequireRecordsHold(kLinksOffset + kLinksSize, "the links of its tree");
  PendingRecords pending;
  VisitedRecords visited;
  std::int32_t n = root;
  std::int32_t from = 0;  // the record whose link led to n, 0 for the root
  for (;;) {
    if (n != 0) {
      if (n < 0) {
        file.StopDamaged(from == 0 ? "its tree root is record " + std::to_string(n)
                                   : "record " + std::to_string(from) + " links to record " +
                                         std::to_string(n));
      }
      TreeLinks links;
      const bool whole = readLinks(n, links);
      if (!visited.Mark(n)) {
        file.StopDamaged("its tree reaches record " + std::to_string(n) +
                         " a second time (a loop or a shared subtree)");
      }
      if (links.left != 0) {
        pending.push(n);
        from = n;
        n = links.left;
        continue;
      }
      if (!whole) links.right = read(n).right;
      visit();
      from = n;
      n = links.right;
      continue;
    }
    if (pending.empty()) return;
    n = pending.pop();
    TreeLinks links = read(n);
    visit();
    from = n;
    n = links.right;
  }
}

// The same where every read takes the whole record.
template <class Read, class Visit>
void WalkTreeInOrder(DataFile& file, std::int32_t root, Read&& read, Visit&& visit) {
  WalkTreeInOrder(
      file, root,
      [&](std::int32_t n, TreeLinks& links) {
        links = read(n);
        return true;
      },
      read, visit);
}

}  // namespace vortel::searchlight
