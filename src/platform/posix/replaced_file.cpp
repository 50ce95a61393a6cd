#include "platform/posix/replaced_file.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <string_view>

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

// Every signal that can be caught and whose default ends the process.
// SIGXFSZ is not among them: it is ignored, so that a write past the file
// size limit fails and is reported.
constexpr int kCleanupSignals[] = {SIGHUP,  SIGINT,    SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2,
                                   SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGPIPE};
constexpr int kCleanupCount = sizeof kCleanupSignals / sizeof kCleanupSignals[0];
struct sigaction gPrevious[kCleanupCount];
bool gInstalled[kCleanupCount] = {};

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
  for (int i = 0; i < kCleanupCount; ++i) {
    struct sigaction previous {};
    if (::sigaction(kCleanupSignals[i], nullptr, &previous) != 0) continue;
    // A signal ignored on purpose (nohup, a broken pipe that the caller
    // wants told as a failed write) stays ignored.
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
  for (int i = 0; i < kCleanupCount; ++i) {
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
  // Atomic: a collection makes its boards' listings on threads at once.
  static std::atomic<std::uint64_t> counter{0};
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  std::uint64_t x =
      static_cast<std::uint64_t>(now.tv_nsec) ^ (static_cast<std::uint64_t>(now.tv_sec) << 20) ^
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

// The longest name the folder takes for one of its entries.
std::size_t LongestName(const std::string& folder) {
  const long longest = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
  return longest > 0 ? static_cast<std::size_t>(longest) : std::size_t{255};
}

constexpr std::string_view kTemporaryMark = ".vortel-";

// What the temporary file's name is made from: the target's own name, or,
// when that name leaves no room for the rest, its start and a hash of the
// whole, so that a long name is replaced as any other is.
std::string TemporaryStem(const std::string& base, std::size_t longest) {
  const std::size_t extra = 1 + kTemporaryMark.size() + 6;
  if (base.size() + extra <= longest) return base;
  std::uint64_t hash = 0xcbf29ce484222325u;  // FNV-1a
  for (const char c : base) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3u;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string digits(16, '0');
  for (int i = 15; i >= 0; --i, hash >>= 4) digits[static_cast<std::size_t>(i)] = kHex[hash & 15];
  const std::size_t keep = longest > extra + 17 ? longest - extra - 17 : 0;
  return base.substr(0, keep) + "~" + digits;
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
  const std::string stem = TemporaryStem(base, LongestName(folder));
  // The signals that remove the file wait while it is made and its name
  // handed to their handler, so that none ends the run in between.
  InstallHandlers();
  sigset_t cleanup, before;
  sigemptyset(&cleanup);
  for (const int signal : kCleanupSignals) sigaddset(&cleanup, signal);
  ::pthread_sigmask(SIG_BLOCK, &cleanup, &before);
  std::string temporary;
  int fd = -1;
  errno = EEXIST;
  for (int attempt = 0; attempt < 100 && fd < 0 && errno == EEXIST; ++attempt) {
    temporary = folder;
    temporary.append(".").append(stem).append(kTemporaryMark).append(Suffix());
    if (temporary.size() >= PATH_MAX) {
      errno = ENAMETOOLONG;
      break;
    }
    do {
      fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    } while (fd < 0 && errno == EINTR);
  }
  if (fd >= 0) {
    if (keepMode) ::fchmod(fd, mode & 07777);
    // A file beyond the slots is left to its name, which says what it is.
    for (int i = 0; i < kSlots; ++i) {
      if (gSlots[i].live) continue;
      std::memcpy(gSlots[i].name, temporary.c_str(), temporary.size() + 1);
      std::atomic_signal_fence(
          std::memory_order_release);  // the name before the handler may see it live
      gSlots[i].live = 1;
      slot_ = i;
      break;
    }
    fd_ = fd;
    target_ = target;
    temporary_ = std::move(temporary);
  }
  const int err = errno;
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (fd < 0) {
    RemoveHandlers();
    errno = err;
    return -1;
  }
  return fd_;
}

int ReplacedFile::CloseKept() {
  if (fd_ < 0) return EBADF;
  int err = 0;
  if (::close(fd_) != 0 && errno != EINTR) err = errno;
  fd_ = -1;
  kept_ = err == 0;
  if (err != 0) {
    ::unlink(temporary_.c_str());
    Release();
  }
  return err;
}

int ReplacedFile::Commit() {
  if (fd_ < 0 && !kept_) return EBADF;
  int err = 0;
  if (fd_ >= 0 && ::close(fd_) != 0 && errno != EINTR) err = errno;
  fd_ = -1;
  kept_ = false;
  if (err == 0 && ::rename(temporary_.c_str(), target_.c_str()) != 0) err = errno;
  if (err != 0) ::unlink(temporary_.c_str());
  Release();
  return err;
}

void ReplacedFile::Discard() {
  if (fd_ < 0 && !kept_) return;
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  kept_ = false;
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
