// The in-memory list of file directories, in the order of FILEDIR.SL2's tree.
#pragma once

#include <cstdint>
#include <deque>
#include <string_view>

#include "searchlight/data_file.h"
#include "searchlight/directory_entry.h"
#include "searchlight/records.h"

namespace vortel::searchlight {

class DirectoryList {
 public:
  DirectoryList() = default;
  DirectoryList(const DirectoryList&) = delete;
  DirectoryList& operator=(const DirectoryList&) = delete;

  DirectoryEntry* head = nullptr;
  DirectoryEntry* tail = nullptr;
  DirectoryEntry* predecessor = nullptr;

  // Links a copy of the record at the end of the list.
  void AppendDirectory(const DirectoryRecord& record);
  // The first entry from start on whose name equals key's first 8
  // characters exactly, or null; remembers the entry passed over last.
  DirectoryEntry* FindDirectory(DirectoryEntry* start, std::string_view key);
  // Unlinks the entry that the immediately preceding FindDirectory found.
  void RemoveDirectory(DirectoryEntry* entry);
  // Unlinks every entry; their memory goes with the list.
  void FreeDirectoryList();

 private:
  // Entries keep their address for the run, unlinked ones included.
  std::deque<DirectoryEntry> storage_;
};

// Appends an entry for every record of the tree rooted at record root, in
// order, reading records into buffer.
void LoadDirectoryTree(DataFile& file, std::int32_t root, DirectoryRecord& buffer,
                       DirectoryList& list);

}  // namespace vortel::searchlight
