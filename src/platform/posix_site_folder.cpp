// The POSIX host's site folder: the pages of a site, made or replaced only
// where a page of the run's own (its first bytes a mark) or nothing lies,
// never through a link; the folders of builds, made fresh, listed and
// removed with only the run's pages in them.
#include "platform/posix_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/dos_error.h"

namespace vortel::platform::posix {

// Opens the page in place: an existing file is emptied and its descriptor becomes the handle.
// ReplaceInFolder instead hands out the descriptor of a separate ReplacedFile. Every early return
// leaves handle at kNoFile.
int PosixFileSystem::CreateInFolder(const std::string& folder, const std::string& name,
                                    std::string_view mark, FileHandle& handle) {
  handle = kNoFile;
  // The name must be a single entry directly inside the folder. A slash could lead elsewhere, and
  // the leading dot rule covers ".", ".." and hidden files.
  if (name.empty() || name.find('/') != std::string::npos || name[0] == '.') {
    return kAccessDenied;
  }
  // A folder that already exists is fine. Just one level is made, so a missing parent ends here as
  // an error.
  if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
    return CreateFailed(folder + "/" + name, errno);
  }
  const std::string path = (folder.empty() ? std::string(".") : folder) + "/" + name;
  if (int err = TakeUploadPlace(path); err != 0) return err;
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
    // This has to come before the truncation below, since emptying a page the run still has to
    // read would lose its content.
    int err = LoadPossibleInputs();
    if (err == 0) err = TakeTarget(IdentityOf(st));
    if (err != 0) {
      ::close(fd);
      return err;
    }
  }
  // A file of size zero, including one that O_CREAT has just made, has nothing to lose and passes
  // without a mark.
  if (ours && st.st_size > 0) {
    std::string start(mark.size(), '\0');
    std::size_t got = 0;
    ours = ReadFully(start.data(), start.size(), got,
                     [fd](unsigned char* to, std::size_t want, std::size_t done) {
                       // pread leaves the file offset at 0. A plain read would move it, and after
                       // the truncation the first write would land past the start and leave a gap
                       // of zero bytes.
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

int PosixFileSystem::ReplaceInFolder(const std::string& folder, const std::string& name,
                                     std::string_view mark, FileHandle& handle) {
  handle = kNoFile;
  if (name.empty() || name.find('/') != std::string::npos || name[0] == '.') return kAccessDenied;
  if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
    return CreateFailed(InFolder(folder, name), errno);
  }
  const std::string path = InFolder(folder, name);
  if (int err = TakeUploadPlace(path); err != 0) return err;
  struct stat st;
  const bool exists = ::lstat(path.c_str(), &st) == 0;
  if (exists) {
    // Only a file of the set is replaced; a link or anything else stays.
    if (S_ISLNK(st.st_mode)) return NotOurs(path, "a symbolic link");
    const int fd = OpenOwnFile(AT_FDCWD, path.c_str());
    if (fd < 0) return NotOurs(path, "not a page of a vortel site");
    // HeadOf returns fewer bytes for a short file and none on a read error, so neither can equal a
    // mark that is not empty.
    const bool ours = st.st_size == 0 || HeadOf(fd, mark.size()) == mark;
    ::close(fd);
    if (!ours) return NotOurs(path, "not a page of a vortel site");
    // A page that the run reads (as its header, or a list) is never replaced.
    int err = LoadPossibleInputs();
    if (err == 0) err = TakeTarget(IdentityOf(st));
    // errno is still the one lstat set, because this branch runs only when lstat failed. ENOENT
    // just means the place is free.
    if (err != 0) return err;
  } else if (errno != ENOENT) {
    return CreateFailed(path, errno);
  }
  auto replacement = std::make_unique<ReplacedFile>();
  // The old page's mode is passed along when there is one, otherwise 0.
  const int fd = replacement->Begin(path, exists, exists ? st.st_mode : 0);
  if (fd < 0) return CreateFailed(path, errno);
  // The map owns the ReplacedFile from here on, found again by the same descriptor that the caller
  // gets as its handle.
  replacements_[fd] = std::move(replacement);
  listings_.insert(fd);
  listingPaths_[fd] = path;
  handle = fd;
  return kNoError;
}

// An empty result can mean a missing file, a link, something other than a regular file, a failed
// read or an empty page; callers cannot tell these apart.
std::string PosixFileSystem::ReadHeadInFolder(const std::string& folder, const std::string& name,
                                              std::size_t max) {
  const int fd = OpenOwnFile(AT_FDCWD, InFolder(folder, name).c_str());
  if (fd < 0) return {};
  std::string head = HeadOf(fd, max);
  ::close(fd);
  return head;
}

// Unlike the page methods, this treats an existing folder as an error, so success means that this
// call made it.
int PosixFileSystem::MakeFreshFolder(const std::string& path) {
  if (::mkdir(path.c_str(), 0777) != 0) return DosErrorFromErrno(errno, FileOp::Create);
  return kNoError;
}

// Names come in directory order, unsorted, each with its modification time in seconds. A folder
// that can't be opened gives an empty list.
std::vector<PosixFileSystem::Folder> PosixFileSystem::FoldersIn(const std::string& path) {
  std::vector<Folder> names;
  DIR* dir = ::opendir(path.empty() ? "." : path.c_str());
  if (dir == nullptr) return names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name(entry->d_name);
    if (name == "." || name == "..") continue;
    struct stat st;
    // Without following links, a link to a folder counts as a link and is not listed.
    if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISDIR(st.st_mode)) {
      names.push_back({std::string(name), static_cast<std::int64_t>(st.st_mtime)});
    }
  }
  ::closedir(dir);
  return names;
}

