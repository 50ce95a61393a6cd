// The POSIX host's finding of names: each folder a name lies in is read
// once into an index that answers every later question about it, from the
// run's thread or from finders on others.
#include "platform/posix/posix_name_finder.h"

#include <cstdlib>
#include <cstring>

#include "platform/posix/posix_support.h"

namespace vortel::platform::posix {

FolderFinder::Answer PosixNameFinder::IndexedFolder::Find(std::string_view fileName,
                                                          std::string& boardPath) const {
  if (!PlainName(fileName)) {
    boardPath.clear();
    return Answer::AskTheHost;
  }
  switch (Look(fileName, boardPath)) {
    case OnDisk::Yes:
      return Answer::Found;
    case OnDisk::No:
      return Answer::NotFound;
    case OnDisk::Unknown:
      return Answer::Unknown;
  }
  return Answer::Unknown;
}

OnDisk PosixNameFinder::IndexedFolder::Look(std::string_view fileName,
                                            std::string& boardPath) const {
  boardPath.clear();
  std::string_view hostName;
  const OnDisk answer = index->Look(fileName, hostName);
  if (answer == OnDisk::Yes && isBelow) boardPath.assign(below).append(hostName);
  return answer;
}

// Each folder asked about is read once, into an index that every later
// question about it is answered from.
bool PosixNameFinder::FileExists(const std::string& name) {
  std::size_t fileAt = 0;
  const IndexedFolder* folder = FolderOf(name, fileAt);
  return folder != nullptr && folder->index->HoldsFile(std::string_view(name).substr(fileAt));
}

bool PosixNameFinder::FindFile(const std::string& name, std::string& boardPath) {
  return Look(name, boardPath) == OnDisk::Yes;
}

// A name in the folder asked about last is looked up where it lies, with
// no joined name made per file (bench/README.md, "Kept out of the code").
OnDisk PosixNameFinder::FindFileIn(std::string_view folder, std::string_view fileName,
                                   std::string& scratch, std::string& boardPath) {
  if (lastFolder_ != nullptr && lastFolder_->index != nullptr && !folder.empty() &&
      (folder.back() == '\\' || folder.back() == '/') && folder == lastDosFolder_ &&
      PlainName(fileName)) {
    return lastFolder_->Look(fileName, boardPath);
  }
  scratch.assign(folder);
  scratch.append(fileName);
  return Look(scratch, boardPath);
}

const FolderFinder* PosixNameFinder::FinderFor(std::string_view folder) {
  if (folder.empty() || (folder.back() != '\\' && folder.back() != '/') ||
      folder.find('\0') != std::string_view::npos) {
    return nullptr;
  }
  const IndexedFolder& found = FolderFor(std::string(folder));
  return found.index != nullptr ? &found : nullptr;
}

FolderIndex* PosixNameFinder::IndexFor(std::string_view folder) {
  if (folder.find('\0') != std::string_view::npos) return nullptr;
  return FolderFor(std::string(folder)).index.get();
}

OnDisk PosixNameFinder::Look(const std::string& name, std::string& boardPath) {
  boardPath.clear();
  std::size_t fileAt = 0;
  const IndexedFolder* folder = FolderOf(name, fileAt);
  if (folder == nullptr) return OnDisk::No;
  return folder->Look(std::string_view(name).substr(fileAt), boardPath);
}

// The folder that a DOS file name names (null for a drive without a
// folder, or a name that names no file), and where the file's own name
// starts in it. The folder asked about last is kept at hand: a listing
// asks about the files of one area after another.
const PosixNameFinder::IndexedFolder* PosixNameFinder::FolderOf(const std::string& name,
                                                                std::size_t& fileAt) {
  // One pass for the last separator and for a NUL, which names nothing.
  fileAt = 0;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] == '\\' || name[i] == '/') fileAt = i + 1;
    if (name[i] == '\0') return nullptr;
  }
  if (fileAt == 0 && name.size() >= 2 && name[1] == ':') fileAt = 2;
  if (fileAt >= name.size()) return nullptr;
  if (lastFolder_ == nullptr || !SameFolder(name, fileAt)) {
    lastDosFolder_.assign(name, 0, fileAt);
    lastFolder_ = &FolderFor(lastDosFolder_);
  }
  return lastFolder_->index != nullptr ? lastFolder_ : nullptr;
}

