#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <atomic>
#include <map>
#include <system_error>
#include <thread>
#include <set>
#include <utility>
#include <vector>

#include "platform/cp437.h"
#include "platform/dos_error.h"
#include "platform/dos_names.h"
#include "platform/folder_index.h"
#include "platform/host.h"
#include "platform/mapped_gather.h"
#include "platform/replaced_file.h"
#include "platform/terminal_text.h"

namespace vortel::platform {
namespace {

// Which file a name reached: device and inode.
struct Identity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const Identity&) const = default;
};

Identity IdentityOf(const struct stat& st) { return {st.st_dev, st.st_ino}; }

// The host's calls end a name at its first NUL byte: a name that holds one
// would open some other file, so it is never passed on.
bool HoldsNul(const std::string& name) { return name.find('\0') != std::string::npos; }

// Opens name for reading and refuses anything but a regular file, so a
// board's file that names a FIFO, a device or a folder is never read or
// waited on. O_NONBLOCK keeps the open itself from waiting on a FIFO.
int OpenRegularForReading(const std::string& name, FileHandle& handle, Identity& identity) {
  handle = kNoFile;
  if (HoldsNul(name)) return kFileNotFound;
  int fd;
  do {
    fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    const int err = errno;
    // DOS tells a missing folder (path not found) from a missing file.
    if (err == ENOENT) {
      const std::size_t slash = name.find_last_of('/');
      struct stat folder;
      if (slash != std::string::npos && slash > 0 &&
          (::stat(name.substr(0, slash).c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode))) {
        return kPathNotFound;
      }
    }
    return DosErrorFromErrno(err, FileOp::Open);
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return kAccessDenied;
  }
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  handle = fd;
  identity = IdentityOf(st);
  return kNoError;
}

