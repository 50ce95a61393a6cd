#include "searchlight/subtree_walk.h"

namespace vortel::searchlight {

bool SplitTree(const MappedRecords& records, std::int32_t root, int depth,
               VisitedRecords& visited, std::vector<TreePiece>& pieces) {
  pieces.clear();
  struct Pending {
    std::int32_t record;
    std::int32_t right;
    int depth;
  };
  std::vector<Pending> pending;
  std::int32_t n = root;
  int level = 0;
  for (;;) {
    while (n != 0) {
      if (level == depth) {
        pieces.push_back({n, true});
        break;
      }
      const std::uint8_t* at = records.Record(n);
      std::uint8_t links[kLinksSize];
      if (at == nullptr || !platform::CopyFromMapping(at + kLinksOffset, sizeof links, links) ||
          !visited.Mark(n)) {
        return false;
      }
      pending.push_back({n, bytes::I32(links + 4), level});
      n = bytes::I32(links);
      ++level;
    }
    if (pending.empty()) return true;
    const Pending top = pending.back();
    pending.pop_back();
    pieces.push_back({top.record, false});
    n = top.right;
    level = top.depth + 1;
  }
}

}  // namespace vortel::searchlight