// Whether name's folder, its first fileAt bytes, is the one asked about
// last. A loop of its own, byte by byte: the name was made just before
// (bench/README.md, "Kept out of the code").
bool PosixNameFinder::SameFolder(const std::string& name, std::size_t fileAt) const {
  if (fileAt != lastDosFolder_.size()) return false;
  for (std::size_t i = 0; i < fileAt; ++i) {
    if (name[i] != lastDosFolder_[i]) return false;
  }
  return true;
}

// The host folder that a DOS folder name (ending in a separator or a
// drive's colon, or "" for the current folder) means.
const PosixNameFinder::IndexedFolder& PosixNameFinder::FolderFor(const std::string& dosFolder) {
  auto it = folders_.find(dosFolder);
  if (it != folders_.end()) return it->second;
  // The folder as a name in it would find it: its components are looked
  // up as folders, and "." itself is not looked up.
  const HostName host = state_.Resolve(dosFolder + ".");
  IndexedFolder folder;
  if (host.unmappedDrive == 0) {
    const std::size_t slash = host.path.find_last_of('/');
    const std::string hostFolder =
        slash == std::string::npos ? std::string() : host.path.substr(0, slash == 0 ? 1 : slash);
    // A folder is read only where it is the board's: an area's path, a
    // link or ".." may lead anywhere on the host.
    std::string canonical;
    if (char* real = ::realpath(hostFolder.empty() ? "." : hostFolder.c_str(), nullptr)) {
      canonical = real;
      std::free(real);
    }
    const FolderIndex::Inside inside = [this](const std::string& place) {
      return state_.names.InsideBoard(place);
    };
    if (!canonical.empty() && !state_.names.InsideBoard(canonical)) {
      folder.index = std::make_unique<FolderIndex>(hostFolder, FolderIndex::Unread{});
      lookupFailures_.push_back("the folder " + hostFolder + " (" + canonical +
                                ") lies outside the board, so it was not read: whether its files "
                                "are on disk is unknown (a drive's folder, VORTEL_DRIVE_<letter>, "
                                "is the board's)");
    } else {
      folder.index = std::make_unique<FolderIndex>(hostFolder, inside);
    }
    // A file's name is one segment of its path, so the path of every file
    // found here below the board's folder is this one's and the name.
    const std::string& path = folder.index->folder();
    const std::string probe = BelowFolder(
        state_.names.CurrentFolder(), (path.empty() ? state_.names.CurrentFolder() : path) + "/x");
    folder.isBelow = !probe.empty();
    if (folder.isBelow) folder.below = probe.substr(0, probe.size() - 1);
    if (const int err = folder.index->error(); err != 0) {
      lookupFailures_.push_back("cannot read the folder " +
                                (path.empty() ? std::string(".") : path) + " (" +
                                std::strerror(err) + "): whether its files are on disk is unknown");
    }
    if (const std::size_t out = folder.index->LinksOut(); out != 0) {
      // The folder as the board names it, where it lies below the board's.
      const std::string named = !folder.isBelow ? path
                                : folder.below.empty()
                                    ? std::string(".")
                                    : folder.below.substr(0, folder.below.size() - 1);
      std::string first;
      folder.index->ForEachLinkOut([&](std::uint32_t entry) {
        if (first.empty()) first = std::string(folder.index->NameOf(entry));
      });
      lookupFailures_.push_back(
          "the folder " + named + " holds " +
          (out == 1 ? std::string("a symbolic link") : std::to_string(out) + " symbolic links") +
          (out == 1 ? " that leads" : " that lead") + " out of the board (" + first +
          (out == 1 ? "" : ", ...") + "), not followed: whether " +
          (out == 1 ? "that file is" : "those files are") + " on disk is unknown");
    }
  }
  return folders_.emplace(dosFolder, std::move(folder)).first->second;
}

bool PosixNameFinder::PlainName(std::string_view name) {
  for (const char c : name) {
    if (c == '\\' || c == '/' || c == '\0') return false;
  }
  return !name.empty();
}

}  // namespace vortel::platform::posix
