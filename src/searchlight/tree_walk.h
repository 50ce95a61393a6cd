// The in-order walk over a data file's binary tree, without recursion
// (in_order_walk.h), with a mark on every record reached, so a cycle or a
// shared subtree ends the run at the first record reached a second time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "searchlight/data_file.h"
#include "searchlight/in_order_walk.h"
#include "searchlight/visited_records.h"

namespace vortel::searchlight {

// readLinks(n, links) reads record n's links on the walk's way down and
// says whether it read the record into the walk's buffer too (LinksRead); read(n) reads
// record n into the buffer and returns its links; visit() takes the record
// in the buffer. A record with a left subtree is read again after that
// subtree, whose reads have overwritten the buffer.
template <class ReadLinks, class Read, class Visit>
void WalkTreeInOrder(DataFile& file, std::int32_t root, ReadLinks&& readLinks, Read&& read,
                     Visit&& visit) {
  if (root != 0) file.RequireRecordsHold(kLinksOffset + kLinksSize, "the links of its tree");
  VisitedRecords visited;
  bool whole = false;  // the record last reached is in the buffer
  WalkInOrder(
      root,
      [&](std::int32_t n, std::int32_t from, std::int32_t /*depth*/, TreeLinks& links) {
        if (n < 0) {
          file.StopDamaged(from == 0 ? "its tree root is record " + std::to_string(n)
                                     : "record " + std::to_string(from) + " links to record " +
                                           std::to_string(n));
        }
        whole = readLinks(n, links) == LinksRead::WithRecord;
        if (!visited.Mark(n)) {
          file.StopDamaged("its tree reaches record " + std::to_string(n) +
                           " a second time (a loop or a shared subtree)");
        }
        return Reached::Down;
      },
      [&](std::int32_t n, TreeLinks& links, bool again) {
        if (again) {
          links = read(n);
        } else if (!whole) {
          links.right = read(n).right;
        }
        visit();
        return true;
      });
}

// The same where every read takes the whole record.
template <class Read, class Visit>
void WalkTreeInOrder(DataFile& file, std::int32_t root, Read&& read, Visit&& visit) {
  WalkTreeInOrder(
      file, root,
      [&](std::int32_t n, TreeLinks& links) {
        links = read(n);
        return LinksRead::WithRecord;
      },
      read, visit);
}

}  // namespace vortel::searchlight
