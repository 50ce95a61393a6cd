// The in-order walk over a binary tree of records, without recursion: the
// one walk that every walk by name is made of (the walk as one through a
// data file, a subtree walked through the mapping, the top of a tree cut
// into pieces). Each says what reaching a record means; the order is here.
#pragma once

#include <cstdint>
#include <vector>

#include "searchlight/records.h"

namespace vortel::searchlight {

// The records a walk will come back to, last in first out, each with its
// depth. A run of records each one below the last, a level deeper each (a
// chain down a tree laid out backwards in the file), is kept as one entry,
// so a long left chain costs nothing.
class PendingRecords {
 public:
  struct Pending {
    std::int32_t record;
    std::int32_t depth;
  };
  bool empty() const { return runs_.empty(); }
  void push(std::int32_t n, std::int32_t depth = 0) {
    if (!runs_.empty()) {
      Run& run = runs_.back();
      if (std::int64_t{n} + 1 == run.top && depth == run.depth + (run.first - run.top) + 1) {
        run.top = n;
        return;
      }
    }
    runs_.push_back({n, n, depth});
  }
  Pending pop() {
    Run& run = runs_.back();
    const Pending top{run.top, run.depth + (run.first - run.top)};
    if (run.top == run.first) {
      runs_.pop_back();
    } else {
      ++run.top;
    }
    return top;
  }

 private:
  struct Run {
    std::int32_t first;  // pushed first
    std::int32_t top;    // pushed last: first, first - 1, ... top
    std::int32_t depth;  // first's
  };
  std::vector<Run> runs_;
};

// What the walk does at a record it comes to on its way down.
enum class Reached {
  Down,  // goes on below it, by the links it was given
  Cut,   // takes it no further: the record and its subtree are the caller's
  Stop,  // ends the walk
};

// Walks the tree at root in name order. reach(n, from, depth, links) is
// asked for each record n the walk comes to (from: the record whose link
// led to it, 0 for the root; depth: 0 at the root) and fills its links for
// Down. inOrder(n, links, again) takes each record reached with Down, in
// order, and returns false to end the walk: again when the walk came back
// to it after its left subtree, with no links (it sets links.right from
// the record), else at once, with the links reach gave (it may read the
// right one again). True when the walk went to its end.
template <class Reach, class InOrder>
bool WalkInOrder(std::int32_t root, Reach&& reach, InOrder&& inOrder) {
  PendingRecords pending;
  std::int32_t n = root;
  std::int32_t from = 0;
  std::int32_t depth = 0;
  for (;;) {
    if (n != 0) {
      TreeLinks links{0, 0};
      switch (reach(n, from, depth, links)) {
        case Reached::Down:
          break;
        case Reached::Cut:
          n = 0;
          continue;
        case Reached::Stop:
          return false;
      }
      if (links.left != 0) {
        pending.push(n, depth);
        from = n;
        n = links.left;
        ++depth;
        continue;
      }
      if (!inOrder(n, links, false)) return false;
      from = n;
      n = links.right;
      ++depth;
      continue;
    }
    if (pending.empty()) return true;
    const PendingRecords::Pending top = pending.pop();
    n = top.record;
    depth = top.depth;
    TreeLinks links{0, 0};
    if (!inOrder(n, links, true)) return false;
    from = n;
    n = links.right;
    ++depth;
  }
}

}  // namespace vortel::searchlight
