// The POSIX host's NameFinder: each folder a name lies in is read once into
// an index that answers every later question about it, from the run's
// thread or from finders on others. It holds the host's shared state
// (posix_host_state.h) and its own indexes; only the POSIX host makes it.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/folder_index.h"
#include "platform/host.h"
#include "platform/on_disk.h"
#include "platform/posix/posix_host_state.h"

namespace vortel::platform::posix {

class PosixNameFinder final : public NameFinder {
 public:
  explicit PosixNameFinder(PosixHostState& state) : state_(state) {}

  bool FileExists(const std::string& name) override;
  bool FindFile(const std::string& name, std::string& boardPath) override;
  // A name in the folder asked about last is looked up where it lies: the
  // joined name made per file cost more than the lookup, its bytes read
  // back just after they were stored.
  OnDisk FindFileIn(std::string_view folder, std::string_view fileName, std::string& scratch,
                    std::string& boardPath) override;
  std::vector<std::string> TakeLookupFailures() override {
    return std::exchange(lookupFailures_, {});
  }
  const FolderFinder* FinderFor(std::string_view folder) override;
  FolderIndex* IndexFor(std::string_view folder) override;
  bool NamesAreUtf8() override { return state_.utf8Locale; }

  // A name of one segment, not empty, that names something.
  static bool PlainName(std::string_view name);

 private:
  // A host folder the run asked about, read once.
  struct IndexedFolder final : FolderFinder {
    std::unique_ptr<FolderIndex> index;  // its names; null for a drive without a folder
    // Its path below the board's folder, ending in a separator ("" for
    // the board's folder itself), when it lies below it.
    std::string below;
    bool isBelow = false;  // whether below is set

    // The index is only read once it is made, so any thread may ask.
    Answer Find(std::string_view fileName, std::string& boardPath) const override;
    // A plain file name in this folder; boardPath as FindFile gives it.
    OnDisk Look(std::string_view fileName, std::string& boardPath) const;
  };

  // FindFile's answer, which may be unknown.
  OnDisk Look(const std::string& name, std::string& boardPath);
  // The folder that a DOS file name names (null for a drive without a
  // folder, or a name that names no file), and where the file's own name
  // starts in it. The folder asked about last is kept at hand: a listing
  // asks about the files of one area after another.
  const IndexedFolder* FolderOf(const std::string& name, std::size_t& fileAt);
  // Whether name's folder, its first fileAt bytes, is the one asked about
  // last. A loop of its own: the name was made just before, and a library
  // compare of a few bytes was a quarter of a document's walk, its wide
  // loads waiting for those stores.
  bool SameFolder(const std::string& name, std::size_t fileAt) const;
  // The host folder that a DOS folder name (ending in a separator or a
  // drive's colon, or "" for the current folder) means.
  const IndexedFolder& FolderFor(const std::string& dosFolder);

  PosixHostState& state_;
  std::map<std::string, IndexedFolder> folders_;  // every folder asked about, by DOS folder
  std::vector<std::string> lookupFailures_;    // folders not read since the last TakeLookupFailures
  std::string lastDosFolder_;                  // the DOS folder asked about last
  const IndexedFolder* lastFolder_ = nullptr;  // and its index
};

}  // namespace vortel::platform::posix
