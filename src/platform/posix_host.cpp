#include <dirent.h>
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
#include <cstring>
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

// The folder a path names a file in, as the operator would type it.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// A path as the operator would have typed it: the DOS-name lookup makes a
// folder it could not find absolute, which the operator never wrote.
std::string AsTyped(const std::string& path) {
  char here[PATH_MAX];
  if (path.empty() || path[0] != '/' || ::getcwd(here, sizeof here) == nullptr) return path;
  const std::string prefix = std::string(here) + "/";
  return path.compare(0, prefix.size(), prefix) == 0 ? path.substr(prefix.size()) : path;
}

// Why a file could not be made or written, in the host's words, and what to
// do about it where there is something.
std::string CreateFailureWords(const std::string& fullPath, int err) {
  const std::string path = AsTyped(fullPath);
  switch (err) {
    case ENOENT: return FolderOf(path) + ": no such folder";
    case ENOTDIR: return FolderOf(path) + ": a part of it is not a folder";
    case EISDIR: return path + ": a folder, not a file; name a file";
    case EACCES:
    case EPERM:
      return path + ": " + std::strerror(err) + "; check who may write to it and to " + FolderOf(path);
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return path + ": " + std::strerror(err) + "; make room and run again";
    default: return path + ": " + std::strerror(err);
  }
}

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
  // file whose folder takes no new file, are written in place. Either way
  // the target is first known to be none of the files the run reads or
  // may read: nothing is made or emptied before.
  int CreateListing(const std::string& name, FileHandle& handle) override {
    handle = kNoFile;
    if (name.empty()) return CreateStandardOutputListing(handle);
    if (HoldsNul(name)) return kPathNotFound;
    std::string path;
    if (int err = ListingPath(name, path); err != 0) return err;
    path = FollowLinks(path);
    struct stat st;
    const bool exists = ::stat(path.c_str(), &st) == 0;
    const bool regular = exists && S_ISREG(st.st_mode);
    // A device or a FIFO is no file the run reads: every input is a
    // regular file.
    if (!exists || regular) {
      if (int err = LoadPossibleInputs(); err != 0) return err;
    }
    if (!exists) {
      if (int err = TakeAbsentPlace(path); err != 0) return err;
    }
    if (regular) {
      if (int err = TakeTarget(IdentityOf(st)); err != 0) return err;
      // A listing the operator made read-only stays so, as an open for
      // writing would keep it.
      if (::access(path.c_str(), W_OK) != 0) return CreateFailed(path, errno);
    }
    if (!exists || regular) {
      auto replacement = std::make_unique<ReplacedFile>();
      const int fd = replacement->Begin(path, regular, regular ? st.st_mode : 0);
      if (fd >= 0) {
        replacements_[fd] = std::move(replacement);
        listings_.insert(fd);
        listingPaths_[fd] = path;
        handle = fd;
        return kNoError;
      }
    }
    int fd;
    do {
      fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return CreateFailed(path, errno);
    struct stat opened;
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode)) {
      int err = LoadPossibleInputs();
      if (err == 0) err = TakeTarget(IdentityOf(opened));
      if (err == 0 && ::ftruncate(fd, 0) != 0) err = CreateFailed(path, errno);
      if (err != 0) {
        ::close(fd);
        return err;
      }
    }
    listings_.insert(fd);
    listingPaths_[fd] = path;
    handle = fd;
    return kNoError;
  }

  bool ReplacesAtClose(FileHandle handle) override { return replacements_.count(handle) != 0; }

  void Abandon(FileHandle handle) override {
    auto it = replacements_.find(handle);
    if (it == replacements_.end()) {
      Close(handle);
      return;
    }
    listings_.erase(handle);
    it->second->Discard();
    replacements_.erase(it);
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

  bool SkipHole(FileHandle handle) override {
    const off_t at = ::lseek(handle, 0, SEEK_CUR);
    if (at < 0) return false;  // a pipe, a terminal
    off_t data = ::lseek(handle, at, SEEK_DATA);
    // No data after this place: the rest is one hole, up to the end.
    if (data < 0 && errno == ENXIO) data = ::lseek(handle, 0, SEEK_END);
    if (data > at) return true;
    if (data != at) ::lseek(handle, at, SEEK_SET);
    return false;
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
        return Failed(DosErrorFromErrno(errno, FileOp::Write), CreateFailureWords(PathOf(handle), errno));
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
        const std::string path = PathOf(handle);
        listingPaths_.erase(handle);
        return err != 0 ? Failed(DosErrorFromErrno(err, FileOp::Close), CreateFailureWords(path, err))
                        : kNoError;
      }
    }
    listingPaths_.erase(handle);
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
    return Look(name, boardPath) == OnDisk::Yes;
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

  FolderIndex* IndexFor(std::string_view folder) override {
    if (folder.find('\0') != std::string_view::npos) return nullptr;
    return FolderFor(std::string(folder)).index.get();
  }

  // A name in the folder asked about last is looked up where it lies: the
  // joined name made per file cost more than the lookup, its bytes read
  // back just after they were stored.
  OnDisk FindFileIn(std::string_view folder, std::string_view fileName, std::string& scratch,
                    std::string& boardPath) override {
    if (lastFolder_ != nullptr && lastFolder_->index != nullptr && !folder.empty() &&
        (folder.back() == '\\' || folder.back() == '/') && folder == lastDosFolder_ &&
        PlainName(fileName)) {
      return lastFolder_->Look(fileName, boardPath);
    }
    scratch.assign(folder);
    scratch.append(fileName);
    return Look(scratch, boardPath);
  }

  std::vector<std::string> TakeLookupFailures() override { return std::exchange(lookupFailures_, {}); }

  int CreateInFolder(const std::string& folder, const std::string& name, std::string_view mark,
                     FileHandle& handle) override {
    handle = kNoFile;
    if (name.empty() || name.find('/') != std::string::npos || name[0] == '.') {
      return kAccessDenied;
    }
    if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
      return CreateFailed(folder + "/" + name, errno);
    }
    const std::string path = (folder.empty() ? std::string(".") : folder) + "/" + name;
    int fd;
    do {
      // Never through a link, and never emptied before it is known to be ours.
      fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0 && errno == ELOOP) return NotOurs(path, "a symbolic link");
    if (fd < 0) return CreateFailed(path, errno);
    struct stat st;
    bool ours = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    // A page that the run reads (as its header, or a list) is never emptied.
    if (ours) {
      int err = LoadPossibleInputs();
      if (err == 0) err = TakeTarget(IdentityOf(st));
      if (err != 0) {
        ::close(fd);
        return err;
      }
    }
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
      return NotOurs(path, "not a page of a vortel site");
    }
    listingPaths_[fd] = path;
    handle = fd;
    return kNoError;
  }

  Failure TakeFailure() override { return std::exchange(failure_, Failure{}); }

  // The first bytes of an open file, at most max of them.
  static std::string HeadOf(int fd, std::size_t max) {
    std::string head(max, '\0');
    std::size_t got = 0;
    if (ReadFully(head.data(), head.size(), got, [fd](unsigned char* to, std::size_t want, std::size_t done) {
          return ::pread(fd, to, want, static_cast<off_t>(done));
        }) != kNoError) {
      got = 0;
    }
    head.resize(got);
    return head;
  }

  // A regular file of the folder opened for reading, never through a link.
  static int OpenOwnFile(int dirFd, const char* name) {
    int fd;
    do {
      fd = ::openat(dirFd, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    struct stat st;
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
      ::close(fd);
      return -1;
    }
    return fd;
  }

  static std::string InFolder(const std::string& folder, const std::string& name) {
    return (folder.empty() ? std::string(".") : folder) + "/" + name;
  }

  int ReplaceInFolder(const std::string& folder, const std::string& name, std::string_view mark,
                      FileHandle& handle) override {
    handle = kNoFile;
    if (name.empty() || name.find('/') != std::string::npos || name[0] == '.') return kAccessDenied;
    if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
      return CreateFailed(InFolder(folder, name), errno);
    }
    const std::string path = InFolder(folder, name);
    struct stat st;
    const bool exists = ::lstat(path.c_str(), &st) == 0;
    if (exists) {
      // Only a file of the set is replaced; a link or anything else stays.
      if (S_ISLNK(st.st_mode)) return NotOurs(path, "a symbolic link");
      const int fd = OpenOwnFile(AT_FDCWD, path.c_str());
      if (fd < 0) return NotOurs(path, "not a page of a vortel site");
      const bool ours = st.st_size == 0 || HeadOf(fd, mark.size()) == mark;
      ::close(fd);
      if (!ours) return NotOurs(path, "not a page of a vortel site");
      // A page that the run reads (as its header, or a list) is never replaced.
      int err = LoadPossibleInputs();
      if (err == 0) err = TakeTarget(IdentityOf(st));
      if (err != 0) return err;
    } else if (errno != ENOENT) {
      return CreateFailed(path, errno);
    }
    auto replacement = std::make_unique<ReplacedFile>();
    const int fd = replacement->Begin(path, exists, exists ? st.st_mode : 0);
    if (fd < 0) return CreateFailed(path, errno);
    replacements_[fd] = std::move(replacement);
    listings_.insert(fd);
    listingPaths_[fd] = path;
    handle = fd;
    return kNoError;
  }

  std::string ReadHeadInFolder(const std::string& folder, const std::string& name,
                               std::size_t max) override {
    const int fd = OpenOwnFile(AT_FDCWD, InFolder(folder, name).c_str());
    if (fd < 0) return {};
    std::string head = HeadOf(fd, max);
    ::close(fd);
    return head;
  }

  int MakeFreshFolder(const std::string& path) override {
    if (::mkdir(path.c_str(), 0777) != 0) return DosErrorFromErrno(errno, FileOp::Create);
    return kNoError;
  }

  std::vector<Folder> FoldersIn(const std::string& path) override {
    std::vector<Folder> names;
    DIR* dir = ::opendir(path.empty() ? "." : path.c_str());
    if (dir == nullptr) return names;
    while (const dirent* entry = ::readdir(dir)) {
      const std::string_view name(entry->d_name);
      if (name == "." || name == "..") continue;
      struct stat st;
      if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) {
        names.push_back({std::string(name), static_cast<std::int64_t>(st.st_mtime)});
      }
    }
    ::closedir(dir);
    return names;
  }

  int PatchInFolder(const std::string& folder, const std::string& name, std::uint64_t offset,
                    std::string_view bytes) override {
    int fd;
    do {
      fd = ::open(InFolder(folder, name).c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return DosErrorFromErrno(errno, FileOp::Write);
    std::size_t done = 0;
    int err = kNoError;
    while (done < bytes.size()) {
      const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done,
                                 static_cast<off_t>(offset + done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        err = DosErrorFromErrno(n < 0 ? errno : ENOSPC, FileOp::Write);
        break;
      }
      done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0 && errno != EINTR && err == kNoError) err = DosErrorFromErrno(errno, FileOp::Close);
    return err;
  }

  void RemoveMarkedFolder(const std::string& path, const std::vector<std::string_view>& marks) override {
    int dirFd;
    do {
      dirFd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    } while (dirFd < 0 && errno == EINTR);
    if (dirFd < 0) return;
    DIR* dir = ::fdopendir(dirFd);
    if (dir == nullptr) {
      ::close(dirFd);
      return;
    }
    std::size_t longest = 0;
    for (const std::string_view mark : marks) longest = std::max(longest, mark.size());
    std::vector<std::string> marked;
    while (const dirent* entry = ::readdir(dir)) {
      const int fd = OpenOwnFile(dirFd, entry->d_name);
      if (fd < 0) continue;
      const std::string head = HeadOf(fd, longest);
      ::close(fd);
      for (const std::string_view mark : marks) {
        if (!mark.empty() && std::string_view(head).substr(0, mark.size()) == mark) {
          marked.emplace_back(entry->d_name);
          break;
        }
      }
    }
    for (const std::string& name : marked) ::unlinkat(dirFd, name.c_str(), 0);
    ::closedir(dir);
    ::rmdir(path.c_str());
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
      if (!PlainName(fileName)) {
        boardPath.clear();
        return Answer::AskTheHost;
      }
      switch (Look(fileName, boardPath)) {
        case OnDisk::Yes: return Answer::Found;
        case OnDisk::No: return Answer::NotFound;
        case OnDisk::Unknown: return Answer::Unknown;
      }
      return Answer::Unknown;
    }
    // A plain file name in this folder; boardPath as FindFile gives it.
    OnDisk Look(std::string_view fileName, std::string& boardPath) const {
      boardPath.clear();
      std::string_view hostName;
      const OnDisk answer = index->Look(fileName, hostName);
      if (answer == OnDisk::Yes && isBelow) boardPath.assign(below).append(hostName);
      return answer;
    }
  };

  // FindFile's answer, which may be unknown.
  OnDisk Look(const std::string& name, std::string& boardPath) {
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
      if (const int err = folder.index->error(); err != 0) {
        lookupFailures_.push_back("cannot read the folder " + (path.empty() ? std::string(".") : path) + " (" +
                                  std::strerror(err) + "): whether its files are on disk is unknown");
      }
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

  int Failed(int error, std::string words) {
    failure_ = {error, std::move(words)};
    return error;
  }
  int CreateFailed(const std::string& path, int err) {
    return Failed(DosErrorFromErrno(err, FileOp::Create), CreateFailureWords(path, err));
  }
  // A file in the way of a site's page, which the run did not make.
  int NotOurs(const std::string& path, const char* what) {
    return Failed(kAccessDenied, path + " is " + what +
                                     ", so it was left alone; remove it or choose another folder");
  }
  std::string PathOf(FileHandle handle) const {
    if (handle == STDOUT_FILENO) return "standard output";
    const auto it = listingPaths_.find(handle);
    return it != listingPaths_.end() ? it->second : std::string("the listing");
  }

  int CreateStandardOutputListing(FileHandle& handle) {
    // Closed when the program started: what would be written is lost, and
    // the run must not say it listed.
    if (StandardStreamWasClosed(STDOUT_FILENO)) return kInvalidHandle;
    struct stat st;
    if (::fstat(STDOUT_FILENO, &st) == 0 && S_ISREG(st.st_mode)) {
      // Written in place, whatever it is.
      if (int err = LoadPossibleInputs(); err != 0) return err;
      if (int err = TakeTarget(IdentityOf(st)); err != 0) return err;
    }
    listings_.insert(STDOUT_FILENO);
    handle = STDOUT_FILENO;
    return kNoError;
  }

  // Makes identity the listing's target: a clash when an input read
  // already, or one the run may still read, is that file.
  int TakeTarget(const Identity& identity) {
    targets_.push_back(identity);
    for (const auto& [input, name] : inputs_) {
      if (input == identity) return Clash(name);
    }
    for (const auto& [input, name] : possible_) {
      if (input == identity) return Clash(name);
    }
    return kNoError;
  }

  // The identities of the files the run may still read, as far as they
  // exist, each by every spelling an open would try, and standard input
  // when a header or a list is read from it; found once, before the first
  // output is made. Reading a list file that is the target stops the run.
  int LoadPossibleInputs() {
    if (!possibleInputs_) return kNoError;
    const PossibleInputs names = std::exchange(possibleInputs_, nullptr)();
    auto keep = [this](const struct stat& st, const std::string& name) {
      if (S_ISREG(st.st_mode)) possible_.emplace_back(IdentityOf(st), name);
    };
    for (const PossibleInput& input : names) {
      struct stat st;
      if (input.name.empty()) {
        if (input.text && ::fstat(STDIN_FILENO, &st) == 0) keep(st, "standard input");
        continue;
      }
      if (HoldsNul(input.name)) continue;
      std::vector<std::string> spellings;
      if (utf8Locale_) spellings.push_back(Cp437NameToUtf8(input.name));
      if (spellings.empty() || spellings.front() != input.name) spellings.push_back(input.name);
      for (const std::string& spelling : spellings) {
        // A text by the name as given, then as a DOS name.
        if (input.text && ::stat(spelling.c_str(), &st) == 0) keep(st, input.name);
        const HostName host = names_.Resolve(spelling);
        if (host.unmappedDrive != 0) continue;
        if (::stat(host.path.c_str(), &st) == 0) {
          keep(st, input.name);
        } else if (!input.text) {
          // A catalogue that is missing: a listing made in its place would
          // be read as it by every later run.
          if (std::string where = Where(host.path); !where.empty()) {
            absent_.emplace_back(std::move(where), input.name);
          }
        }
      }
    }
    return kNoError;
  }

  // A file's place, to compare names by: its folder made canonical, and
  // its own name; "" when the folder is not there.
  static std::string Where(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    const std::string folder =
        slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
    char* real = ::realpath(folder.c_str(), nullptr);
    if (real == nullptr) return {};
    std::string where(real);
    std::free(real);
    return where.append("/").append(path, slash == std::string::npos ? 0 : slash + 1);
  }

  // A clash when path, a file to be made, would take the place of a
  // missing catalogue, which a lookup finds in any letter case.
  int TakeAbsentPlace(const std::string& path) {
    const std::string where = Where(path);
    if (where.empty()) return kNoError;
    const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    const std::size_t fileAt = where.find_last_of('/') + 1;
    for (const auto& [place, name] : absent_) {
      if (place.size() == where.size() && place.compare(0, fileAt, where, 0, fileAt) == 0 &&
          std::equal(where.begin() + static_cast<std::ptrdiff_t>(fileAt), where.end(),
                     place.begin() + static_cast<std::ptrdiff_t>(fileAt),
                     [&upper](char a, char b) { return upper(a) == upper(b); })) {
        return Clash(name);
      }
    }
    return kNoError;
  }

  // The host file a listing's name means, looked up as the board's own
  // names are: the name as typed when it exists; else its folders as DOS
  // folders, and there a file that differs from it only in letter case, or
  // a new file of the name as typed.
  int ListingPath(const std::string& name, std::string& path) {
    const std::string typed = utf8Locale_ ? Cp437NameToUtf8(name) : name;
    struct stat st;
    if (::lstat(typed.c_str(), &st) == 0) {
      path = typed;
      return kNoError;
    }
    std::size_t fileAt = typed.find_last_of("\\/");
    fileAt = fileAt == std::string::npos ? 0 : fileAt + 1;
    if (fileAt == 0 && typed.size() >= 2 && typed[1] == ':') fileAt = 2;
    const std::string file = typed.substr(fileAt);
    if (file.empty()) return kPathNotFound;
    // The folder as typed when the host has it, so that a host path means
    // what it says whatever drive the board's folder is on.
    std::string hostFolder = typed.substr(0, fileAt);
    if (!hostFolder.empty() && (::stat(hostFolder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))) {
      const HostName folder = Resolve(hostFolder + ".");
      if (folder.unmappedDrive != 0) return kPathNotFound;
      hostFolder = folder.path.substr(0, folder.path.size() - 1);  // ends in "/"
    }
    const std::string variant = FindCaseVariant(hostFolder, file, false);
    path = hostFolder + (variant.empty() ? file : variant);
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
  std::vector<std::string> lookupFailures_;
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
  std::vector<std::pair<Identity, std::string>> possible_;
  std::vector<std::pair<std::string, std::string>> absent_;  // where, and the name
  std::string clash_;
  bool clashed_ = false;
  std::set<FileHandle> listings_;
  std::map<FileHandle, std::unique_ptr<ReplacedFile>> replacements_;
  // The host path each listing or page is written to, for the words of a
  // failed write.
  std::map<FileHandle, std::string> listingPaths_;
  Failure failure_;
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

// Whether all of text was written.
bool WriteAll(int fd, std::string_view text) {
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;  // nowhere left to tell
    done += static_cast<std::size_t>(n);
  }
  return true;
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
  int WriteOutput(std::string_view text) override {
    // Closed at start, it is /dev/null now: what was asked for is lost.
    bool written = !StandardStreamWasClosed(STDOUT_FILENO) && Show(STDOUT_FILENO, text);
    // A close is where some file systems tell of a write that failed.
    const int copy = ::dup(STDOUT_FILENO);
    if (copy >= 0 && ::close(copy) != 0 && errno != EINTR) written = false;
    return written ? kNoError : kDiskWriteError;
  }
  bool SharesStandardOutput() override {
    struct stat out, err;
    return ::fstat(STDOUT_FILENO, &out) == 0 && ::fstat(STDERR_FILENO, &err) == 0 &&
           IdentityOf(out) == IdentityOf(err);
  }

 private:
  // A terminal is shown names and texts with their control bytes made
  // visible; every other destination gets the bytes.
  // Whether all of it was written.
  bool Show(int fd, std::string_view text) {
    if (::isatty(fd) != 1) return WriteAll(fd, text);
    TerminalText shown(TerminalForm{.utf8 = utf8Locale_, .utf8Terminal = utf8Locale_, .lineFeedAlone = true});
    bool written = true;
    auto sink = [fd, &written](const char* bytes, std::size_t count) {
      if (!WriteAll(fd, std::string_view(bytes, count))) written = false;
      return 0;
    };
    shown.Show(text, sink);
    shown.Finish(sink);
    return written;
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

void IgnoreFileSizeSignal() { ::signal(SIGXFSZ, SIG_IGN); }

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
namespace {
// Where the probe of HeapHasRoomToStart is kept: a compiler may take a
// block that is freed unused as one it never had to ask for.
void* volatile gRoomProbe = nullptr;
}  // namespace

bool HeapHasRoomToStart() {
  // More than the C++ library's reserve for exceptions, which it takes
  // before main and does without when it cannot have it.
  constexpr std::size_t kRoom = std::size_t{256} * 1024;
  gRoomProbe = std::malloc(kRoom);
  const bool room = gRoomProbe != nullptr;
  std::free(gRoomProbe);
  gRoomProbe = nullptr;
  return room;
}

void WriteReportWithoutHeap(std::string_view line) {
  auto value = [](const char* name) {
    const char* text = std::getenv(name);
    return std::string_view(text != nullptr ? text : "");
  };
  PosixConsole console(LocaleUsesUtf8(value("LC_ALL"), value("LC_CTYPE"), value("LANG")));
  console.WriteReport(line);
}

std::unique_ptr<Console> MakePosixConsole() {
  const Environment environment = ProcessEnvironment();
  return std::make_unique<PosixConsole>(LocaleUsesUtf8(
      Value(environment, "LC_ALL"), Value(environment, "LC_CTYPE"), Value(environment, "LANG")));
}

}  // namespace vortel::platform
