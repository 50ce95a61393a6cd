// What the rooms of the POSIX host share: a file's identity, the words of a
// failed create, reads that go on until all came, and the small path
// helpers. Only the POSIX host's own files include it.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <cstddef>
#include <string>

#include "platform/dos_error.h"
#include "platform/dos_names.h"
#include "platform/host.h"

namespace vortel::platform::posix {

// Which file a name reached: device and inode.
struct Identity {
  dev_t device = 0;  // the file system it lies on
  ino_t inode = 0;   // the file within it
  bool operator==(const Identity&) const = default;
};

inline Identity IdentityOf(const struct stat& st) { return {st.st_dev, st.st_ino}; }

// The folder a path names a file in, as the operator would type it.
std::string FolderOf(const std::string& path);
// A path as the operator would have typed it: the DOS-name lookup makes a
// folder it could not find absolute, which the operator never wrote.
std::string AsTyped(const std::string& path);
// Why a file could not be made or written, in the host's words, and what to
// do about it where there is something.
std::string CreateFailureWords(const std::string& fullPath, int err);

// The host's calls end a name at its first NUL byte: a name that holds one
// would open some other file, so it is never passed on.
inline bool HoldsNul(const std::string& name) { return name.find('\0') != std::string::npos; }

// Opens name for reading and refuses anything but a regular file, so a
// board's file that names a FIFO, a device or a folder is never read or
// waited on. O_NONBLOCK keeps the open itself from waiting on a FIFO.
int OpenRegularForReading(const std::string& name, FileHandle& handle, Identity& identity);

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

std::string CurrentFolder();

// path relative to folder when it lies below it with no "." or ".." on
// the way; "" otherwise.
std::string BelowFolder(const std::string& folder, const std::string& path);

// The value of a variable of environment, "" when it is not set.
std::string Value(const Environment& environment, const char* name);

}  // namespace vortel::platform::posix
