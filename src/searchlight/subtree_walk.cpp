/*
 * Tells how a catalogue's tree or date chain can be walked, reading links from the mapping through
 * guarded copies, so that a page that is gone gives false. SplitTree cuts the tree into pieces in
 * name order. RunsRight and StepsBack sample at most 64 links and so only suggest a layout, while
 * HoldsLeftChain reads every link and proves one.
 */
#include "searchlight/subtree_walk.h"

namespace vortel::searchlight {

bool SplitTree(const MappedRecords& records, std::int32_t root, int depth, VisitedRecords& visited,
               std::vector<TreePiece>& pieces) {
  pieces.clear();
  // The links of record n, through the guard; false when they cannot be read.
  auto linksOf = [&](std::int32_t n, TreeLinks& links) {
    const std::uint8_t* at = records.Record(n);
    std::uint8_t raw[kLinksSize];
    if (at == nullptr || !platform::CopyFromMapping(at + kLinksOffset, sizeof raw, raw))
      return false;
    links = {bytes::I32(raw), bytes::I32(raw + 4)};
    return true;
  };
  return WalkInOrder(
      root,
      [&](std::int32_t n, std::int32_t /*from*/, std::int32_t level, TreeLinks& links) {
        // A record at the cut is neither read nor marked here: WalkMappedSubtree marks its root
        // itself and stops at one already marked.
        if (level == depth) {
          pieces.push_back({n, true});
          return Reached::Cut;
        }
        return linksOf(n, links) && visited.Mark(n) ? Reached::Down : Reached::Stop;
      },
      [&](std::int32_t n, TreeLinks& links, bool again) {
        if (again && !linksOf(n, links)) return false;
        pieces.push_back({n, false});
        return true;
      });
}

namespace {
constexpr int kLinksLooked = 64;
}  // namespace

bool RunsRight(const MappedRecords& records, std::int32_t root) {
  std::int32_t n = root;
  for (int i = 0; i < kLinksLooked && n > 0; ++i) {
    const std::uint8_t* at = records.Record(n);
    std::uint8_t links[kLinksSize];
    if (at == nullptr || !platform::CopyFromMapping(at + kLinksOffset, sizeof links, links))
      return false;
    const std::int32_t right = bytes::I32(links + 4);
    if (bytes::I32(links) != 0) return false;
    if (right == 0) return true;  // a short chain, ended
    if (right != n + 1) return false;
    n = right;
  }
  // Reached after 64 good links, or at once for a root of 0 or below, which is no chain.
  return root > 0;
}

bool HoldsLeftChain(const MappedRecords& records, std::int32_t root) {
  // Records lie in number order, so once the root's is whole in the mapping, Record gives no null
  // for the lower ones.
  if (root <= 0 || records.Record(root) == nullptr) return false;
  constexpr std::int32_t kBatch = 4096;
  std::vector<std::uint8_t> links(static_cast<std::size_t>(kBatch) * kLinksSize);
  // Counted in 64 bits, as adding a batch near the 32-bit limit would overflow. A root of 5000
  // takes batches of 4096 and 904.
  for (std::int64_t first = 1; first <= root; first += kBatch) {
    const auto count = static_cast<std::int32_t>(std::min<std::int64_t>(kBatch, root - first + 1));
    if (!platform::GatherFromMapping(
            records.Record(static_cast<std::int32_t>(first)) + kLinksOffset, kFileRecordSize,
            static_cast<std::size_t>(count), kLinksSize, links.data())) {
      return false;
    }
    for (std::int32_t i = 0; i < count; ++i) {
      const std::uint8_t* at = links.data() + static_cast<std::size_t>(i) * kLinksSize;
      // Record 1 must link left to 0, the chain's end.
      if (bytes::I32(at) != first + i - 1 || bytes::I32(at + 4) != 0) return false;
    }
  }
  return true;
}

bool StepsBack(const MappedRecords& records, std::int32_t head) {
  std::int32_t n = head;
  // Record 1's link is not read, and a head of 1 or below passes unread.
  for (int i = 0; i < kLinksLooked && n > 1; ++i) {
    const std::uint8_t* at = records.Record(n);
    std::uint8_t link[4];
    if (at == nullptr ||
        !platform::CopyFromMapping(at + file_field::kNextByDate, sizeof link, link) ||
        bytes::I32(link) != n - 1) {
      return false;
    }
    --n;
  }
  return true;
}

}  // namespace vortel::searchlight
