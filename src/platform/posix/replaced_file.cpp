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
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

namespace vortel::platform {
namespace {

// Every signal that can be caught and whose default ends the process.
// SIGXFSZ is not among them: it is ignored, so that a write past the file
// size limit fails and is reported.
constexpr int kCleanupSignals[] = {SIGHUP,  SIGINT,    SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2,
                                   SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGPIPE};
constexpr int kCleanupCount = sizeof kCleanupSignals / sizeof kCleanupSignals[0];

// The names a signal must not leave behind, by ticket. They change only
// under gLock and inside a hold; the handler reads them only when no hold
// is open and, having named its signal first, while none can open: a
// thread that opens one then sees the signal and changes nothing. So they
// need no fixed size, and the handler takes no lock and no memory.
struct Remembered {
  std::string path;
  bool folder = false;
  bool live = false;
};
std::mutex gLock;
std::vector<Remembered> gRemembered;
std::vector<std::size_t> gFreeTickets;
// Live names and catching holds: the handlers are installed while any.
std::size_t gUsers = 0;
struct sigaction gPrevious[kCleanupCount];
bool gInstalled[kCleanupCount] = {};

std::atomic<int> gHolds{0};          // holds open, on every thread
std::atomic<int> gEndingSignal{0};   // the first signal that came, once one has
std::atomic<bool> gRemoving{false};  // one thread removes the names and ends the run
// This thread's holds, and whether the outermost began before any signal:
// then no hold closed that the handler waited for, and none can close
// until this thread's do, so the thread may change the names meanwhile.
thread_local int tHoldDepth = 0;
thread_local bool tBeganBeforeSignal = false;

// Removes every remembered name, then dies of the signal, as the shell
// expects. Only async-signal-safe calls: it may run in the handler.
void RemoveAllAndDie(int signal, bool inHandler) {
  if (gRemoving.exchange(true)) {
    // Another thread is at it already, and ends the process.
    if (inHandler) return;
    for (;;) ::pause();
  }
  for (const Remembered& r : gRemembered) {
    if (r.live && !r.folder) ::unlink(r.path.c_str());
  }
  // Folders after what they held, the deepest first: a pass removes those
  // that the one before emptied.
  for (int pass = 0; pass < 16; ++pass) {
    bool removed = false;
    for (const Remembered& r : gRemembered) {
      if (r.live && r.folder && ::rmdir(r.path.c_str()) == 0) removed = true;
    }
    if (!removed) break;
  }
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(signal, &fallback, nullptr);
  ::raise(signal);
  // In the handler the signal waits until this unblocks it.
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
}

extern "C" void OnEndingSignal(int signal) {
  const int saved = errno;
  int none = 0;
  gEndingSignal.compare_exchange_strong(none, signal);
  // With a hold open the last one to go does it.
  if (gHolds.load() == 0) RemoveAllAndDie(gEndingSignal.load(), true);
  errno = saved;
}

// Under gLock.
void InstallHandlers() {
  if (gUsers++ > 0) return;
  for (int i = 0; i < kCleanupCount; ++i) {
    struct sigaction previous {};
    if (::sigaction(kCleanupSignals[i], nullptr, &previous) != 0) continue;
    // A signal ignored on purpose (nohup, a broken pipe that the caller
    // wants told as a failed write) stays ignored.
    if (previous.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = OnEndingSignal;
    // The handler may return, when a hold is open.
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (int s : kCleanupSignals) sigaddset(&action.sa_mask, s);
    if (::sigaction(kCleanupSignals[i], &action, &gPrevious[i]) == 0) gInstalled[i] = true;
  }
}

// Under gLock.
void RemoveHandlers() {
  if (--gUsers > 0) return;
  for (int i = 0; i < kCleanupCount; ++i) {
    if (gInstalled[i]) ::sigaction(kCleanupSignals[i], &gPrevious[i], nullptr);
    gInstalled[i] = false;
  }
}

// For the tests: the process stops itself (SIGSTOP) once it has begun
// this many files beside their places, so that a test can signal it at a
// known point. 0: never.
long StopAfterTemporaries() {
  static const long count = [] {
    const char* text = std::getenv("VORTEL_TEST_STOP_AFTER_TEMPORARIES");
    return text != nullptr ? std::strtol(text, nullptr, 10) : 0L;
  }();
  return count;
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

std::size_t RememberTemporary(const std::string& path, bool folder) {
  const SignalHold hold;
  if (SignalHold::Ending()) return kNotRemembered;
  const std::lock_guard<std::mutex> lock(gLock);
  std::size_t ticket;
  if (gFreeTickets.empty()) {
    ticket = gRemembered.size();
    gRemembered.emplace_back();
  } else {
    ticket = gFreeTickets.back();
    gFreeTickets.pop_back();
  }
  gRemembered[ticket] = Remembered{path, folder, true};
  InstallHandlers();
  return ticket;
}

void ForgetTemporary(std::size_t ticket) {
  if (ticket == kNotRemembered) return;
  const SignalHold hold;
  // The run is ending: the handler reads the names as they are.
  if (SignalHold::Ending()) return;
  const std::lock_guard<std::mutex> lock(gLock);
  if (ticket >= gRemembered.size() || !gRemembered[ticket].live) return;
  gRemembered[ticket].live = false;
  gRemembered[ticket].path.clear();
  gFreeTickets.push_back(ticket);
  RemoveHandlers();
}

SignalHold::SignalHold(bool catches) {
  gHolds.fetch_add(1);
  if (tHoldDepth++ == 0) tBeganBeforeSignal = gEndingSignal.load() == 0;
  catches_ = catches && gEndingSignal.load() == 0;
  if (catches_) {
    const std::lock_guard<std::mutex> lock(gLock);
    InstallHandlers();
  }
}

SignalHold::~SignalHold() {
  // Once a signal has come the handlers stay until it ends the run.
  if (catches_ && gEndingSignal.load() == 0) {
    const std::lock_guard<std::mutex> lock(gLock);
    RemoveHandlers();
  }
  --tHoldDepth;
  if (gHolds.fetch_sub(1) == 1) {
    if (const int signal = gEndingSignal.load(); signal != 0) RemoveAllAndDie(signal, false);
  }
}

bool SignalHold::Ending() {
  return tHoldDepth > 0 ? !tBeganBeforeSignal : gEndingSignal.load() != 0;
}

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
  // A signal waits while the file is made and its name remembered, so
  // that none ends the run in between.
  std::string temporary;
  int fd = -1;
  {
    SignalHold hold;
    errno = SignalHold::Ending() ? EINTR : EEXIST;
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
    if (fd < 0) return -1;
    ticket_ = RememberTemporary(temporary, false);
    if (ticket_ == kNotRemembered) {
      // A signal is ending the run.
      ::close(fd);
      ::unlink(temporary.c_str());
      errno = EINTR;
      return -1;
    }
  }
  if (keepMode) ::fchmod(fd, mode & 07777);
  fd_ = fd;
  target_ = target;
  temporary_ = std::move(temporary);
  static std::atomic<long> begun{0};
  if (const long stopAfter = StopAfterTemporaries();
      stopAfter > 0 && begun.fetch_add(1) + 1 == stopAfter) {
    ::raise(SIGSTOP);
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
  ForgetTemporary(std::exchange(ticket_, kNotRemembered));
  temporary_.clear();
}

}  // namespace vortel::platform
