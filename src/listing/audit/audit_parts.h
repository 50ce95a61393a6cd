// Pieces of --audit: a name as one field of a finding's line, work split
// over threads, and the orphans of a folder (the files no catalogue
// claimed) in byte order of their names, however many there are.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/folder_index.h"
#include "platform/quiet_thread.h"

namespace vortel::listing::audit {

// A name as one field of a line: UTF-8 kept, and every byte that could
// break the line or the terminal (controls, a backslash, bytes that are no
// UTF-8) written as \xNN, so that each finding stays one line.
void AppendField(std::string& out, std::string_view bytes);
std::string Field(std::string_view bytes);

// work(from, to) over parts of 0 .. count, on threads when there are
// enough; work only reads what the threads share.
template <class Work>
void ForEachPart(unsigned threads, std::size_t count, Work&& work) {
  constexpr std::size_t kPerThread = 4096;
  const std::size_t parts = std::min<std::size_t>(threads, count / kPerThread);
  if (parts < 2) {
    work(0, count);
    return;
  }
  std::vector<std::thread> started;
  std::size_t from = 0;
  try {
    for (std::size_t p = 1; p < parts; ++p) {
      const std::size_t to = count * p / parts;
      started.push_back(platform::StartQuietThread([&work, from, to] { work(from, to); }));
      from = to;
    }
  } catch (const std::system_error&) {
    // Fewer threads: this one does the rest.
  }
  work(from, count);
  for (std::thread& thread : started) thread.join();
}

// A merge of the sorted runs [from, middle) and [middle, to) of a vector.
struct Merge {
  std::size_t from, middle, to;
};

// Cuts the merge of two neighbouring sorted runs into up to pieces merges
// that touch nothing of each other's: the left run cut evenly, the right
// where each cut's value would fall in it, and the runs moved (rotated)
// so that each piece's two lie side by side. Stable, as one merge is.
template <class T, class Less>
void CutMerge(std::vector<T>& items, const Merge& whole, std::size_t pieces, Less less,
              std::vector<Merge>& merges) {
  const std::size_t left = whole.middle - whole.from;
  pieces = std::max<std::size_t>(1, std::min(pieces, left));
  auto it = [&items](std::size_t at) { return items.begin() + static_cast<std::ptrdiff_t>(at); };
  std::vector<std::size_t> leftCut(pieces + 1), rightCut(pieces + 1);
  for (std::size_t k = 0; k <= pieces; ++k) leftCut[k] = whole.from + left * k / pieces;
  rightCut[0] = whole.middle;
  rightCut[pieces] = whole.to;
  for (std::size_t k = 1; k < pieces; ++k) {
    rightCut[k] = static_cast<std::size_t>(
        std::lower_bound(it(whole.middle), it(whole.to), items[leftCut[k]], less) - items.begin());
  }
  std::size_t at = whole.from;
  for (std::size_t k = 0; k < pieces; ++k) {
    // From at: the left run's pieces k.., then the right run's k..
    const std::size_t leftPiece = leftCut[k + 1] - leftCut[k];
    const std::size_t leftRest = whole.middle - leftCut[k];
    const std::size_t rightPiece = rightCut[k + 1] - rightCut[k];
    std::rotate(it(at + leftPiece), it(at + leftRest), it(at + leftRest + rightPiece));
    merges.push_back({at, at + leftPiece, at + leftPiece + rightPiece});
    at += leftPiece + rightPiece;
  }
}

// Sorted by less in parts on threads, then the parts merged in rounds of
// neighbours, each merge cut so that every round keeps all the threads at
// work (a last merge of two halves on one thread was a tenth of an audit).
template <class T, class Less>
void SortInParts(unsigned threads, std::vector<T>& items, Less less) {
  constexpr std::size_t kLeast = 4096;
  const std::size_t parts = std::min<std::size_t>(threads, items.size() / kLeast);
  if (parts < 2) {
    std::sort(items.begin(), items.end(), less);
    return;
  }
  std::vector<std::size_t> bounds;
  for (std::size_t p = 0; p <= parts; ++p) bounds.push_back(items.size() * p / parts);
  auto it = [&items](std::size_t at) { return items.begin() + static_cast<std::ptrdiff_t>(at); };
  ForEachPart(threads, parts * kLeast, [&](std::size_t from, std::size_t to) {
    for (std::size_t p = from / kLeast; p < to / kLeast; ++p)
      std::sort(it(bounds[p]), it(bounds[p + 1]), less);
  });
  std::vector<Merge> merges;
  for (std::size_t width = 1; width < parts; width *= 2) {
    const std::size_t pairs = parts / (2 * width) + (parts % (2 * width) > width ? 1 : 0);
    merges.clear();
    for (std::size_t p = 0; p + width < parts; p += 2 * width) {
      const Merge whole{bounds[p], bounds[p + width], bounds[std::min(p + 2 * width, parts)]};
      CutMerge(items, whole, (threads + pairs - 1) / pairs, less, merges);
    }
    ForEachPart(threads, merges.size() * kLeast, [&](std::size_t from, std::size_t to) {
      for (std::size_t m = from / kLeast; m < to / kLeast; ++m)
        std::inplace_merge(it(merges[m].from), it(merges[m].middle), it(merges[m].to), less);
    });
  }
}

// The files of index that no catalogue marked, in byte order of their
// names, sorted on up to threads threads: 4 bytes an orphan, where a
// board may have millions.
std::vector<std::uint32_t> Orphans(const platform::FolderIndex& index, unsigned threads);

}  // namespace vortel::listing::audit
