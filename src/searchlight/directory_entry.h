// One file directory as the run keeps it: FILEDIR.SL2's record copied out,
// linked into the list of directories to be listed.
#pragma once

#include <cstdint>
#include <string>

namespace vortel::searchlight {

struct DirectoryEntry {
  std::string name;         // up to 8
  std::string path;         // up to 40
  std::string description;  // up to 40
  std::int16_t accessLevel = 0;
  DirectoryEntry* next = nullptr;
};

}  // namespace vortel::searchlight