// Up to count bytes through one system call repeated: readPiece(to, want,
// done) transfers the next piece. got says how many came, fewer only at the
// end of the file.
template <class ReadPiece>
int ReadFully(void* buffer, std::size_t count, std::size_t& got, ReadPiece&& readPiece) {
  got = 0;
  auto* out = static_cast<unsigned char*>(buffer);
  while (got < count) {
    const ssize_t n = readPiece(out + got, count - got, got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return DosErrorFromErrno(errno, FileOp::Read);
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return kNoError;
}

std::string CurrentFolder() {
  char folder[PATH_MAX];
  return ::getcwd(folder, sizeof folder) != nullptr ? std::string(folder) : std::string();
}

// path relative to folder when it lies below it with no "." or ".." on
// the way; "" otherwise.
std::string BelowFolder(const std::string& folder, const std::string& path) {
  if (folder.empty() || path.size() <= folder.size() + 1 ||
      path.compare(0, folder.size(), folder) != 0 ||
      (folder.back() != '/' && path[folder.size()] != '/')) {
    return {};
  }
  std::string rest = path.substr(folder.size() + (folder.back() == '/' ? 0 : 1));
  for (std::size_t start = 0; start <= rest.size();) {
    std::size_t end = rest.find('/', start);
    if (end == std::string::npos) end = rest.size();
    const std::string_view segment(rest.data() + start, end - start);
    if (segment.empty() || segment == "." || segment == "..") return {};
    start = end + 1;
  }
  return rest;
}

std::string Value(const Environment& environment, const char* name) {
  auto it = environment.find(name);
  return it != environment.end() ? it->second : std::string();
}

class PosixFileSystem final : public FileSystem {
 public:
  explicit PosixFileSystem(const Environment& environment)
      : names_(environment, CurrentFolder()),
        utf8Locale_(LocaleUsesUtf8(Value(environment, "LC_ALL"), Value(environment, "LC_CTYPE"),
                                   Value(environment, "LANG"))) {
    InstallBusGuard();
    // A run-time error report goes to standard output wherever the listing
    // goes: a file there is written by the run whatever is asked for.
    struct stat out;
    if (::fstat(STDOUT_FILENO, &out) == 0 && S_ISREG(out.st_mode)) targets_.push_back(IdentityOf(out));
  }
  ~PosixFileSystem() override {
    for (auto& [fd, mapping] : mappings_) Unmap(mapping);
  }

  // The board's files name each other as DOS does; FILEDIR.SL2 is found the
  // same way in the current folder.
  int OpenData(const std::string& name, FileHandle& handle) override {
    handle = kNoFile;
    if (HoldsNul(name)) return kFileNotFound;
    if (name.empty()) return OpenInput(name, name, handle);
    return ForEachSpelling(name, handle, [&](const std::string& spelling) {
      return OpenDosName(spelling, name, handle);
    });
  }

  // Names the operator typed: the host's own spelling first, then as a DOS
  // name (the command line reaches us upper-cased).
  int OpenText(const std::string& name, FileHandle& handle) override {
    handle = kNoFile;
    if (HoldsNul(name)) return kFileNotFound;
    if (name.empty()) return OpenStandardInput(handle);
    return ForEachSpelling(name, handle, [&](const std::string& spelling) {
      struct stat st;
      if (::stat(spelling.c_str(), &st) == 0) return OpenInput(spelling, name, handle);
      return OpenDosName(spelling, name, handle);
    });
  }

  // A named listing that is or will be a regular file is written beside
  // its target and renamed over it at the close; devices and FIFOs, and a
  // file whose folder takes no new file, are written in place, the last
  // only once it is known to be none of the files the run reads.
  int CreateListing(const std::string& name, FileHandle& handle) override {
    handle = kNoFile;
    if (name.empty()) return CreateStandardOutputListing(handle);
    if (HoldsNul(name)) return kPathNotFound;
    const std::string path = FollowLinks(utf8Locale_ ? Cp437NameToUtf8(name) : name);
    struct stat st;
    const bool exists = ::stat(path.c_str(), &st) == 0;
    const bool regular = exists && S_ISREG(st.st_mode);
    if (regular) {
      if (int err = TakeTarget(IdentityOf(st)); err != 0) return err;
      // A listing the operator made read-only stays so, as an open for
      // writing would keep it.
      if (::access(path.c_str(), W_OK) != 0) return DosErrorFromErrno(errno, FileOp::Create);
    }
    if (!exists || regular) {
      auto replacement = std::make_unique<ReplacedFile>();
      const int fd = replacement->Begin(path, regular, regular ? st.st_mode : 0);
      if (fd >= 0) {
        replacements_[fd] = std::move(replacement);
        listings_.insert(fd);
        handle = fd;
        return kNoError;
      }
    }
    std::vector<Identity> possible;
    if (regular) {
      if (int err = PossibleInputIdentities(possible); err != 0) return err;
    }
    int fd;
    do {
      fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return DosErrorFromErrno(errno, FileOp::Create);
    struct stat opened;
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode)) {
      int err = TakeTarget(IdentityOf(opened), possible);
      if (err == 0 && ::ftruncate(fd, 0) != 0) err = DosErrorFromErrno(errno, FileOp::Create);
      if (err != 0) {
        ::close(fd);
        return err;
      }
    }
    listings_.insert(fd);
    handle = fd;
    return kNoError;
  }

  std::string ClashingInput() override { return clash_; }

  void ExpectInputs(std::function<PossibleInputs()> names) override {
    possibleInputs_ = std::move(names);
  }

  std::string KindOfNonFile(const std::string& name) override {
    if (name.empty() || HoldsNul(name)) return {};
    HostName host = names_.Resolve(name);
    struct stat st;
    if (host.unmappedDrive != 0 || ::stat(host.path.c_str(), &st) != 0) return {};
    if (S_ISDIR(st.st_mode)) return "a folder";
    if (S_ISFIFO(st.st_mode)) return "a FIFO";
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "a device";
    if (S_ISSOCK(st.st_mode)) return "a socket";
    return {};
  }

  int Seek(FileHandle handle, std::uint64_t position) override {
    if (::lseek(handle, static_cast<off_t>(position), SEEK_SET) < 0) {
      return DosErrorFromErrno(errno, FileOp::Seek);
    }
    return kNoError;
  }

  int Read(FileHandle handle, void* buffer, std::size_t count, std::size_t& got) override {
    return ReadFully(buffer, count, got, [handle](unsigned char* to, std::size_t want, std::size_t) {
      return ::read(handle, to, want);
    });
  }

  int ReadAt(FileHandle handle, std::uint64_t position, void* buffer, std::size_t count,
             std::size_t& got) override {
    return ReadFully(buffer, count, got,
                     [handle, position](unsigned char* to, std::size_t want, std::size_t done) {
                       return ::pread(handle, to, want,
                                      static_cast<off_t>(position) + static_cast<off_t>(done));
                     });
  }

  int GatherAt(FileHandle handle, std::uint64_t position, std::size_t recordLength,
               std::size_t count, std::size_t fieldOffset, std::size_t fieldSize,
               void* out) override {
    return gather_.Gather(handle, position, recordLength, count, fieldOffset, fieldSize, out);
  }

  int MapData(FileHandle handle, DataView& view) override {
    view = {};
    struct stat st;
    if (::fstat(handle, &st) != 0) return DosErrorFromErrno(errno, FileOp::Read);
    const std::uint64_t size = st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    // A small file comes whole with one read, which costs less than a
    // mapping's set-up and tear-down.
    if (size < kSmallestMapped || size > SIZE_MAX) return kNoMapping;
    void* base = ::mmap(nullptr, static_cast<std::size_t>(size), PROT_READ, MAP_SHARED, handle, 0);
    if (base == MAP_FAILED) return kNoMapping;
    if (!RegisterMapping(base, static_cast<std::size_t>(size))) {
      ::munmap(base, static_cast<std::size_t>(size));
      return kNoMapping;
    }
    Mapping& mapping = mappings_[handle];
    Unmap(mapping);
    mapping.base = base;
    mapping.length = static_cast<std::size_t>(size);
    view = {static_cast<const std::uint8_t*>(base), size};
    return kNoError;
  }

  void AdviseData(FileHandle handle, Access access) override {
    auto it = mappings_.find(handle);
    if (it == mappings_.end()) return;
    // Only the bytes the file really holds are read ahead: the records of a
    // sparse or huge file whose tree reaches few of them are far apart, and
    // reading ahead of each would fill memory with pages no walk reads.
    struct stat st;
    const bool dense = ::fstat(handle, &st) == 0 &&
                       static_cast<std::uint64_t>(st.st_blocks) * 512 + PageSize() >=
                           static_cast<std::uint64_t>(it->second.length);
    const int advice = access == Access::Forward && dense ? MADV_SEQUENTIAL
                       : access == Access::Whole          ? MADV_WILLNEED
                                                          : MADV_RANDOM;
    ::madvise(it->second.base, it->second.length, advice);
#ifdef MADV_POPULATE_READ
    // A walk forwards reads every page: their page tables are filled at
    // once rather than fault by fault (where the kernel can; else faults),
    // and not without bound.
    if ((access == Access::Forward || access == Access::Backward) && dense) {
      StartFilling(it->second, std::min(it->second.length, kMostPopulated), access == Access::Backward);
    }
#endif
  }

  int Write(FileHandle handle, const void* data, std::size_t count) override {
    // After a clash nothing more reaches the target.
    if (clashed_ && listings_.count(handle) != 0) return kNoError;
    const auto* in = static_cast<const unsigned char*>(data);
    std::size_t done = 0;
    while (done < count) {
      ssize_t n = ::write(handle, in + done, count - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        return DosErrorFromErrno(errno, FileOp::Write);
      }
      if (n == 0) return kDiskWriteError;
      done += static_cast<std::size_t>(n);
    }
    return kNoError;
  }

  int Close(FileHandle handle) override {
    if (listings_.erase(handle) != 0) {
      auto it = replacements_.find(handle);
      if (it != replacements_.end()) {
        const std::unique_ptr<ReplacedFile> replacement = std::move(it->second);
        replacements_.erase(it);
        if (clashed_) {
          replacement->Discard();
          return kNoError;
        }
        const int err = replacement->Commit();
        return err != 0 ? DosErrorFromErrno(err, FileOp::Close) : kNoError;
      }
    }
    // The standard streams stay open for the report that may follow.
    if (handle <= STDERR_FILENO) return kNoError;
    gather_.Forget(handle);
    if (auto it = mappings_.find(handle); it != mappings_.end()) {
      Unmap(it->second);
      mappings_.erase(it);
    }
    if (::close(handle) != 0 && errno != EINTR) return DosErrorFromErrno(errno, FileOp::Close);
    return kNoError;
  }

  int Size(FileHandle handle, std::uint64_t& size) override {
    struct stat st;
    if (::fstat(handle, &st) != 0) return DosErrorFromErrno(errno, FileOp::Seek);
    size = st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    return kNoError;
  }

  bool IsTerminal(FileHandle handle) override { return ::isatty(handle) == 1; }

  // Each folder asked about is read once, into an index that every later
  // question about it is answered from.
  bool FileExists(const std::string& name) override {
    std::size_t fileAt = 0;
    const IndexedFolder* folder = FolderOf(name, fileAt);
    return folder != nullptr && folder->index->HoldsFile(std::string_view(name).substr(fileAt));
  }

  bool FindFile(const std::string& name, std::string& boardPath) override {
    boardPath.clear();
    std::size_t fileAt = 0;
    const IndexedFolder* folder = FolderOf(name, fileAt);
    if (folder == nullptr) return false;
    const std::string_view found = folder->index->FileFor(std::string_view(name).substr(fileAt));
    if (found.empty()) return false;
    if (folder->isBelow) boardPath.assign(folder->below).append(found);
    return true;
  }

  // A name of one segment, not empty, that names something.
  static bool PlainName(std::string_view name) {
    for (const char c : name) {
      if (c == '\\' || c == '/' || c == '\0') return false;
    }
    return !name.empty();
  }

  const FolderFinder* FinderFor(std::string_view folder) override {
    if (folder.empty() || (folder.back() != '\\' && folder.back() != '/') ||
        folder.find('\0') != std::string_view::npos) {
      return nullptr;
    }
    const IndexedFolder& found = FolderFor(std::string(folder));
    return found.index != nullptr ? &found : nullptr;
  }

  // A name in the folder asked about last is looked up where it lies: the
  // joined name made per file cost more than the lookup, its bytes read
  // back just after they were stored.
  bool FindFileIn(std::string_view folder, std::string_view fileName, std::string& scratch,
                  std::string& boardPath) override {
    if (lastFolder_ != nullptr && lastFolder_->index != nullptr && !folder.empty() &&
        (folder.back() == '\\' || folder.back() == '/') && folder == lastDosFolder_ &&
        PlainName(fileName)) {
      boardPath.clear();
      const std::string_view found = lastFolder_->index->FileFor(fileName);
      if (found.empty()) return false;
      if (lastFolder_->isBelow) boardPath.assign(lastFolder_->below).append(found);
      return true;
    }
    return FileSystem::FindFileIn(folder, fileName, scratch, boardPath);
  }

  int CreateInFolder(const std::string& folder, const std::string& name, std::string_view mark,
                     FileHandle& handle) override {
    handle = kNoFile;
    if (name.empty() || name.find('/') != std::string::npos || name[0] == '.') {
      return kAccessDenied;
    }
    if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
      return DosErrorFromErrno(errno, FileOp::Create);
    }
    const std::string path = (folder.empty() ? std::string(".") : folder) + "/" + name;
    int fd;
    do {
      // Never through a link, and never emptied before it is known to be ours.
      fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return errno == ELOOP ? kAccessDenied : DosErrorFromErrno(errno, FileOp::Create);
    struct stat st;
    bool ours = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (ours && st.st_size > 0) {
      std::string start(mark.size(), '\0');
      std::size_t got = 0;
      ours = ReadFully(start.data(), start.size(), got,
                       [fd](unsigned char* to, std::size_t want, std::size_t done) {
                         return ::pread(fd, to, want, static_cast<off_t>(done));
                       }) == kNoError &&
             got == mark.size() && start == mark;
      if (ours && ::ftruncate(fd, 0) != 0) ours = false;
    }
    if (!ours) {
      ::close(fd);
      return kAccessDenied;
    }
    handle = fd;
    return kNoError;
  }

  bool TakesUtf8(FileHandle handle) override { return utf8Locale_ && ::isatty(handle) == 1; }

  bool NamesAreUtf8() override { return utf8Locale_; }

  std::string CurrentFolder() override { return platform::CurrentFolder(); }

  std::string TakeSetupNote() override {
    if (unmappedDrive_ == 0 || noteTaken_) return {};
    noteTaken_ = true;
    return UnmappedDriveNote(unmappedDrive_);
  }

 private:
  HostName Resolve(const std::string& name) {
    HostName host = names_.Resolve(name);
    if (host.unmappedDrive != 0 && unmappedDrive_ == 0) unmappedDrive_ = host.unmappedDrive;
    return host;
  }

  // Names reach us in the board's code page. On a UTF-8 host a name with
  // letters from its high half is tried in UTF-8 first and then as the raw
  // bytes, since boards copied to Linux carry both spellings.
  template <class Open>
  int ForEachSpelling(const std::string& name, FileHandle& handle, Open&& open) {
    if (utf8Locale_) {
      const std::string utf8 = Cp437NameToUtf8(name);
      if (utf8 != name) {
        const int err = open(utf8);
        if (err != kFileNotFound && err != kPathNotFound) return err;
        handle = kNoFile;
      }
    }
    return open(name);
  }

  // A host folder the run asked about, read once.
  struct IndexedFolder final : FolderFinder {
    std::unique_ptr<FolderIndex> index;
    // Its path below the board's folder, ending in a separator ("" for
    // the board's folder itself), when it lies below it.
    std::string below;
    bool isBelow = false;

    // The index is only read once it is made, so any thread may ask.
    Answer Find(std::string_view fileName, std::string& boardPath) const override {
      boardPath.clear();
      if (!PlainName(fileName)) return Answer::AskTheHost;
      const std::string_view found = index->FileFor(fileName);
      if (found.empty()) return Answer::NotFound;
      if (isBelow) boardPath.assign(below).append(found);
      return Answer::Found;
    }
  };

  // The folder that a DOS file name names (null for a drive without a
  // folder, or a name that names no file), and where the file's own name
  // starts in it. The folder asked about last is kept at hand: a listing
  // asks about the files of one area after another.
  const IndexedFolder* FolderOf(const std::string& name, std::size_t& fileAt) {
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
  // last. A loop of its own: the name was made just before, and a library
  // compare of a few bytes was a quarter of a document's walk, its wide
  // loads waiting for those stores.
  bool SameFolder(const std::string& name, std::size_t fileAt) const {
    if (fileAt != lastDosFolder_.size()) return false;
    for (std::size_t i = 0; i < fileAt; ++i) {
      if (name[i] != lastDosFolder_[i]) return false;
    }
    return true;
  }

  // The host folder that a DOS folder name (ending in a separator or a
  // drive's colon, or "" for the current folder) means.
  const IndexedFolder& FolderFor(const std::string& dosFolder) {
    auto it = folders_.find(dosFolder);
    if (it != folders_.end()) return it->second;
    // The folder as a name in it would find it: its components are looked
    // up as folders, and "." itself is not looked up.
    const HostName host = Resolve(dosFolder + ".");
    IndexedFolder folder;
    if (host.unmappedDrive == 0) {
      const std::size_t slash = host.path.find_last_of('/');
      folder.index = std::make_unique<FolderIndex>(
          slash == std::string::npos ? std::string() : host.path.substr(0, slash == 0 ? 1 : slash));
      // A file's name is one segment of its path, so the path of every file
      // found here below the board's folder is this one's and the name.
      const std::string& path = folder.index->folder();
      const std::string probe =
          BelowFolder(names_.CurrentFolder(), (path.empty() ? names_.CurrentFolder() : path) + "/x");
      folder.isBelow = !probe.empty();
      if (folder.isBelow) folder.below = probe.substr(0, probe.size() - 1);
    }
    return folders_.emplace(dosFolder, std::move(folder)).first->second;
  }

  // name is the spelling tried, runName the name as the run gave it.
  int OpenDosName(const std::string& name, const std::string& runName, FileHandle& handle) {
    HostName host = Resolve(name);
    if (host.unmappedDrive != 0) {
      handle = kNoFile;
      return kPathNotFound;
    }
    return OpenInput(host.path, runName, handle);
  }

  // Opens path, the input the run calls name, and keeps its identity; an
  // input that is the listing's target is not opened.
  int OpenInput(const std::string& path, const std::string& name, FileHandle& handle) {
    Identity identity;
    if (int err = OpenRegularForReading(path, handle, identity); err != 0) return err;
    if (IsTarget(identity)) {
      ::close(handle);
      handle = kNoFile;
      return Clash(name);
    }
    inputs_.push_back({identity, name});
    return kNoError;
  }

  int OpenStandardInput(FileHandle& handle) {
    struct stat st;
    if (::fstat(STDIN_FILENO, &st) == 0 && S_ISREG(st.st_mode)) {
      const Identity identity = IdentityOf(st);
      if (IsTarget(identity)) return Clash("standard input");
      inputs_.push_back({identity, "standard input"});
    }
    handle = STDIN_FILENO;
    return kNoError;
  }

  int CreateStandardOutputListing(FileHandle& handle) {
    // Closed when the program started: what would be written is lost, and
    // the run must not say it listed.
    if (StandardStreamWasClosed(STDOUT_FILENO)) return kInvalidHandle;
    struct stat st;
    if (::fstat(STDOUT_FILENO, &st) == 0 && S_ISREG(st.st_mode)) {
      // Written in place, whatever it is.
      std::vector<Identity> possible;
      if (int err = TakeTarget(IdentityOf(st)); err != 0) return err;
      if (int err = PossibleInputIdentities(possible); err != 0) return err;
      if (int err = TakeTarget(IdentityOf(st), possible); err != 0) return err;
    }
    listings_.insert(STDOUT_FILENO);
    handle = STDOUT_FILENO;
    return kNoError;
  }

  // Makes identity the listing's target: a clash when an input read
  // already, or one of possible, is that file.
  int TakeTarget(const Identity& identity, const std::vector<Identity>& possible = {}) {
    targets_.push_back(identity);
    for (const auto& [input, name] : inputs_) {
      if (input == identity) return Clash(name);
    }
    for (std::size_t i = 0; i < possible.size(); ++i) {
      if (possible[i] == identity) return Clash(possibleNames_[i]);
    }
    return kNoError;
  }

  // The identities of the files the run may still read, as far as they
  // exist; reading a list file that is the target stops the run there.
  int PossibleInputIdentities(std::vector<Identity>& identities) {
    if (!possibleInputs_) return kNoError;
    const PossibleInputs names = std::exchange(possibleInputs_, nullptr)();
    possibleNames_.clear();
    for (const PossibleInput& input : names) {
      if (input.name.empty() || HoldsNul(input.name)) continue;
      // A text by the name as given first, then as a DOS name; each
      // looked up once.
      struct stat st;
      bool found = input.text && ::stat(input.name.c_str(), &st) == 0;
      if (!found) {
        HostName host = names_.Resolve(input.name);
        if (host.unmappedDrive != 0) continue;
        found = ::stat(host.path.c_str(), &st) == 0;
      }
      if (!found || !S_ISREG(st.st_mode)) continue;
      identities.push_back(IdentityOf(st));
      possibleNames_.push_back(input.name);
    }
    return kNoError;
  }

  bool IsTarget(const Identity& identity) const {
    for (const Identity& target : targets_) {
      if (target == identity) return true;
    }
    return false;
  }

  int Clash(const std::string& name) {
    clash_ = name;
    clashed_ = true;
    return kOverwritesInput;
  }

  // Fills a mapping's page tables on a thread of its own, a block at a
  // time from the start, while the walk lists what is filled already: the
  // walk then finds its pages mapped. Only page tables change; what the
  // walk reads, and where it stops, are as without.
  struct Filler {
    std::atomic<bool> stop{false};
    std::thread thread;
  };
  struct Mapping {
    void* base = nullptr;
    std::size_t length = 0;
    std::unique_ptr<Filler> filler;
  };
  // From the start of the mapping, or back from its end.
  static void StartFilling(Mapping& mapping, std::size_t length, bool backwards) {
#ifdef MADV_POPULATE_READ
    if (mapping.filler != nullptr) return;
    auto filler = std::make_unique<Filler>();
    auto* base = static_cast<char*>(mapping.base);
    std::atomic<bool>* stop = &filler->stop;
    // The thread takes no signal: a bus error sent to the process must
    // reach the thread that reads the mapping under the guard.
    sigset_t all, before;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &before);
    try {
      const std::size_t whole = mapping.length;
      filler->thread = std::thread([base, length, whole, backwards, stop] {
        constexpr std::size_t kBlock = std::size_t{8} << 20;  // a multiple of any page size
        if (!backwards) {
          for (std::size_t at = 0; at < length && !stop->load(std::memory_order_relaxed); at += kBlock) {
            if (::madvise(base + at, std::min(kBlock, length - at), MADV_POPULATE_READ) != 0) return;
          }
          return;
        }
        // Blocks on the same boundaries, from the one that holds the end.
        const std::size_t first = (whole - length) / kBlock * kBlock;
        for (std::size_t at = (whole - 1) / kBlock * kBlock;
             !stop->load(std::memory_order_relaxed); at -= kBlock) {
          if (::madvise(base + at, std::min(kBlock, whole - at), MADV_POPULATE_READ) != 0) return;
          if (at <= first) return;
        }
      });
    } catch (const std::system_error&) {
      ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
      // No thread: the tables are filled before the walk.
      ::madvise(static_cast<char*>(mapping.base) + (backwards ? (mapping.length - length) / PageSize() * PageSize() : 0),
                length, MADV_POPULATE_READ);
      return;
    }
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    mapping.filler = std::move(filler);
#else
    (void)mapping;
    (void)length;
    (void)backwards;
#endif
  }
  static void Unmap(Mapping& mapping) {
    if (mapping.base == nullptr) return;
    if (mapping.filler != nullptr) {
      mapping.filler->stop.store(true);
      mapping.filler->thread.join();
      mapping.filler.reset();
    }
    UnregisterMapping(mapping.base);
    ::munmap(mapping.base, mapping.length);
    mapping.base = nullptr;
    mapping.length = 0;
  }
  static constexpr std::uint64_t kSmallestMapped = std::uint64_t{256} * 1024;
  // What a walk forwards has filled in at once; pages past it fault in.
  static constexpr std::size_t kMostPopulated = std::size_t{1} << 30;

  DosNames names_;
  MappedGather gather_;
  std::map<FileHandle, Mapping> mappings_;
  std::map<std::string, IndexedFolder> folders_;
  std::string lastDosFolder_;
  const IndexedFolder* lastFolder_ = nullptr;
  bool utf8Locale_;
  char unmappedDrive_ = 0;  // the first drive a name needed and had no folder
  bool noteTaken_ = false;

  // Every input opened, with the name the run gave it, and the file the
  // listing goes to once it is known: the listing never overwrites an input.
  std::vector<std::pair<Identity, std::string>> inputs_;
  std::vector<Identity> targets_;
  std::function<PossibleInputs()> possibleInputs_;
  std::vector<std::string> possibleNames_;
  std::string clash_;
  bool clashed_ = false;
  std::set<FileHandle> listings_;
  std::map<FileHandle, std::unique_ptr<ReplacedFile>> replacements_;
};

bool gStandardClosed[3] = {};

Environment ProcessEnvironment() {
  Environment environment;
  auto take = [&environment](const std::string& name) {
    if (const char* value = std::getenv(name.c_str())) environment[name] = value;
  };
  for (char letter = 'A'; letter <= 'Z'; ++letter) take(DriveVariable(letter));
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) take(name);
  return environment;
}

