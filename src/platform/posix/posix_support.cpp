// The helpers the rooms of the POSIX host share (platform/posix/posix_support.h).
#include "platform/posix/posix_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <string_view>

namespace vortel::platform::posix {

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string AsTyped(const std::string& path) {
  char here[PATH_MAX];
  if (path.empty() || path[0] != '/' || ::getcwd(here, sizeof here) == nullptr) return path;
  const std::string prefix = std::string(here) + "/";
  return path.compare(0, prefix.size(), prefix) == 0 ? path.substr(prefix.size()) : path;
}

std::string CreateFailureWords(const std::string& fullPath, int err) {
  const std::string path = AsTyped(fullPath);
  switch (err) {
    case ENOENT:
      return FolderOf(path) + ": no such folder";
    case ENOTDIR:
      return FolderOf(path) + ": a part of it is not a folder";
    case EISDIR:
      return path + ": a folder, not a file; name a file";
    case EACCES:
    case EPERM:
      return path + ": " + std::strerror(err) + "; check who may write to it and to " +
             FolderOf(path);
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return path + ": " + std::strerror(err) + "; make room and run again";
    default:
      return path + ": " + std::strerror(err);
  }
}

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

std::string CurrentFolder() {
  char folder[PATH_MAX];
  return ::getcwd(folder, sizeof folder) != nullptr ? std::string(folder) : std::string();
}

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

}  // namespace vortel::platform::posix
