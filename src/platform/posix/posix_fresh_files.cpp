// The files a run makes from a thread beside its own, in a folder it made
// fresh: system calls on the path, with no handle kept; of the host's
// state only the fresh files' tickets, under their own lock, so that the
// run's thread may use the host meanwhile.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

#include "platform/dos_error.h"
#include "platform/posix/posix_file_system.h"
#include "platform/posix/replaced_file.h"

namespace vortel::platform::posix {

HostStatus PosixFileSystem::MakeFreshBeside(const std::string& folder, const std::string& name,
                                            const std::vector<std::string_view>& writes) {
  // Made and remembered before a signal may end the run, as the run's own
  // fresh files are, so that a signal removes them with the rest.
  if (name.empty()) {
    const SignalHold hold;
    if (SignalHold::Ending()) return DosErrorFromErrno(EINTR, FileOp::Create);
    if (::mkdir(folder.c_str(), 0777) != 0) return DosErrorFromErrno(errno, FileOp::Create);
    const std::lock_guard<std::mutex> lock(freshLock_);
    fresh_[folder] = RememberTemporary(folder, true);
    return kNoError;
  }
  if (name.find('/') != std::string::npos || name[0] == '.') return kAccessDenied;
  const std::string path = InFolder(folder, name);
  int fd;
  {
    const SignalHold hold;
    if (SignalHold::Ending()) return DosErrorFromErrno(EINTR, FileOp::Create);
    do {
      fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
                  0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return DosErrorFromErrno(errno, FileOp::Create);
    const std::lock_guard<std::mutex> lock(freshLock_);
    fresh_[path] = RememberTemporary(path, false);
  }
  int err = kNoError;
  for (const std::string_view bytes : writes) {
    std::size_t done = 0;
    while (err == kNoError && done < bytes.size()) {
      const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        err = DosErrorFromErrno(errno, FileOp::Write);
      } else if (n == 0) {
        err = kDiskWriteError;
      } else {
        done += static_cast<std::size_t>(n);
      }
    }
  }
  if (::close(fd) != 0 && errno != EINTR && err == kNoError) {
    err = DosErrorFromErrno(errno, FileOp::Close);
  }
  return err;
}

}  // namespace vortel::platform::posix
