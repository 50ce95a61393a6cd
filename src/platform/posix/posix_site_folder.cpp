// The POSIX host's site folder: the pages of a site, made or replaced only
// where a page of the run's own (its first bytes a mark) or nothing lies,
// never through a link; staged beside their places and put there one by
// one, the old file kept aside by a hard link until the whole set is in;
// the lock of the folder; and the files and folders of the set removed.
#include "platform/posix/posix_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>

#include "platform/dos_error.h"

namespace vortel::platform::posix {
namespace {

// Removes the files of the folder at path that take(folder's descriptor,
// name) chooses, then the folder when that leaves it empty. The folder is
// opened as itself, never through a link, and its files by that descriptor.
template <class Take>
void RemoveFromFolder(const std::string& path, Take take) {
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
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name(entry->d_name);
    if (name != "." && name != ".." && take(dirFd, entry->d_name)) names.emplace_back(name);
  }
  for (const std::string& name : names) ::unlinkat(dirFd, name.c_str(), 0);
  ::closedir(dir);
  ::rmdir(path.c_str());
}

}  // namespace

HostStatus PosixFileSystem::CreateInFolder(const std::string& folder, const std::string& name,
                                           std::string_view mark, FileHandle& handle) {
  handle = kNoFile;
  if (name.empty() || name.find('/') != std::string::npos || name[0] == '.') {
    return kAccessDenied;
  }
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

HostStatus PosixFileSystem::ReplaceInFolder(const std::string& folder, const std::string& name,
                                            std::string_view mark, FileHandle& handle) {
  handle = kNoFile;
  if (name.empty() || name.find('/') != std::string::npos || name[0] == '.') return kAccessDenied;
  if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
    return CreateFailed(InFolder(folder, name), errno);
  }
  const std::string path = InFolder(folder, name);
  if (int err = TakeUploadPlace(path); err != 0) return err;
  if (HostStatus status = CheckPagePlace(path, mark); !status.ok()) return status;
  // The permissions of the file it replaces, if any.
  struct stat st;
  const bool exists = ::lstat(path.c_str(), &st) == 0;
  auto replacement = std::make_unique<ReplacedFile>();
  const int fd = replacement->Begin(path, exists, exists ? st.st_mode : 0);
  if (fd < 0) return CreateFailed(path, errno);
  replacements_[fd] = std::move(replacement);
  listings_.insert(fd);
  listingPaths_[fd] = path;
  handle = fd;
  return kNoError;
}

HostStatus PosixFileSystem::CheckPagePlace(const std::string& path, std::string_view mark) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) {
    return errno == ENOENT ? kNoError : CreateFailed(path, errno);
  }
  // Only a file of the set is replaced; a link or anything else stays.
  if (S_ISLNK(st.st_mode)) return NotOurs(path, "a symbolic link");
  if (!S_ISREG(st.st_mode)) return NotOurs(path, "not a page of a vortel site");
  const int fd = OpenOwnFile(AT_FDCWD, path.c_str());
  // A file that cannot be opened (no descriptor left, say) is told as such.
  if (fd < 0) return CreateFailed(path, errno);
  const bool ours = st.st_size == 0 || HeadOf(fd, mark.size()) == mark;
  ::close(fd);
  if (!ours) return NotOurs(path, "not a page of a vortel site");
  // A page that the run reads (as its header, or a list) is never replaced.
  int err = LoadPossibleInputs();
  if (err == 0) err = TakeTarget(IdentityOf(st));
  return err;
}

HostStatus PosixFileSystem::StageInFolder(const std::string& folder, const std::string& name,
                                          std::string_view mark, FileHandle& handle) {
  handle = kNoFile;
  if (name.empty() || name.find('/') != std::string::npos || name[0] == '.') return kAccessDenied;
  {
    // A folder made for the set goes with it, at a signal too.
    const SignalHold hold;
    if (SignalHold::Ending()) return CreateFailed(InFolder(folder, name), EINTR);
    if (::mkdir(folder.c_str(), 0777) == 0) {
      stagedFolders_.emplace_back(folder, RememberTemporary(folder, true));
    } else if (errno != EEXIST) {
      return CreateFailed(InFolder(folder, name), errno);
    }
  }
  const std::string path = InFolder(folder, name);
  if (staged_.count(path) != 0) return kAccessDenied;  // one file of the set a place
  if (int err = TakeUploadPlace(path); err != 0) return err;
  if (HostStatus status = CheckPagePlace(path, mark); !status.ok()) return status;
  auto file = std::make_unique<ReplacedFile>();
  const int fd = file->Begin(path, false, 0);
  if (fd < 0) return CreateFailed(path, errno);
  staged_[path] = StagedFile{std::move(file), {}, false};
  stagedOpen_[fd] = path;
  listings_.insert(fd);
  listingPaths_[fd] = path;
  handle = fd;
  return kNoError;
}