class SystemClock final : public Clock {
 public:
  ClockReading Now() override {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    ClockReading r;
    r.year = static_cast<std::int16_t>(local.tm_year + 1900);
    r.month = static_cast<std::int16_t>(local.tm_mon + 1);
    r.day = static_cast<std::int16_t>(local.tm_mday);
    r.dayOfWeek = static_cast<std::uint8_t>(local.tm_wday);
    r.hour = static_cast<std::uint8_t>(local.tm_hour);
    r.minute = static_cast<std::uint8_t>(local.tm_min);
    // A leap second reads as the last second of the minute.
    r.second = static_cast<std::uint8_t>(local.tm_sec > 59 ? 59 : local.tm_sec);
    r.utcOffsetMinutes = static_cast<std::int16_t>(local.tm_gmtoff / 60);
    return r;
  }
};

void WriteAll(int fd, std::string_view text) {
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // nowhere left to tell
    done += static_cast<std::size_t>(n);
  }
}

class PosixConsole final : public Console {
 public:
  explicit PosixConsole(bool utf8Locale) : utf8Locale_(utf8Locale) {}

  void Write(std::string_view text) override { Show(STDERR_FILENO, text); }
  void Clear() override {
    if (ScreenClears(::isatty(STDERR_FILENO) == 1, std::getenv("TERM"))) {
      WriteAll(STDERR_FILENO, "\x1b[2J\x1b[H");
    }
  }
  // Standard output may be a file, a pipe or nothing at all (a full disk,
  // a reader gone): the operator is told on the console too.
  void WriteReport(std::string_view text) override {
    Show(STDOUT_FILENO, text);
    if (::isatty(STDOUT_FILENO) != 1 && !SharesStandardOutput()) Show(STDERR_FILENO, text);
  }
  void WriteOutput(std::string_view text) override { Show(STDOUT_FILENO, text); }
  bool SharesStandardOutput() override {
    struct stat out, err;
    return ::fstat(STDOUT_FILENO, &out) == 0 && ::fstat(STDERR_FILENO, &err) == 0 &&
           IdentityOf(out) == IdentityOf(err);
  }

