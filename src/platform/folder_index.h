// The names in one host folder, read once, for asking many times whether a
// file of a DOS name is there: a listing that shows which files are on disk
// asks once per file, and reading the folder for each would cost a pass
// over the folder per file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/on_disk.h"

namespace vortel::platform {

class FolderIndex {
 public:
  // Reads the folder (the current one for ""); a folder that cannot be
  // read holds nothing, and error() says why.
  explicit FolderIndex(const std::string& folder);

  // Whether name means a regular file here, as the DOS names are looked up:
  // the spelling given, else its first case variant in byte order; then
  // the same for the name cut to 8.3. The first of these that is in the
  // folder decides, whatever it is.
  bool HoldsFile(std::string_view name) const;
  // The same, and the host's spelling of the file it found ("" when none).
  std::string_view FileFor(std::string_view name) const;

  // The same as an answer that may be unknown: when the folder could not be
  // read, or not to its end, a name not in it may still be there; and a
  // link whose end could not be examined may lead to a file.
  OnDisk Look(std::string_view name, std::string_view& hostName) const;
  // The errno of the first failure met while reading the folder, or 0.
  int error() const { return error_; }

  std::size_t size() const { return count_; }
  // The folder as it was read.
  const std::string& folder() const { return folder_; }

 private:
  // An entry is its place in names_: a byte of length, a byte that is 1 for
  // a regular file (2 for a link whose end could not be examined), then
  // the name; so a question reads one place besides the table's slot.
  static constexpr std::size_t kEntryHead = 2;
  // The entry the name means (its place in names_), or kNone: the exact
  // spelling, else the least case variant in byte order.
  static constexpr std::uint32_t kNone = UINT32_MAX;
  std::uint32_t Find(std::string_view name) const;
  std::string_view NameAt(std::uint32_t at) const {
    return {names_.data() + at + kEntryHead, static_cast<unsigned char>(names_[at])};
  }
  bool RegularAt(std::uint32_t at) const { return names_[at + 1] == 1; }
  bool UnknownAt(std::uint32_t at) const { return names_[at + 1] == 2; }
  std::uint32_t FindAsDos(std::string_view name) const;
  static std::uint64_t FoldedHash(std::string_view name);

  std::string folder_;
  int error_ = 0;
  bool whole_ = true;  // read to its end
  std::string names_;
  std::size_t count_ = 0;
  // Open addressing by the hash of the upper-cased name. A slot holds the
  // hash's high half and the entry's place + 1 (0: a free slot), so that a
  // question reads the entries of its own name only: 8 bytes a name in the
  // table at half load, and the entries themselves.
  std::vector<std::uint64_t> slots_;
};

}  // namespace vortel::platform