HostStatus PosixFileSystem::PatchStaged(const std::string& folder, const std::string& name,
                                        std::uint64_t offset, std::string_view bytes) {
  const auto it = staged_.find(InFolder(folder, name));
  if (it == staged_.end() || it->second.published) return kInvalidHandle;
  int fd;
  do {
    fd = ::open(it->second.file->temporaryName().c_str(),
                O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return DosErrorFromErrno(errno, FileOp::Write);
  std::size_t done = 0;
  int err = kNoError;
  while (done < bytes.size()) {
    const ssize_t n =
        ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      err = DosErrorFromErrno(n < 0 ? errno : ENOSPC, FileOp::Write);
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0 && errno != EINTR && err == kNoError)
    err = DosErrorFromErrno(errno, FileOp::Close);
  return err;
}

HostStatus PosixFileSystem::PublishStaged(const std::string& folder, const std::string& name) {
  const std::string path = InFolder(folder, name);
  const auto it = staged_.find(path);
  if (it == staged_.end() || it->second.published) return kInvalidHandle;
  if (!StartPublishing()) return CreateFailed(path, EINTR);
  StagedFile& staged = it->second;
  // The old file stays reachable under a second name until the whole set
  // is in place, so that a failure further on can put it back.
  struct stat st;
  bool movedAside = false;
  if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    std::string backup = staged.file->temporaryName() + "~";
    ::unlink(backup.c_str());
    if (::link(path.c_str(), backup.c_str()) != 0) {
      int err = errno;
      // A file system without hard links: the old file is moved aside
      // instead, and its place is empty for the moment until the rename.
      const bool noLinks =
          err == EPERM || err == EXDEV || err == EMLINK || err == ENOSYS || err == EOPNOTSUPP;
      if (!noLinks || ::rename(path.c_str(), backup.c_str()) != 0) {
        if (noLinks) err = errno;
        staged_.erase(it);
        return HostStatus(DosErrorFromErrno(err, FileOp::Create), CreateFailureWords(path, err));
      }
      movedAside = true;
    }
    staged.backup = std::move(backup);
  }
  if (const int err = staged.file->Commit(); err != 0) {
    // The old file back where it was, whichever way it was kept aside.
    if (movedAside) {
      ::rename(staged.backup.c_str(), path.c_str());
    } else if (!staged.backup.empty()) {
      ::unlink(staged.backup.c_str());
    }
    staged_.erase(it);
    return HostStatus(DosErrorFromErrno(err, FileOp::Close), CreateFailureWords(path, err));
  }
  staged.published = true;
  return kNoError;
}

void PosixFileSystem::RevertPublished(const std::string& folder, const std::string& name) {
  const std::string path = InFolder(folder, name);
  const auto it = staged_.find(path);
  if (it == staged_.end() || !it->second.published) return;
  if (it->second.backup.empty()) {
    ::unlink(path.c_str());
  } else if (::rename(it->second.backup.c_str(), path.c_str()) != 0) {
    ::unlink(it->second.backup.c_str());
  }
  staged_.erase(it);
}

void PosixFileSystem::ForgetReplaced() {
  for (auto it = staged_.begin(); it != staged_.end();) {
    if (!it->second.published) {
      ++it;
      continue;
    }
    if (!it->second.backup.empty()) ::unlink(it->second.backup.c_str());
    it = staged_.erase(it);
  }
  // The set is in place: what the run made for it is the site's now.
  ForgetFresh("");
  for (const auto& [path, ticket] : stagedFolders_) ForgetTemporary(ticket);
  stagedFolders_.clear();
  publishing_.reset();
}

bool PosixFileSystem::StartPublishing() {
  if (!publishing_) {
    publishing_.emplace(true);
    // A signal came first: nothing is put in place, and it ends the run.
    if (SignalHold::Ending()) {
      publishing_.reset();
      return false;
    }
  }
  return true;
}

std::vector<std::string> PosixFileSystem::FreshAt(const std::string& path) const {
  const std::lock_guard<std::mutex> lock(freshLock_);
  std::vector<std::string> paths;
  if (path.empty()) {
    for (const auto& [fresh, ticket] : fresh_) paths.push_back(fresh);
    return paths;
  }
  if (fresh_.count(path) != 0) paths.push_back(path);
  const std::string below = path + "/";
  for (auto it = fresh_.lower_bound(below);
       it != fresh_.end() && it->first.compare(0, below.size(), below) == 0; ++it) {
    paths.push_back(it->first);
  }
  return paths;
}

void PosixFileSystem::ForgetFresh(const std::string& path) {
  for (const std::string& fresh : FreshAt(path)) {
    const std::lock_guard<std::mutex> lock(freshLock_);
    ForgetTemporary(fresh_[fresh]);
    fresh_.erase(fresh);
  }
}

void PosixFileSystem::DiscardStaged() {
  for (auto it = staged_.begin(); it != staged_.end();) {
    if (it->second.published) {
      ++it;
      continue;
    }
    it = staged_.erase(it);  // the temporary goes with it
  }
  for (auto it = stagedOpen_.begin(); it != stagedOpen_.end();) {
    if (staged_.count(it->second) == 0) {
      listings_.erase(it->first);
      listingPaths_.erase(it->first);
      it = stagedOpen_.erase(it);
    } else {
      ++it;
    }
  }
  // The folders made for the set, the deepest first, when that left them empty.
  for (auto it = stagedFolders_.rbegin(); it != stagedFolders_.rend(); ++it) {
    ::rmdir(it->first.c_str());
    ForgetTemporary(it->second);
  }
  stagedFolders_.clear();
  publishing_.reset();
}

HostStatus PosixFileSystem::LockFolder(const std::string& folder, std::string_view mark,
                                       bool wait) {
  if (lockFd_ >= 0) return kNoError;
  if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
    return CreateFailed(folder, errno);
  }
  const std::string path = InFolder(folder, "vortel.lock");
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0 && errno == ELOOP) return NotOurs(path, "a symbolic link");
  if (fd < 0) return CreateFailed(path, errno);
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
      (st.st_size > 0 && HeadOf(fd, mark.size()) != mark)) {
    ::close(fd);
    return NotOurs(path, "not the lock of a vortel site");
  }
  int got;
  do {
    got = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (got != 0 && errno == EINTR);
  if (got != 0 && errno == EWOULDBLOCK) {
    if (!wait) {
      ::close(fd);
      return kLockBusy;
    }
    do {
      got = ::flock(fd, LOCK_EX);
    } while (got != 0 && errno == EINTR);
  }
  if (got != 0) {
    const int err = errno;
    ::close(fd);
    return CreateFailed(path, err);
  }
  // The mark says what the file is to whoever finds it; a lock that
  // cannot be marked still locks.
  if (st.st_size == 0) {
    [[maybe_unused]] const ssize_t n = ::pwrite(fd, mark.data(), mark.size(), 0);
  }
  lockFd_ = fd;
  return kNoError;
}

