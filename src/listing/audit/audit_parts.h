// Pieces of --audit: a name as one field of a finding's line, work split
// over threads, and the orphans of a folder (the files no catalogue
// claimed) in byte order of their names, however many there are.
#pragma once

#include <algorithm>
#include <cstddef>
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

// Sorted in parts on threads, then the parts merged.
void SortNames(unsigned threads, std::vector<std::string_view>& names);

// The files of index that no catalogue marked, sorted on up to threads
// threads; the names point into the index.
std::vector<std::string_view> Orphans(const platform::FolderIndex& index, unsigned threads);

}  // namespace vortel::listing::audit
