/*
 * Copies the directory records of a data file into a linked list in the order of an in-order tree
 * walk, then finds and unlinks entries in it. The walk reuses one record buffer, so each append
 * takes its own copy of the fields. A search leaves behind the entry it passed over last, and
 * unlinking anything but the head goes through that entry.
 */
#include "searchlight/directory_catalogue.h"

#include "searchlight/tree_walk.h"

namespace vortel::searchlight {

void DirectoryList::AppendDirectory(const DirectoryRecord& record) {
  // Growing a deque at its end moves no element, so the links to earlier entries stay good.
  DirectoryEntry& entry = storage_.emplace_back();
  entry.name = record.name();
  entry.path = record.path();
  entry.description = record.description();
  entry.accessLevel = record.accessLevel();
  if (head == nullptr) {
    head = &entry;
  } else {
    tail->next = &entry;
  }
  entry.next = nullptr;
  tail = &entry;
}

DirectoryEntry* DirectoryList::FindDirectory(DirectoryEntry* start, std::string_view key) {
  // Stored names hold at most 8 characters, so a longer key is cut to fit: "DOWNLOADS" finds
  // "DOWNLOAD".
  key = key.substr(0, 8);
  for (DirectoryEntry* entry = start; entry != nullptr; entry = entry->next) {
    if (entry->name == key) return entry;
    predecessor = entry;
  }
  return nullptr;
}

void DirectoryList::RemoveDirectory(DirectoryEntry* entry) {
  if (entry == head) {
    head = entry->next;
  } else if (predecessor != nullptr) {
    predecessor->next = entry->next;
  }
}

void DirectoryList::FreeDirectoryList() {
  head = nullptr;
  tail = nullptr;
  predecessor = nullptr;
  storage_.clear();
}

void LoadDirectoryTree(DataFile& file, std::int32_t root, DirectoryRecord& buffer,
                       DirectoryList& list) {
  WalkTreeInOrder(
      file, root,
      [&](std::int32_t n) {
        file.ReadRecord(n, buffer.raw.data(), buffer.raw.size());
        return TreeLinks{buffer.leftRecord(), buffer.rightRecord()};
      },
      [&] { list.AppendDirectory(buffer); });
}

}  // namespace vortel::searchlight