HostStatus PosixFileSystem::CreateInFreshFolder(const std::string& folder, const std::string& name,
                                                std::string_view /*mark*/, FileHandle& handle) {
  handle = kNoFile;
  if (name.empty() || name.find('/') != std::string::npos || name[0] == '.') return kAccessDenied;
  const std::string path = InFolder(folder, name);
  int fd;
  {
    // Made and remembered before a signal may end the run.
    const SignalHold hold;
    if (SignalHold::Ending()) return CreateFailed(path, EINTR);
    do {
      fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
                  0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return CreateFailed(path, errno);
    const std::lock_guard<std::mutex> lock(freshLock_);
    fresh_[path] = RememberTemporary(path, false);
  }
  listingPaths_[fd] = path;
  handle = fd;
  return kNoError;
}

HostStatus PosixFileSystem::RenameFolder(const std::string& from, const std::string& to) {
  if (!StartPublishing()) return DosErrorFromErrno(EINTR, FileOp::Create);
  struct stat st;
  if (::lstat(to.c_str(), &st) == 0) return DosErrorFromErrno(EEXIST, FileOp::Create);
  if (::rename(from.c_str(), to.c_str()) != 0) return DosErrorFromErrno(errno, FileOp::Create);
  // What the run made there is known by its new name, and is forgotten
  // when the set is in place, as what it holds is then the site's.
  for (const std::string& path : FreshAt(from)) {
    const bool folder = path == from;
    const std::lock_guard<std::mutex> lock(freshLock_);
    ForgetTemporary(fresh_[path]);
    fresh_.erase(path);
    const std::string moved = to + path.substr(from.size());
    fresh_[moved] = RememberTemporary(moved, folder);
  }
  return kNoError;
}

std::vector<std::string> PosixFileSystem::FilesIn(const std::string& path) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(path.empty() ? "." : path.c_str());
  if (dir == nullptr) return names;
  while (const dirent* entry = ::readdir(dir)) {
    struct stat st;
    if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(st.st_mode)) {
      names.emplace_back(entry->d_name);
    }
  }
  ::closedir(dir);
  return names;
}