// Overwrites bytes inside an existing page. It neither creates nor truncates, so everything
// outside the given range stays as it was.
int PosixFileSystem::PatchInFolder(const std::string& folder, const std::string& name,
                                   std::uint64_t offset, std::string_view bytes) {
  int fd;
  do {
    fd = ::open(InFolder(folder, name).c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return DosErrorFromErrno(errno, FileOp::Write);
  std::size_t done = 0;
  int err = kNoError;
  while (done < bytes.size()) {
    // A write may be partial. If 6 of 10 bytes go out, done becomes 6 and the next turn writes the
    // remaining 4 at offset + 6.
    const ssize_t n =
        ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    // A write of zero bytes sets no errno, so it is reported as a full disk; retrying could loop
    // forever.
    if (n <= 0) {
      err = DosErrorFromErrno(n < 0 ? errno : ENOSPC, FileOp::Write);
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  // An error from close is reported only if the writes succeeded, so the first failure is the one
  // returned.
  if (::close(fd) != 0 && errno != EINTR && err == kNoError)
    err = DosErrorFromErrno(errno, FileOp::Close);
  return err;
}

void PosixFileSystem::RemoveMarkedFolder(const std::string& path,
                                         const std::vector<std::string_view>& marks) {
  int dirFd;
  do {
    dirFd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  } while (dirFd < 0 && errno == EINTR);
  if (dirFd < 0) return;
  // On success the stream owns dirFd, and closedir closes it. Only the failure path closes it
  // directly.
  DIR* dir = ::fdopendir(dirFd);
  if (dir == nullptr) {
    ::close(dirFd);
    return;
  }
  std::size_t longest = 0;
  // One read of the longest mark's length serves all marks. With marks of 4 and 9 bytes, a 6-byte
  // file can still match the shorter one.
  for (const std::string_view mark : marks) longest = std::max(longest, mark.size());
  std::vector<std::string> marked;
  while (const dirent* entry = ::readdir(dir)) {
    const int fd = OpenOwnFile(dirFd, entry->d_name);
    if (fd < 0) continue;
    const std::string head = HeadOf(fd, longest);
    ::close(fd);
    for (const std::string_view mark : marks) {
      // An empty mark would match every file, so it is skipped.
      if (!mark.empty() && std::string_view(head).substr(0, mark.size()) == mark) {
        marked.emplace_back(entry->d_name);
        break;
      }
    }
  }
  // Removal waits until the listing is done, so the directory doesn't change under readdir, and
  // comes before closedir, which would invalidate dirFd. The final rmdir fails on a folder that
  // still holds anything, so other files keep it in place.
  for (const std::string& name : marked) ::unlinkat(dirFd, name.c_str(), 0);
  ::closedir(dir);
  ::rmdir(path.c_str());
}

std::string PosixFileSystem::HeadOf(int fd, std::size_t max) {
  std::string head(max, '\0');
  std::size_t got = 0;
  if (ReadFully(head.data(), head.size(), got,
                [fd](unsigned char* to, std::size_t want, std::size_t done) {
                  return ::pread(fd, to, want, static_cast<off_t>(done));
                }) != kNoError) {
    got = 0;
  }
  head.resize(got);
  return head;
}

int PosixFileSystem::OpenOwnFile(int dirFd, const char* name) {
  int fd;
  do {
    // O_NONBLOCK keeps the open from hanging on a FIFO with no writer; the check below then turns
    // away whatever is not a regular file.
    fd = ::openat(dirFd, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  struct stat st;
  if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
    ::close(fd);
    return -1;
  }
  return fd;
}

std::string PosixFileSystem::InFolder(const std::string& folder, const std::string& name) {
  return (folder.empty() ? std::string(".") : folder) + "/" + name;
}

int PosixFileSystem::NotOurs(const std::string& path, const char* what) {
  return Failed(kAccessDenied, path + " is " + what +
                                   ", so it was left alone; remove it or choose another folder");
}

}  // namespace vortel::platform::posix
