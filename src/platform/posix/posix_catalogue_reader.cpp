// The POSIX host's reading of catalogues: the board's files opened by their
// DOS names (in UTF-8 and then as raw bytes, since a board copied to Linux
// may carry either), standard input, forward reads, holes and sizes, and
// the close of any handle, which puts a replaced listing in place.
#include "platform/posix/posix_file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/cp437.h"
#include "platform/dos_error.h"

namespace vortel::platform::posix {

// Names reach us in the board's code page. On a UTF-8 host a name with
// letters from its high half is tried in UTF-8 first and then as the raw
// bytes, since boards copied to Linux carry both spellings.
template <class Open>
int PosixFileSystem::ForEachSpelling(const std::string& name, FileHandle& handle, Open&& open) {
  if (state_.utf8Locale) {
    const std::string utf8 = Cp437NameToUtf8(name);
    if (utf8 != name) {
      const int err = open(utf8);
      if (err != kFileNotFound && err != kPathNotFound) return err;
      handle = kNoFile;
    }
  }
  return open(name);
}

// The board's files name each other as DOS does; FILEDIR.SL2 is found the
// same way in the current folder.
int PosixFileSystem::OpenData(const std::string& name, FileHandle& handle) {
  handle = kNoFile;
  if (HoldsNul(name)) return kFileNotFound;
  if (name.empty()) return OpenInput(name, name, handle);
  return ForEachSpelling(name, handle, [&](const std::string& spelling) {
    return OpenDosName(spelling, name, handle);
  });
}

// Names the operator typed: the host's own spelling first, then as a DOS
// name (the command line reaches us upper-cased).
int PosixFileSystem::OpenText(const std::string& name, FileHandle& handle) {
  handle = kNoFile;
  if (HoldsNul(name)) return kFileNotFound;
  if (name.empty()) return OpenStandardInput(handle);
  return ForEachSpelling(name, handle, [&](const std::string& spelling) {
    struct stat st;
    if (::stat(spelling.c_str(), &st) == 0) return OpenInput(spelling, name, handle);
    return OpenDosName(spelling, name, handle);
  });
}

int PosixFileSystem::Seek(FileHandle handle, std::uint64_t position) {
  if (::lseek(handle, static_cast<off_t>(position), SEEK_SET) < 0) {
    return DosErrorFromErrno(errno, FileOp::Seek);
  }
  return kNoError;
}

bool PosixFileSystem::SkipHole(FileHandle handle) {
  const off_t at = ::lseek(handle, 0, SEEK_CUR);
  if (at < 0) return false;  // a pipe, a terminal
  off_t data = ::lseek(handle, at, SEEK_DATA);
  // No data after this place: the rest is one hole, up to the end.
  if (data < 0 && errno == ENXIO) data = ::lseek(handle, 0, SEEK_END);
  if (data > at) return true;
  if (data != at) ::lseek(handle, at, SEEK_SET);
  return false;
}

int PosixFileSystem::Read(FileHandle handle, void* buffer, std::size_t count, std::size_t& got) {
  return ReadFully(buffer, count, got, [handle](unsigned char* to, std::size_t want, std::size_t) {
    return ::read(handle, to, want);
  });
}

int PosixFileSystem::Size(FileHandle handle, std::uint64_t& size) {
  struct stat st;
  if (::fstat(handle, &st) != 0) return DosErrorFromErrno(errno, FileOp::Seek);
  size = st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
  return kNoError;
}

HostStatus PosixFileSystem::CloseOutput(FileHandle handle) {
  if (auto it = stagedOpen_.find(handle); it != stagedOpen_.end()) {
    const std::string path = it->second;
    stagedOpen_.erase(it);
    listings_.erase(handle);
    listingPaths_.erase(handle);
    auto staged = staged_.find(path);
    if (staged == staged_.end()) return kNoError;
    const int err = staged->second.file->CloseKept();
    if (err != 0) {
      staged_.erase(staged);
      return {DosErrorFromErrno(err, FileOp::Close), CreateFailureWords(path, err)};
    }
    return kNoError;
  }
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
      if (err != 0) return {DosErrorFromErrno(err, FileOp::Close), CreateFailureWords(path, err)};
      return kNoError;
    }
  }
  listingPaths_.erase(handle);
  // The standard streams stay open for the report that may follow.
  if (handle <= STDERR_FILENO) return kNoError;
  views_.Forget(handle);
  if (::close(handle) != 0 && errno != EINTR) return DosErrorFromErrno(errno, FileOp::Close);
  return kNoError;
}

int PosixFileSystem::OpenDosName(const std::string& name, const std::string& runName,
                                 FileHandle& handle) {
  HostName host = state_.Resolve(name);
  if (host.unmappedDrive != 0) {
    handle = kNoFile;
    return kPathNotFound;
  }
  return OpenInput(host.path, runName, handle);
}

// Opens path, the input the run calls name, and keeps its identity; an
// input that is the listing's target is not opened.
int PosixFileSystem::OpenInput(const std::string& path, const std::string& name,
                               FileHandle& handle) {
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

int PosixFileSystem::OpenStandardInput(FileHandle& handle) {
  struct stat st;
  if (::fstat(STDIN_FILENO, &st) == 0 && S_ISREG(st.st_mode)) {
    const Identity identity = IdentityOf(st);
    if (IsTarget(identity)) return Clash("standard input");
    inputs_.push_back({identity, "standard input"});
  }
  handle = STDIN_FILENO;
  return kNoError;
}

}  // namespace vortel::platform::posix