bool PosixFileSystem::RemoveMarkedFile(const std::string& folder, const std::string& name,
                                       const std::vector<std::string_view>& marks, bool emptyToo) {
  if (name.empty() || name.find('/') != std::string::npos) return false;
  const std::string path = InFolder(folder, name);
  const int fd = OpenOwnFile(AT_FDCWD, path.c_str());
  if (fd < 0) return false;
  struct stat st;
  std::size_t longest = 0;
  for (const std::string_view mark : marks) longest = std::max(longest, mark.size());
  const bool empty = ::fstat(fd, &st) == 0 && st.st_size == 0;
  const std::string head = HeadOf(fd, longest);
  ::close(fd);
  bool ours = emptyToo && empty;
  // An empty mark takes any file: a temporary is known by its name.
  for (const std::string_view mark : marks) {
    if (std::string_view(head).substr(0, mark.size()) == mark) ours = true;
  }
  return ours && ::unlink(path.c_str()) == 0;
}

std::string PosixFileSystem::ReadHeadInFolder(const std::string& folder, const std::string& name,
                                              std::size_t max) {
  const int fd = OpenOwnFile(AT_FDCWD, InFolder(folder, name).c_str());
  if (fd < 0) return {};
  // No more room than the file needs, however much may be asked for.
  struct stat st;
  if (::fstat(fd, &st) == 0 && st.st_size >= 0) {
    max = std::min(max, static_cast<std::size_t>(st.st_size));
  }
  std::string head = HeadOf(fd, max);
  ::close(fd);
  return head;
}

HostStatus PosixFileSystem::MakeFreshFolder(const std::string& path) {
  const SignalHold hold;
  if (SignalHold::Ending()) return DosErrorFromErrno(EINTR, FileOp::Create);
  if (::mkdir(path.c_str(), 0777) != 0) return DosErrorFromErrno(errno, FileOp::Create);
  const std::lock_guard<std::mutex> lock(freshLock_);
  fresh_[path] = RememberTemporary(path, true);
  return kNoError;
}

std::vector<PosixFileSystem::Folder> PosixFileSystem::FoldersIn(const std::string& path) {
  std::vector<Folder> names;
  DIR* dir = ::opendir(path.empty() ? "." : path.c_str());
  if (dir == nullptr) return names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name(entry->d_name);
    if (name == "." || name == "..") continue;
    struct stat st;
    if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISDIR(st.st_mode)) {
      names.push_back({std::string(name), static_cast<std::int64_t>(st.st_mtime)});
    }
  }
  ::closedir(dir);
  return names;
}

void PosixFileSystem::RemoveMarkedFolder(const std::string& path,
                                         const std::vector<std::string_view>& marks) {
  std::size_t longest = 0;
  for (const std::string_view mark : marks) longest = std::max(longest, mark.size());
  RemoveFromFolder(path, [&marks, longest](int dirFd, const char* name) {
    const int fd = OpenOwnFile(dirFd, name);
    if (fd < 0) return false;
    const std::string head = HeadOf(fd, longest);
    ::close(fd);
    for (const std::string_view mark : marks) {
      if (std::string_view(head).substr(0, mark.size()) == mark) return true;
    }
    return false;
  });
}

void PosixFileSystem::RemoveFreshFolder(const std::string& path) {
  // Never a folder: unlinkat refuses one.
  RemoveFromFolder(path, [](int, const char*) { return true; });
  ForgetFresh(path);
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

HostStatus PosixFileSystem::NotOurs(const std::string& path, const char* what) {
  return HostStatus(
      kAccessDenied,
      path + " is " + what + ", so it was left alone; remove it or choose another folder");
}

}  // namespace vortel::platform::posix