 private:
  // A terminal is shown names and texts with their control bytes made
  // visible; every other destination gets the bytes.
  void Show(int fd, std::string_view text) {
    if (::isatty(fd) != 1) {
      WriteAll(fd, text);
      return;
    }
    TerminalText shown(TerminalForm{.utf8 = utf8Locale_, .utf8Terminal = utf8Locale_, .lineFeedAlone = true});
    auto sink = [fd](const char* bytes, std::size_t count) {
      WriteAll(fd, std::string_view(bytes, count));
      return 0;
    };
    shown.Show(text, sink);
    shown.Finish(sink);
  }

  bool utf8Locale_;
};

}  // namespace

bool ScreenClears(bool isTerminal, const char* term) {
  return isTerminal && term != nullptr && *term != '\0' && std::string_view(term) != "dumb";
}

void OpenClosedStandardStreams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    gStandardClosed[fd] = true;
    // The lowest free descriptor is this one: those below are open now.
    const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) {
      ::dup2(opened, fd);
      ::close(opened);
    }
  }
}

bool StandardStreamWasClosed(int descriptor) {
  return descriptor >= 0 && descriptor <= 2 && gStandardClosed[descriptor];
}

std::unique_ptr<FileSystem> MakePosixFileSystem() {
  return std::make_unique<PosixFileSystem>(ProcessEnvironment());
}
std::unique_ptr<FileSystem> MakePosixFileSystem(const Environment& environment) {
  return std::make_unique<PosixFileSystem>(environment);
}
std::unique_ptr<Clock> MakeSystemClock() { return std::make_unique<SystemClock>(); }
std::unique_ptr<Console> MakePosixConsole() {
  const Environment environment = ProcessEnvironment();
  return std::make_unique<PosixConsole>(LocaleUsesUtf8(
      Value(environment, "LC_ALL"), Value(environment, "LC_CTYPE"), Value(environment, "LANG")));
}

}  // namespace vortel::platform
