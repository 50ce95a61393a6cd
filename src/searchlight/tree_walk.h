// The in-order walk over a data file's binary tree, without recursion: an
// explicit stack of record numbers, bounded by the records the file can
// hold, so a cycle or a shared subtree ends the run instead of the walk.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "searchlight/data_file.h"

namespace vortel::searchlight {

// readLinks(n, links) reads record n's links on the walk's way down and
// says whether it read the record into the walk's buffer too; read(n) reads
// record n into the buffer and returns its links; visit() takes the record
// in the buffer. A record with a left subtree is read again after that
// subtree, whose reads have overwritten the buffer.
template <class ReadLinks, class Read, class Visit>
void WalkTreeInOrder(DataFile& file, std::int32_t root, ReadLinks&& readLinks, Read&& read,
                     Visit&& visit) {
  std::vector<std::int32_t> pending;
  std::uint64_t reached = 0;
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
      file.CountReachedRecord(
          reached, "its tree reaches more records than the file holds (a loop or a shared subtree)");
      if (links.left != 0) {
        pending.push_back(n);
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
    n = pending.back();
    pending.pop_back();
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
