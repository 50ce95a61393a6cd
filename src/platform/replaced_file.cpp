#include "platform/replaced_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <ctime>

namespace vortel::platform {
namespace {

// The temporary files a signal must not leave behind. The handler may only
// make async-signal-safe calls, so their names are kept in fixed storage,
// a slot each.
struct Slot {
  char name[PATH_MAX];
  volatile std::sig_atomic_t live;
};
constexpr int kSlots = 8;
Slot gSlots[kSlots];
int gLive = 0;  // slots in use, outside the handler

constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction gPrevious[3];
bool gInstalled[3] = {};

extern "C" void RemoveTemporaryAndDie(int signal) {
  for (Slot& slot : gSlots) {
    if (slot.live) {
      ::unlink(slot.name);
      slot.live = 0;
    }
  }
  // Dies of the same signal, as the shell expects.
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(signal, &fallback, nullptr);
  ::raise(signal);
}

void InstallHandlers() {
  if (gLive++ > 0) return;
  for (int i = 0; i < 3; ++i) {
    struct sigaction previous {};
    if (::sigaction(kCleanupSignals[i], nullptr, &previous) != 0) continue;
    // A signal ignored on purpose (nohup) stays ignored.
    if (previous.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = RemoveTemporaryAndDie;
    sigemptyset(&action.sa_mask);
    for (int s : kCleanupSignals) sigaddset(&action.sa_mask, s);
    if (::sigaction(kCleanupSignals[i], &action, &gPrevious[i]) == 0) gInstalled[i] = true;
  }
}

void RemoveHandlers() {
  if (--gLive > 0) return;
  for (int i = 0; i < 3; ++i) {
    if (gInstalled[i]) ::sigaction(kCleanupSignals[i], &gPrevious[i], nullptr);
    gInstalled[i] = false;
  }
}

std::string FolderOf(const std::string& name) {
  const std::size_t slash = name.find_last_of('/');
  if (slash == std::string::npos) return {};
  return name.substr(0, slash + 1);
}

// Six letters or digits that another run, even one started the same
// moment, is unlikely to pick; a name taken already is simply tried again.
std::string Suffix() {
  static std::uint64_t counter = 0;
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  std::uint64_t x = static_cast<std::uint64_t>(now.tv_nsec) ^
                    (static_cast<std::uint64_t>(now.tv_sec) << 20) ^
                    (static_cast<std::uint64_t>(::getpid()) << 40) ^ (++counter * 0x9E3779B97F4A7C15u);
  x ^= x >> 30;
  x *= 0xBF58476D1CE4E5B9u;
  x ^= x >> 27;
  x *= 0x94D049BB133111EBu;
  x ^= x >> 31;
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string suffix;
  for (int i = 0; i < 6; ++i) {
    suffix += kLetters[x % 62];
    x /= 62;
  }
  return suffix;
}

}  // namespace

std::string FollowLinks(const std::string& name) {
  std::string current = name;
  // As many links as the host itself would follow.
  for (int hop = 0; hop < 40; ++hop) {
    struct stat st;
    if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
    char link[PATH_MAX];
    const ssize_t n = ::readlink(current.c_str(), link, sizeof link);
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof link) return name;
    std::string next(link, static_cast<std::size_t>(n));
    current = next.front() == '/' ? next : FolderOf(current).append(next);
  }
  return name;  // a loop: the open fails the way the host tells
}

int ReplacedFile::Begin(const std::string& target, bool keepMode, mode_t mode) {
  Discard();
  const std::string folder = FolderOf(target);
  const std::string base = target.substr(folder.size());
  if (base.empty()) {
    errno = EISDIR;
    return -1;
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string temporary = folder;
    temporary.append(".").append(base).append(".vortel-").append(Suffix());
    if (temporary.size() >= PATH_MAX) {
      errno = ENAMETOOLONG;
      return -1;
    }
    int fd;
    do {
      fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return -1;
    }
    if (keepMode) ::fchmod(fd, mode & 07777);
    // The name is live for the signal handler only once it is complete. A
    // file beyond the slots is left to its name, which says what it is.
    for (int i = 0; i < kSlots; ++i) {
      if (gSlots[i].live) continue;
      std::memcpy(gSlots[i].name, temporary.c_str(), temporary.size() + 1);
      std::atomic_signal_fence(std::memory_order_release);  // the name before the handler may see it live
      gSlots[i].live = 1;
      slot_ = i;
      break;
    }
    InstallHandlers();
    fd_ = fd;
    target_ = target;
    temporary_ = std::move(temporary);
    return fd_;
  }
  errno = EEXIST;
  return -1;
}

int ReplacedFile::Commit() {
  if (fd_ < 0) return EBADF;
  int err = 0;
  if (::close(fd_) != 0 && errno != EINTR) err = errno;
  fd_ = -1;
  if (err == 0 && ::rename(temporary_.c_str(), target_.c_str()) != 0) err = errno;
  if (err != 0) ::unlink(temporary_.c_str());
  Release();
  return err;
}

void ReplacedFile::Discard() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
  ::unlink(temporary_.c_str());
  Release();
}

void ReplacedFile::Release() {
  if (slot_ >= 0) gSlots[slot_].live = 0;
  slot_ = -1;
  RemoveHandlers();
  temporary_.clear();
}

}  // namespace vortel::platform
