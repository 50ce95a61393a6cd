// The POSIX host's listing: where a listing's name leads (as the board's
// own names are looked up), the file written beside its target and put in
// place at the close, standard output, and the words of a failed create or
// write. The check that it overwrites no input is posix_input_guard.cpp.
#include "platform/posix/posix_file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/bus_guard.h"
#include "platform/cp437.h"
#include "platform/dos_error.h"

namespace vortel::platform::posix {

PosixFileSystem::PosixFileSystem(const Environment& environment, const std::string& boardFolder)
    : names_(environment, boardFolder.empty() ? posix::CurrentFolder() : boardFolder),
      utf8Locale_(LocaleUsesUtf8(Value(environment, "LC_ALL"), Value(environment, "LC_CTYPE"),
                                 Value(environment, "LANG"))),
      boardGiven_(!boardFolder.empty()) {
  InstallBusGuard();
  // A run-time error report goes to standard output wherever the listing
  // goes: a file there is written by the run whatever is asked for.
  struct stat out;
  if (::fstat(STDOUT_FILENO, &out) == 0 && S_ISREG(out.st_mode))
    targets_.push_back(IdentityOf(out));
}

// A named listing that is or will be a regular file is written beside
// its target and renamed over it at the close; devices and FIFOs, and a
// file whose folder takes no new file, are written in place. Either way
// the target is first known to be none of the files the run reads or
// may read: nothing is made or emptied before.
int PosixFileSystem::CreateListing(const std::string& name, FileHandle& handle) {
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
    if (int err = TakeUploadPlace(path); err != 0) return err;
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

void PosixFileSystem::Abandon(FileHandle handle) {
  if (auto open = stagedOpen_.find(handle); open != stagedOpen_.end()) {
    listings_.erase(handle);
    listingPaths_.erase(handle);
    staged_.erase(open->second);  // its temporary goes with it
    stagedOpen_.erase(open);
    return;
  }
  auto it = replacements_.find(handle);
  if (it == replacements_.end()) {
    Close(handle);
    return;
  }
  listings_.erase(handle);
  it->second->Discard();
  replacements_.erase(it);
}

int PosixFileSystem::Write(FileHandle handle, const void* data, std::size_t count) {
  // After a clash nothing more reaches the target.
  if (clashed_ && listings_.count(handle) != 0) return kNoError;
  const auto* in = static_cast<const unsigned char*>(data);
  std::size_t done = 0;
  while (done < count) {
    ssize_t n = ::write(handle, in + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Failed(DosErrorFromErrno(errno, FileOp::Write),
                    CreateFailureWords(PathOf(handle), errno));
    }
    if (n == 0) return kDiskWriteError;
    done += static_cast<std::size_t>(n);
  }
  return kNoError;
}

int PosixFileSystem::CreateStandardOutputListing(FileHandle& handle) {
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

// The host file a listing's name means, looked up as the board's own
// names are: the name as typed when it exists; else its folders as DOS
// folders, and there a file that differs from it only in letter case, or
// a new file of the name as typed.
int PosixFileSystem::ListingPath(const std::string& name, std::string& path) {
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
  const bool shared = sharedNames_ != nullptr && sharedNames_->folder() == hostFolder;
  const std::string variant =
      shared ? sharedNames_->FindCaseVariant(file) : FindCaseVariant(hostFolder, file, false);
  path = hostFolder + (variant.empty() ? file : variant);
  // The listing is made under that name: a look-up after it finds it.
  if (shared && variant.empty()) sharedNames_->Add(file);
  return kNoError;
}

std::string PosixFileSystem::PathOf(FileHandle handle) const {
  if (handle == STDOUT_FILENO) return "standard output";
  const auto it = listingPaths_.find(handle);
  return it != listingPaths_.end() ? it->second : std::string("the listing");
}

int PosixFileSystem::Failed(int error, std::string words) {
  failure_ = {error, std::move(words)};
  return error;
}

int PosixFileSystem::CreateFailed(const std::string& path, int err) {
  return Failed(DosErrorFromErrno(err, FileOp::Create), CreateFailureWords(path, err));
}

}  // namespace vortel::platform::posix
