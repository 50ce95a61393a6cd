// The records a walk has reached, one bit per record number. A walk that
// would reach a record a second time has met a cycle or a shared subtree
// and stops there. The bits come in small blocks made only when a record in
// them is reached, so a file that claims billions of records costs nothing
// for the records a damaged walk never gets to.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace vortel::searchlight {

class VisitedRecords {
 public:
  // Marks record n (n > 0) as reached; false when it was reached already.
  bool Mark(std::int32_t n) {
    const auto index = static_cast<std::uint32_t>(n);
    const std::size_t block = index >> kBlockShift;
    if (block >= blocks_.size()) blocks_.resize(block + 1);
    std::unique_ptr<std::uint64_t[]>& bits = blocks_[block];
    if (bits == nullptr) bits = std::make_unique<std::uint64_t[]>(kWordsPerBlock);  // zeroed
    const std::uint32_t within = index & ((1u << kBlockShift) - 1);
    std::uint64_t& word = bits[within >> 6];
    const std::uint64_t bit = std::uint64_t{1} << (within & 63);
    if ((word & bit) != 0) return false;
    word |= bit;
    return true;
  }

  // Whether a record is marked in both.
  bool Meets(const VisitedRecords& other) const {
    const std::size_t count = std::min(blocks_.size(), other.blocks_.size());
    for (std::size_t b = 0; b < count; ++b) {
      if (blocks_[b] == nullptr || other.blocks_[b] == nullptr) continue;
      for (std::size_t w = 0; w < kWordsPerBlock; ++w) {
        if ((blocks_[b][w] & other.blocks_[b][w]) != 0) return true;
      }
    }
    return false;
  }
  // Marks every record the other has marked.
  void Add(const VisitedRecords& other) {
    if (blocks_.size() < other.blocks_.size()) blocks_.resize(other.blocks_.size());
    for (std::size_t b = 0; b < other.blocks_.size(); ++b) {
      if (other.blocks_[b] == nullptr) continue;
      if (blocks_[b] == nullptr) blocks_[b] = std::make_unique<std::uint64_t[]>(kWordsPerBlock);
      for (std::size_t w = 0; w < kWordsPerBlock; ++w) blocks_[b][w] |= other.blocks_[b][w];
    }
  }

 private:
  // 32,768 records a block, 4 KiB of bits; record numbers below 2^31 need
  // at most 65,536 block pointers.
  static constexpr unsigned kBlockShift = 15;
  static constexpr std::size_t kWordsPerBlock = (std::size_t{1} << kBlockShift) / 64;
  std::vector<std::unique_ptr<std::uint64_t[]>> blocks_;
};

}  // namespace vortel::searchlight
