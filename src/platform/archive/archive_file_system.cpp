/*
 * Lets a board packed in an archive be read through the same FileSystem interface as a board in a
 * folder, while outputs go to the host's file system. OpenBoard tells the cases apart; for an
 * archive, the member paths become a tree of nodes, and ChooseBoard must then fix the board's
 * folder and the drives before names are resolved. Opened members are served from bytes held under
 * a handle, and handles not found there are passed on to outputs_. Output paths leading into the
 * archive are refused, and expected header and list files are read before the first output is
 * made.
 */
#include "platform/archive/archive_file_system.h"
#include "platform/dos_name_rules.h"

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/dos_error.h"
#include "support/run_stop.h"
#include "support/settings.h"

namespace vortel::platform::archive {
namespace {

using dos::CutTo83;
using dos::IsLetter;
using dos::IsSeparator;
using dos::SameIgnoringCase;
using dos::Upper;

// realpath allocates its result when given a null buffer, hence the free. An empty string means
// the path could not be resolved, so callers must not take two empty results for the same file.
std::string Canonical(const std::string& path) {
  char* real = ::realpath(path.c_str(), nullptr);
  if (real == nullptr) return {};
  std::string result(real);
  std::free(real);
  return result;
}

// A folder given after "//" made as the table keeps paths.
std::string PlainFolder(std::string_view folder) {
  std::string plain;
  std::size_t at = 0;
  // The bound includes the size so that the last part needs no special case; at then moves past
  // the end and stops the loop. "a//./b/" becomes "a/b", while ".." parts are kept for Walk to
  // handle.
  while (at <= folder.size()) {
    std::size_t end = at;
    while (end < folder.size() && !IsSeparator(folder[end])) ++end;
    const std::string_view part = folder.substr(at, end - at);
    at = end + 1;
    if (part.empty() || part == ".") continue;
    if (!plain.empty()) plain += '/';
    plain.append(part);
  }
  return plain;
}

}  // namespace

// Links are indexes into nodes_, not pointers, so they survive growth of the vector. Node 0 is the
// archive's top, with no name and no parent; a folder known only from the paths of its members
// keeps SIZE_MAX as member.
struct ArchiveFileSystem::Node {
  std::string name;
  std::uint32_t parent = kNoNode;
  bool folder = true;
  std::size_t member = SIZE_MAX;  // its member, if the archive has one for it
  std::vector<std::uint32_t> children;
};

// A folder of the archive asked about: the index of its names, made once,
// which any thread may then read.
struct ArchiveFileSystem::Finder final : FolderFinder {
  std::unique_ptr<FolderIndex> index;
  std::string below;  // its path below the board's folder, ending in "/"
  bool isBelow = false;

