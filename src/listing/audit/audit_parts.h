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

// Sorted by less in parts on threads, then the parts merged.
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
  auto at = [&items, &bounds](std::size_t p) {
    return items.begin() + static_cast<std::ptrdiff_t>(bounds[p]);
  };
  ForEachPart(threads, parts * kLeast, [&](std::size_t from, std::size_t to) {
    for (std::size_t p = from / kLeast; p < to / kLeast; ++p) std::sort(at(p), at(p + 1), less);
  });
  // Each round merges pairs of neighbours, the pairs on threads.
  for (std::size_t width = 1; width < parts; width *= 2) {
    const std::size_t pairs = (parts + 2 * width - 1) / (2 * width);
    ForEachPart(threads, pairs * kLeast, [&](std::size_t from, std::size_t to) {
      for (std::size_t pair = from / kLeast; pair < to / kLeast; ++pair) {
        const std::size_t p = pair * 2 * width;
        if (p + width >= parts) continue;
        std::inplace_merge(at(p), at(p + width), at(std::min(p + 2 * width, parts)), less);
      }
    });
  }
}

// The files of index that no catalogue marked, in byte order of their
// names, sorted on up to threads threads: 4 bytes an orphan, where a
// board may have millions.
std::vector<std::uint32_t> Orphans(const platform::FolderIndex& index, unsigned threads);

}  // namespace vortel::listing::audit