  // A name with a separator or NUL, or an empty one, cannot be an entry of this one folder, so the
  // index is not consulted.
  Answer Find(std::string_view fileName, std::string& boardPath) const override {
    boardPath.clear();
    for (const char c : fileName) {
      if (c == '\\' || c == '/' || c == '\0') return Answer::AskTheHost;
    }
    if (fileName.empty()) return Answer::AskTheHost;
    switch (Look(fileName, boardPath)) {
      case OnDisk::Yes:
        return Answer::Found;
      case OnDisk::No:
        return Answer::NotFound;
      case OnDisk::Unknown:
        break;
    }
    return Answer::Unknown;
  }
  // A file in a folder outside the board's is still found, but boardPath stays empty for it. The
  // path uses the name the index reports rather than the one asked for.
  OnDisk Look(std::string_view fileName, std::string& boardPath) const {
    boardPath.clear();
    std::string_view hostName;
    const OnDisk answer = index->Look(fileName, hostName);
    if (answer == OnDisk::Yes && isBelow) boardPath.assign(below).append(hostName);
    return answer;
  }
};

BoardOpening OpenBoard(const std::string& board, FileSystem& outputs,
                       const Environment& environment) {
  BoardOpening opening;
  struct stat st;
  std::string path = board;
  std::string folder;
  bool pick = false;
  if (::stat(path.c_str(), &st) != 0) {
    // ARCHIVE//FOLDER: the last "//" after which the archive is a file.
    for (std::size_t at = board.rfind("//"); at != std::string::npos && at > 0;
         at = board.rfind("//", at - 1)) {
      // For "a.zip//x//y" the first try is "a.zip//x" and the next "a.zip", so the longest head
      // that is a regular file wins and the rest names the folder.
      const std::string head = board.substr(0, at);
      if (::stat(head.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        path = head;
        folder = board.substr(at + 2);
        pick = true;
        break;
      }
      if (at == 0) break;
    }
    if (!pick) {
      // No board there, as when FILEDIR.SL2 is missing: a usage error.
      opening.exitCode = 1;
      opening.words = "--board: " + board + ": " + std::strerror(errno);
      return opening;
    }
  }
  // st describes the board itself or, after a pick, the archive found in front of "//".
  if (S_ISDIR(st.st_mode)) {
    opening.files = MakePosixFileSystemFor(path);
    return opening;
  }
  auto members = std::make_unique<ArchiveMembers>(path);
  if (members->fault() != Fault::None) {
    opening.exitCode = ExitCodeOf(members->fault());
    opening.words = members->words();
    return opening;
  }
  auto files = std::make_unique<ArchiveFileSystem>(std::move(members), outputs, environment);
  // This needs only the tree, so it can run before a board is chosen.
  const std::vector<std::string> boards = files->BoardFolders();
  auto named = [](const std::vector<std::string>& list) {
    std::string words;
    for (const std::string& one : list) {
      if (!words.empty()) words += ", ";
      // A board at the archive's top has an empty path, shown as "." so that it stays visible in
      // the list.
      words += one.empty() ? std::string(".") : Shown(one);
    }
    return words;
  };
  if (pick) {
    // The folder is normalized first, because ChooseBoard compares whole paths as text.
    if (!files->ChooseBoard(PlainFolder(folder))) {
      opening.exitCode = 1;
      opening.words = path + " holds no FILEDIR.SL2 in " + Shown(folder) +
                      (boards.empty() ? std::string() : "; its boards: " + named(boards));
      return opening;
    }
  } else if (boards.empty()) {
    opening.exitCode = 1;
    opening.words = path + " holds no FILEDIR.SL2, in any folder";
    return opening;
  } else if (boards.size() > 1) {
    // With several boards none is picked; the message lists them and shows how to name one.
    opening.exitCode = 1;
    opening.words = path + " holds " + std::to_string(boards.size()) + " boards, in " +
                    named(boards) + "; name one with --board=" + path + "//FOLDER";
    return opening;
  } else {
    // The path comes from BoardFolders itself, so it matches exactly and the result needs no
    // check.
    files->ChooseBoard(boards.front());
  }
  opening.files = std::move(files);
  return opening;
}

// archiveReal_ reads through members_, so members_ must be declared before it in the class:
// members are initialized in order of declaration, not in the order written here.
ArchiveFileSystem::ArchiveFileSystem(std::unique_ptr<ArchiveMembers> members, FileSystem& outputs,
                                     const Environment& environment)
    : members_(std::move(members)),
      outputs_(outputs),
      archiveReal_(Canonical(members_->path())),
      environment_(environment) {
  BuildTree();
  // Until ChooseBoard fills them, drives lead to no node, so a name with a drive letter must not
  // be resolved before that call.
  drives_.fill(kNoNode);
}

// Defined here because Node and Finder are complete only in this source, and destroying the
// containers that own them needs the full types.
ArchiveFileSystem::~ArchiveFileSystem() = default;

// Enters each member path part by part, making folders the archive does not list itself.
// "SL/FILEDIR.SL2" gives a node SL under node 0 and a file node under SL.
void ArchiveFileSystem::BuildTree() {
  nodes_.clear();
  nodes_.emplace_back();
  const std::vector<Member>& members = members_->members();
  for (std::size_t m = 0; m < members.size(); ++m) {
    const std::string& path = members[m].path;
    std::uint32_t at = 0;
    std::size_t from = 0;
    for (;;) {
      const std::size_t slash = path.find('/', from);
      const bool last = slash == std::string::npos;
      const std::string_view part(path.data() + from, (last ? path.size() : slash) - from);
      std::uint32_t child = kNoNode;
      for (const std::uint32_t c : nodes_[at].children) {
        // The comparison is exact, so names differing only in letter case become separate nodes;
        // choosing between them is left to Child.
        if (nodes_[c].name == part) {
          child = c;
          break;
        }
      }
      if (child == kNoNode) {
        child = static_cast<std::uint32_t>(nodes_.size());
        Node node;
        node.name.assign(part);
        node.parent = at;
        nodes_.push_back(std::move(node));
        // push_back may have moved the nodes, so the parent is reached through its index again
        // instead of a reference kept from before.
        nodes_[at].children.push_back(child);
      }
      at = child;
      if (last) break;
      from = slash + 1;
    }
    // Only the last part takes the member and its kind. If two members have the same path, the
    // later one replaces the earlier.
    nodes_[at].member = m;
    nodes_[at].folder = members[m].folder;
  }
}

std::vector<std::string> ArchiveFileSystem::BoardFolders() const {
  std::vector<std::string> boards;
  for (std::uint32_t n = 0; n < nodes_.size(); ++n) {
    if (!nodes_[n].folder) continue;
    for (const std::uint32_t c : nodes_[n].children) {
      if (!nodes_[c].folder && SameIgnoringCase(nodes_[c].name, "FILEDIR.SL2")) {
        boards.push_back(PathOf(n));
        // One match is enough; without this, a folder holding the file in two letter cases would
        // be listed twice.
        break;
      }
    }
  }
  // ChooseBoard relies on this order to take the least case variant first.
  std::sort(boards.begin(), boards.end());
  return boards;
}

bool ArchiveFileSystem::ChooseBoard(std::string_view folder) {
  const std::vector<std::string> boards = BoardFolders();
  // The spelling given first, then any letter case, the least in byte order.
  const std::string* chosen = nullptr;
  for (const std::string& board : boards) {
    if (board == folder) chosen = &board;
  }
  for (const std::string& board : boards) {
    // Once something is chosen this no longer applies, so an exact match stands and otherwise the
    // first variant in sorted order is kept.
    if (chosen == nullptr && SameIgnoringCase(board, folder)) chosen = &board;
  }
  if (chosen == nullptr) return false;
  std::uint32_t at = 0;
  // Walks down from the top by exact names, which must exist since the path was built from these
  // nodes. An empty path skips the loop and leaves the archive's top as the board.
  for (std::size_t from = 0; from < chosen->size();) {
    std::size_t slash = chosen->find('/', from);
    if (slash == std::string::npos) slash = chosen->size();
    const std::string_view part(chosen->data() + from, slash - from);
    for (const std::uint32_t c : nodes_[at].children) {
      if (nodes_[c].folder && nodes_[c].name == part) at = c;
    }
    from = slash + 1;
  }
  board_ = at;
  // A drive is the archive's folder its variable names, else the board's.
  drives_.fill(board_);
  mappedDrives_.fill(false);
  for (int d = 0; d < 26; ++d) {
    const auto it = environment_.find(DriveVariable(static_cast<char>('A' + d)));
    // The drive then stays on the board's folder and unmapped, which lets Resolve try its other
    // readings of a rooted path.
    if (it == environment_.end() || it->second.empty()) continue;
    // A path from the archive's top.
    bool missing = false;
    // Resolve starts from board_, so it is set to the top for this one lookup and must be restored
    // right after. The added "/." makes the last real part an inner one, so a folder is taken even
    // where a file has a matching name.
    const std::uint32_t saved = board_;
    board_ = 0;
    const std::uint32_t node = Resolve(PlainFolder(it->second) + "/.", missing);
    board_ = saved;
    if (node != kNoNode && nodes_[node].folder) {
      drives_[d] = node;
      mappedDrives_[d] = true;
    }
  }
  // Finders were built for the former board and drives. lastFinder_ points into the map, so it has
  // to be reset together with it.
  finders_.clear();
  lastFinder_ = nullptr;
  return true;
}

// Climbs to the top, then joins the names in reverse. The top itself gives an empty string, and no
// path ends in "/", unlike those of PathBelowBoard.
std::string ArchiveFileSystem::PathOf(std::uint32_t node) const {
  std::vector<std::uint32_t> up;
  for (std::uint32_t n = node; n != 0 && n != kNoNode; n = nodes_[n].parent) up.push_back(n);
  std::string path;
  for (auto it = up.rbegin(); it != up.rend(); ++it) {
    if (!path.empty()) path += '/';
    path += nodes_[*it].name;
  }
  return path;
}

// The path of a node below the board's folder, ending in "/" for a folder
// ("" for the board's own); "\n" when it lies outside it.
std::string ArchiveFileSystem::PathBelowBoard(std::uint32_t node) const {
  std::vector<std::uint32_t> up;
  std::uint32_t n = node;
  // The board is tested before the top, so a board at node 0 works too. With the board in SL, the
  // node SL/FILES/A gives "FILES/A/".
  for (; n != board_ && n != 0 && n != kNoNode; n = nodes_[n].parent) up.push_back(n);
  if (n != board_) return "\n";
  std::string path;
  for (auto it = up.rbegin(); it != up.rend(); ++it) path += nodes_[*it].name + '/';
  return path;
}

// As on disk: the spelling given, else its least case variant in byte order
// (a folder when one is wanted); then the same for the name cut to 8.3.
std::uint32_t ArchiveFileSystem::Child(std::uint32_t folder, std::string_view name,
                                       bool wantFolder) const {
  const std::string cut = CutTo83(name);
  const std::string_view tries[2] = {name, cut};
  for (std::size_t t = 0; t < 2; ++t) {
    // A name that already fits would only repeat the first pass.
    if (t == 1 && cut == name) break;
    std::uint32_t best = kNoNode;
    for (const std::uint32_t c : nodes_[folder].children) {
      const Node& node = nodes_[c];
      if (wantFolder && !node.folder) continue;
      // An exact match ends the search at once, while case variants compete until the loop ends.
      // Asked for "readme.txt" among "Readme.txt" and "README.TXT", it returns the latter, since
      // 'E' sorts before 'e'.
      if (node.name == tries[t]) return c;
      if (SameIgnoringCase(node.name, tries[t]) &&
          (best == kNoNode || node.name < nodes_[best].name))
        best = c;
    }
    if (best != kNoNode) return best;
  }
  return kNoNode;
}

// Follows parts, beginning at index from, down from node at. missingFolder tells the caller which
// failure it was: true when an inner part is missing, false when only the last one is.
std::uint32_t ArchiveFileSystem::Walk(std::uint32_t at, const std::vector<std::string_view>& parts,
                                      std::size_t from, bool& missingFolder) const {
  missingFolder = false;
  for (std::size_t i = from; i < parts.size(); ++i) {
    const bool wantFolder = i + 1 < parts.size();
    if (parts[i] == ".") continue;
    if (parts[i] == "..") {
      // There is nothing above the archive's top, so climbing out of it fails instead of staying
      // there.
      if (at == 0) {
        missingFolder = wantFolder;
        return kNoNode;
      }
      at = nodes_[at].parent;
      continue;
    }
    if (!nodes_[at].folder) {
      missingFolder = true;
      return kNoNode;
    }
    const std::uint32_t next = Child(at, parts[i], wantFolder);
    if (next == kNoNode) {
      missingFolder = wantFolder;
      return kNoNode;
    }
    at = next;
  }
  return at;
}

// Turns a DOS name into a node. Relative names start at the board's folder, and a drive letter
// replaces that start with the drive's folder, even without a separator after the colon.
std::uint32_t ArchiveFileSystem::Resolve(std::string_view dosName, bool& missingFolder) const {
  missingFolder = false;
  std::string_view rest = dosName;
  std::uint32_t at = board_;
  std::uint32_t root = board_;
  bool mapped = false;
  if (rest.size() >= 2 && rest[1] == ':' && IsLetter(rest[0])) {
    const auto drive = static_cast<std::size_t>(Upper(rest[0]) - 'A');
    root = drives_[drive];
    mapped = mappedDrives_[drive];
    at = root;
    rest.remove_prefix(2);
  }
  const bool rooted = !rest.empty() && IsSeparator(rest.front());
  if (rooted) at = root;
  std::vector<std::string_view> parts;
  while (!rest.empty()) {
    std::size_t end = 0;
    while (end < rest.size() && !IsSeparator(rest[end])) ++end;
    // Empty parts are dropped, so repeated and trailing separators make no difference.
    if (end > 0) parts.push_back(rest.substr(0, end));
    rest.remove_prefix(end < rest.size() ? end + 1 : end);
  }
  if (!rooted || mapped) return Walk(at, parts, 0, missingFolder);
  // A path from a drive's root that no variable maps: the board's folder
  // stands for the folder of the drive that held FILEDIR.SL2. Its first
  // parts that name the board's own folder and those above it in the
  // archive (C:\SL\ for a board in SL/) are that folder; else the path is
  // looked up from the board's folder, and then without its first part,
  // the folder an archive made inside the board's folder leaves out.
  std::size_t named = 0;
  for (std::size_t k = parts.size(); k-- > 0 && named == 0;) {
    std::uint32_t n = board_;
    std::size_t i = k + 1;
    while (i > 0 && n != 0 && SameIgnoringCase(nodes_[n].name, parts[i - 1])) {
      n = nodes_[n].parent;
      --i;
    }
    if (i == 0) named = k + 1;
  }
  if (named > 0) {
    // A failure here is not final; the two readings below are still tried.
    const std::uint32_t found = Walk(board_, parts, named, missingFolder);
    if (found != kNoNode) return found;
  }
  const std::uint32_t whole = Walk(board_, parts, 0, missingFolder);
  if (whole != kNoNode || parts.size() < 2) return whole;
  bool missingWithout = false;
  const std::uint32_t without = Walk(board_, parts, 1, missingWithout);
  // The flag still holds the failure of the whole path, so success clears it. If both walks fail,
  // the first one's flag is what the caller sees.
  if (without != kNoNode) missingFolder = false;
  return without != kNoNode ? without : whole;
}

// Keeps one finder for each spelling of a folder. A null result is stored too, so a folder that
// does not exist is resolved only once.
ArchiveFileSystem::Finder* ArchiveFileSystem::FinderOfFolder(std::string_view dosFolder) {
  const auto it = finders_.find(dosFolder);
  if (it != finders_.end()) return it->second.get();
  bool missing = false;
  // FolderOf passes text ending in a separator, a bare drive such as "C:", or nothing; the added
  // "." makes each of them a path to the folder itself.
  const std::uint32_t node = Resolve(std::string(dosFolder) + ".", missing);
  std::unique_ptr<Finder> finder;
  if (node != kNoNode && nodes_[node].folder) {
    finder = std::make_unique<Finder>();
    std::vector<FolderIndex::Listed> listed;
    const std::vector<Member>& members = members_->members();
    for (const std::uint32_t c : nodes_[node].children) {
      FolderIndex::Listed entry;
      entry.name = nodes_[c].name;
      entry.regular = !nodes_[c].folder;
      if (entry.regular && nodes_[c].member != SIZE_MAX) {
        entry.size = members[nodes_[c].member].size;
        entry.sizeKnown = members[nodes_[c].member].sizeKnown;
      }
      listed.push_back(std::move(entry));
    }
    finder->index = std::make_unique<FolderIndex>(PathOf(node), listed);
    finder->below = PathBelowBoard(node);
    finder->isBelow = finder->below != "\n";
    if (!finder->isBelow) finder->below.clear();
  }
  // Taken before the move. The map owns the finder through a pointer, so its address stays the
  // same when more entries are added.
  Finder* found = finder.get();
  finders_.emplace(std::string(dosFolder), std::move(finder));
  return found;
}

// Splits a name into its folder and, from fileAt on, its file name. The result is null for a name
// with a NUL, for one without a file part, and for a folder that does not resolve.
ArchiveFileSystem::Finder* ArchiveFileSystem::FolderOf(std::string_view name, std::size_t& fileAt) {
  fileAt = 0;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (IsSeparator(name[i])) fileAt = i + 1;
    if (name[i] == '\0') return nullptr;
  }
  if (fileAt == 0 && name.size() >= 2 && name[1] == ':') fileAt = 2;
  if (fileAt >= name.size()) return nullptr;
  const std::string_view folder = name.substr(0, fileAt);
  // A run of names in the same folder skips the map lookup. A null result is not reused here, but
  // the map answers it.
  if (lastFinder_ == nullptr || folder != lastDosFolder_) {
    lastDosFolder_.assign(folder);
    lastFinder_ = FinderOfFolder(folder);
  }
  return lastFinder_;
}

// Does not return, so callers go on without testing the failed result again.
[[noreturn]] void ArchiveFileSystem::StopOnFault() const {
  StopWithConsoleMessage(std::string(settings::kHostPrefix) + members_->words(),
                         ExitCodeOf(members_->fault()));
}

// Null means the handle is not one of the archive's; the calls below then hand it to outputs_.
ArchiveFileSystem::Open* ArchiveFileSystem::Opened(FileHandle handle) {
  const auto it = opens_.find(handle);
  return it != opens_.end() ? &it->second : nullptr;
}

int ArchiveFileSystem::OpenData(const std::string& name, FileHandle& handle) {
  handle = kNoFile;
  if (name.empty() || name.find('\0') != std::string::npos) return kFileNotFound;
  bool missingFolder = false;
  const std::uint32_t node = Resolve(name, missingFolder);
  // Keeps the two DOS errors apart: a missing folder on the way, or just a missing file.
  if (node == kNoNode) return missingFolder ? kPathNotFound : kFileNotFound;
  if (nodes_[node].folder || nodes_[node].member == SIZE_MAX) return kAccessDenied;
  std::shared_ptr<MemberBytes> bytes = members_->Bytes(nodes_[node].member);
  if (bytes == nullptr) StopOnFault();
  // Handles given out here must differ from those of outputs_, because opens_ is asked first and
  // would capture a shared number.
  handle = nextHandle_++;
  opens_[handle] = Open{std::move(bytes), 0};
  return kNoError;
}

int ArchiveFileSystem::OpenText(const std::string& name, FileHandle& handle) {
  handle = kNoFile;
  if (name.empty()) return outputs_.OpenText(name, handle);
  const int err = OpenData(name, handle);
  // Only the two not-found errors lead to the host. A folder of that name in the archive still
  // reports access denied.
  if (err != kFileNotFound && err != kPathNotFound) return err;
  // Not in the board: a file of this host, as typed.
  struct stat st;
  if (::stat(name.c_str(), &st) == 0) return outputs_.OpenText(name, handle);
  // With no such file on the host either, the error from the archive lookup is the one reported.
  return err;
}

int ArchiveFileSystem::Seek(FileHandle handle, std::uint64_t position) {
  Open* open = Opened(handle);
  if (open == nullptr) return outputs_.Seek(handle, position);
  // Any position is accepted, even past the end; a read from there yields zero bytes without an
  // error.
  open->position = position;
  return kNoError;
}

bool ArchiveFileSystem::SkipHole(FileHandle handle) {
  return Opened(handle) == nullptr && outputs_.SkipHole(handle);
}

int ArchiveFileSystem::Read(FileHandle handle, void* buffer, std::size_t count, std::size_t& got) {
  Open* open = Opened(handle);
  if (open == nullptr) return outputs_.Read(handle, buffer, count, got);
  const int err = ReadAt(handle, open->position, buffer, count, got);
  // ReadAt leaves position alone, so Read moves it by the bytes really delivered, which may be
  // fewer than count.
  open->position += got;
  return err;
}

int ArchiveFileSystem::Size(FileHandle handle, std::uint64_t& size) {
  Open* open = Opened(handle);
  if (open == nullptr) return outputs_.Size(handle, size);
  size = open->bytes->size();
  return kNoError;
}

int ArchiveFileSystem::Close(FileHandle handle) {
  // Erasing also gives up this handle's share of the member's bytes. A result of zero means the
  // handle was not ours.
  if (opens_.erase(handle) != 0) return kNoError;
  return outputs_.Close(handle);
}

HostStatus ArchiveFileSystem::CloseOutput(FileHandle handle) {
  if (opens_.erase(handle) != 0) return kNoError;
  return outputs_.CloseOutput(handle);
}

int ArchiveFileSystem::ReadAt(FileHandle handle, std::uint64_t position, void* buffer,
                              std::size_t count, std::size_t& got) {
  Open* open = Opened(handle);
  if (open == nullptr) return outputs_.ReadAt(handle, position, buffer, count, got);
  const std::uint64_t size = open->bytes->size();
  // Testing position first keeps size - position from wrapping below zero. With 100 bytes,
  // position 90 and count 20, got is 10; a short read is no error.
  got = position >= size
            ? 0
            : static_cast<std::size_t>(std::min<std::uint64_t>(count, size - position));
  if (got > 0) std::memcpy(buffer, open->bytes->data() + position, got);
  return kNoError;
}

int ArchiveFileSystem::GatherAt(FileHandle handle, std::uint64_t position, std::size_t recordLength,
                                std::size_t count, std::size_t fieldOffset, std::size_t fieldSize,
                                void* out) {
  Open* open = Opened(handle);
  if (open == nullptr) {
    return outputs_.GatherAt(handle, position, recordLength, count, fieldOffset, fieldSize, out);
  }
  const std::uint64_t size = open->bytes->size();
  // Whole records are required, unlike in ReadAt. Dividing avoids an overflow that count *
  // recordLength could have: with 1000 bytes, position 100 and records of 128, 900 / 128 is 7, so
  // a count of 8 fails.
  if (fieldOffset + fieldSize > recordLength || position > size ||
      (size - position) / (recordLength == 0 ? 1 : recordLength) < count)
    return kDiskReadError;
  auto* to = static_cast<std::uint8_t*>(out);
  // Takes one field from each record and packs them without gaps, so out needs room for count *
  // fieldSize bytes.
  for (std::size_t i = 0; i < count; ++i) {
    std::memcpy(to + i * fieldSize, open->bytes->data() + position + i * recordLength + fieldOffset,
                fieldSize);
  }
  return kNoError;
}

int ArchiveFileSystem::MapData(FileHandle handle, DataView& view) {
  Open* open = Opened(handle);
  if (open == nullptr) return outputs_.MapData(handle, view);
  // The view points straight at the bytes held by the open entry, so it should not be used after
  // the handle is closed.
  view.bytes = open->bytes->data();
  view.size = open->bytes->size();
  return kNoError;
}

void ArchiveFileSystem::AdviseData(FileHandle handle, Access access) {
  if (Opened(handle) == nullptr) outputs_.AdviseData(handle, access);
}

// Whether path, or a folder on its way, is the archive itself.
bool ArchiveFileSystem::IntoArchive(const std::string& path) const {
  // Without this, path prefixes that do not exist would also give an empty string and seem equal
  // to the archive.
  if (archiveReal_.empty()) return false;
  // Tests each prefix that ends before a separator, then the whole path: "out", "out/a.zip" and
  // "out/a.zip/x" for the last of these. Links are resolved, so another route to the archive is
  // noticed too.
  for (std::size_t end = 0; end <= path.size(); ++end) {
    if (end < path.size() && !IsSeparator(path[end])) continue;
    if (end == 0) continue;
    if (Canonical(path.substr(0, end)) == archiveReal_) return true;
  }
  return false;
}

// Remembers the refusal so that ClashingInput can name the archive; clashes found by the host are
// still reported by outputs_.
int ArchiveFileSystem::Clash() {
  clashed_ = true;
  return kOverwritesInput;
}

std::string ArchiveFileSystem::ClashingInput() {
  return clashed_ ? members_->path() : outputs_.ClashingInput();
}

// The function is only stored here and is called when the inputs are prepared. The lambda given to
// outputs_ captures this object, which must therefore live as long as outputs_ may call it.
void ArchiveFileSystem::ExpectInputs(std::function<PossibleInputs()> names) {
  expected_ = std::move(names);
  prepared_ = false;
  // The host's guard hears of this host's inputs only: the archive itself,
  // and the header and list files that are not in it.
  outputs_.ExpectInputs([this]() {
    PrepareInputs();
    return hostInputs_;
  });
}

// The header and list files the run may read, once, before its first
// output is made: those in the archive are read now, all in one pass, so
// that a damaged one stops the run before any listing; the others are this
// host's, for its guard.
void ArchiveFileSystem::PrepareInputs() {
  if (prepared_) return;
  // Set before the work, so later calls, from output methods or the guard's lambda, return at once
  // and use hostInputs_ as it stands.
  prepared_ = true;
  hostInputs_ = {{members_->path(), true}};
  if (!expected_) return;
  std::vector<std::size_t> wanted;
  // Emptying expected_ as it is called makes sure the names are asked for once and frees whatever
  // the function held.
  for (PossibleInput& input : std::exchange(expected_, nullptr)()) {
    if (!input.text || input.name.empty()) continue;
    bool missing = false;
    const std::uint32_t node = Resolve(input.name, missing);
    // The same lookup as in OpenText, so a name found in the archive here is also opened from it
    // later. The rest go to the host's list.
    if (node != kNoNode && !nodes_[node].folder && nodes_[node].member != SIZE_MAX) {
      wanted.push_back(nodes_[node].member);
    } else {
      hostInputs_.push_back(std::move(input));
    }
  }
  if (!members_->ReadMembers(std::move(wanted))) StopOnFault();
}

HostStatus ArchiveFileSystem::CreateListing(const std::string& name, FileHandle& handle) {
  handle = kNoFile;
  // The clash test comes before PrepareInputs, so a refused name costs no reading of members. An
  // empty name is no path to test and goes on to outputs_.
  if (!name.empty() && IntoArchive(name)) return Clash();
  PrepareInputs();
  return outputs_.CreateListing(name, handle);
}

// This and the next two methods keep one order: refuse a folder inside the archive, read the
// expected inputs, then let outputs_ create the file. Creating first would leave an output behind
// when a damaged member stops the run.
HostStatus ArchiveFileSystem::CreateInFolder(const std::string& folder, const std::string& name,
                                             std::string_view mark, FileHandle& handle) {
  handle = kNoFile;
  if (IntoArchive(folder)) return Clash();
  PrepareInputs();
  return outputs_.CreateInFolder(folder, name, mark, handle);
}

HostStatus ArchiveFileSystem::ReplaceInFolder(const std::string& folder, const std::string& name,
                                              std::string_view mark, FileHandle& handle) {
  handle = kNoFile;
  if (IntoArchive(folder)) return Clash();
  PrepareInputs();
  return outputs_.ReplaceInFolder(folder, name, mark, handle);
}

HostStatus ArchiveFileSystem::StageInFolder(const std::string& folder, const std::string& name,
                                            std::string_view mark, FileHandle& handle) {
  handle = kNoFile;
  if (IntoArchive(folder)) return Clash();
  PrepareInputs();
  return outputs_.StageInFolder(folder, name, mark, handle);
}

// Unlike the creating methods, this does not prepare the inputs, so a lock can be taken before any
// expected member is read.
HostStatus ArchiveFileSystem::LockFolder(const std::string& folder, std::string_view mark,
                                         bool wait) {
  if (IntoArchive(folder)) return Clash();
  return outputs_.LockFolder(folder, mark, wait);
}

HostStatus ArchiveFileSystem::MakeFreshFolder(const std::string& path) {
  if (IntoArchive(path)) return Clash();
  // A new folder counts as output, so damaged inputs must stop the run before it is made.
  PrepareInputs();
  return outputs_.MakeFreshFolder(path);
}

bool ArchiveFileSystem::FileExists(const std::string& name) {
  std::string boardPath;
  return FindFile(name, boardPath);
}

// True with an empty boardPath means the file exists but lies outside the board's folder.
bool ArchiveFileSystem::FindFile(const std::string& name, std::string& boardPath) {
  boardPath.clear();
  std::size_t fileAt = 0;
  const Finder* finder = FolderOf(name, fileAt);
  if (finder == nullptr) return false;
  return finder->Look(std::string_view(name).substr(fileAt), boardPath) == OnDisk::Yes;
}

// The two parts are joined as they are, so folder must bring its own separator. The caller's
// scratch keeps its capacity between calls, and an uncertain answer comes back as No.
OnDisk ArchiveFileSystem::FindFileIn(std::string_view folder, std::string_view fileName,
                                     std::string& scratch, std::string& boardPath) {
  scratch.assign(folder);
  scratch.append(fileName);
  return FindFile(scratch, boardPath) ? OnDisk::Yes : OnDisk::No;
}

const FolderFinder* ArchiveFileSystem::FinderFor(std::string_view folder) {
  // The final separator is required because FinderOfFolder adds "." directly after the text.
  if (folder.empty() || !IsSeparator(folder.back()) || folder.find('\0') != std::string_view::npos)
    return nullptr;
  return FinderOfFolder(folder);
}

// The index belongs to the finder kept in finders_, so the pointer ends with the next successful
// ChooseBoard.
FolderIndex* ArchiveFileSystem::IndexFor(std::string_view folder) {
  if (folder.find('\0') != std::string_view::npos) return nullptr;
  Finder* finder = FinderOfFolder(folder);
  return finder != nullptr ? finder->index.get() : nullptr;
}

// Gives the ARCHIVE//FOLDER form that OpenBoard accepts, or just the archive's path for a board at
// its top.
std::string ArchiveFileSystem::CurrentFolder() {
  const std::string below = PathOf(board_);
  return below.empty() ? members_->path() : members_->path() + "//" + below;
}

// An empty answer covers both a file and a name that does not resolve.
std::string ArchiveFileSystem::KindOfNonFile(const std::string& name) {
  bool missing = false;
  const std::uint32_t node = Resolve(name, missing);
  return node != kNoNode && nodes_[node].folder ? "a folder" : std::string();
}

}  // namespace vortel::platform::archive
