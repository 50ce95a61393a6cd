#include "platform/bus_guard.h"

#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

#include "platform/prefetch.h"

namespace vortel::platform {
namespace {

// The jump buffer of the guarded copy this thread runs now, or null. Read
// and cleared in the signal handler, so it must be lock-free; one a thread,
// as a fault is taken by the thread that made it, and threads that make
// file entries read the mapping beside the walk's guarded reads.
thread_local std::atomic<sigjmp_buf*> gCopyGuard{nullptr};
static_assert(std::atomic<sigjmp_buf*>::is_always_lock_free);

// Whole-file mappings that a fault outside a guarded copy may hit: a file
// cut short after its bytes were checked and before they were used.
constexpr int kMappingSlots = 4;
std::atomic<std::uintptr_t> gMappedStart[kMappingSlots];
std::atomic<std::uintptr_t> gMappedEnd[kMappingSlots];
static_assert(std::atomic<std::uintptr_t>::is_always_lock_free);

struct sigaction gEarlierBusAction;

bool InRegisteredMapping(std::uintptr_t address) {
  for (int i = 0; i < kMappingSlots; ++i) {
    const std::uintptr_t start = gMappedStart[i].load(std::memory_order_relaxed);
    if (start != 0 && address >= start && address < gMappedEnd[i].load(std::memory_order_relaxed)) {
      return true;
    }
  }
  return false;
}

void PassOn(int signal, siginfo_t* info, void* context) {
  const struct sigaction& earlier = gEarlierBusAction;
  if ((earlier.sa_flags & SA_SIGINFO) != 0 && earlier.sa_sigaction != nullptr) {
    earlier.sa_sigaction(signal, info, context);
    return;
  }
  // A bus error sent to a process that ignored them stays ignored; a fault
  // cannot be ignored (the instruction would fault again for ever), so it
  // takes the default action, as the kernel gives it.
  const bool sent = info == nullptr || info->si_code <= 0;
  if (earlier.sa_handler == SIG_IGN && sent) return;
  if (earlier.sa_handler != SIG_DFL && earlier.sa_handler != SIG_IGN) {
    earlier.sa_handler(signal);
    return;
  }
  // The default ends the program. A fault ends it when the instruction is
  // tried again; a signal that was sent is sent again.
  struct sigaction fallback;
  std::memset(&fallback, 0, sizeof fallback);
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(SIGBUS, &fallback, nullptr);
  if (info == nullptr || info->si_code <= 0) ::raise(signal);
}

void OnBusError(int signal, siginfo_t* info, void* context) {
  if (sigjmp_buf* guard = gCopyGuard.exchange(nullptr)) siglongjmp(*guard, 1);
  // A page of a catalogue that went away while one of its records is being
  // listed: zeros take its place, and the next read of that file is told.
  if (info != nullptr && info->si_code > 0) {
    const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    if (InRegisteredMapping(address)) {
      const std::uintptr_t unit = PageSize();
      // NOLINTNEXTLINE(performance-no-int-to-ptr): the page of a faulting address, as mmap wants it
      void* at = reinterpret_cast<void*>(address / unit * unit);
      if (::mmap(at, unit, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) !=
          MAP_FAILED) {
        gMappingCuts.fetch_add(1);
        return;
      }
    }
  }
  // Not ours: the guard stays, and the signal goes where it went before.
  PassOn(signal, info, context);
}

// Kept out of line so that nothing of the caller lives across the jump.
[[gnu::noinline]] bool CopyFields(const unsigned char* from, std::size_t stride, std::size_t count,
                                  std::size_t size, unsigned char* out) {
  sigjmp_buf guard;
  // The handler runs with SIGBUS unblocked (SA_NODEFER), so the jump need
  // not restore the signal mask.
  if (sigsetjmp(guard, 0) != 0) return false;
  gCopyGuard.store(&guard);
  if (size == 8) {
    // Each field is a cache line of its own: the lines ahead are asked for
    // while one is copied.
    constexpr std::size_t kAhead = 16;
    for (std::size_t i = 0; i < count; ++i) {
      if (i + kAhead < count) PrefetchRecord(from + (i + kAhead) * stride, size);
      std::memcpy(out + i * 8, from + i * stride, 8);
    }
  } else if (size == 4) {
    for (std::size_t i = 0; i < count; ++i) std::memcpy(out + i * 4, from + i * stride, 4);
  } else {
    for (std::size_t i = 0; i < count; ++i) std::memcpy(out + i * size, from + i * stride, size);
  }
  gCopyGuard.store(nullptr);
  return true;
}

[[gnu::noinline]] bool TouchPages(const volatile unsigned char* from, std::size_t count,
                                  std::size_t unit) {
  sigjmp_buf guard;
  if (sigsetjmp(guard, 0) != 0) return false;
  gCopyGuard.store(&guard);
  const auto first = reinterpret_cast<std::uintptr_t>(from);
  for (std::uintptr_t at = first; at < first + count; at = (at / unit + 1) * unit) {
    // One byte of each page, read through the guard.
    // NOLINTNEXTLINE(performance-no-int-to-ptr)
    (void)*reinterpret_cast<const volatile unsigned char*>(at);
  }
  gCopyGuard.store(nullptr);
  return true;
}

}  // namespace

std::atomic<std::uint32_t> gMappingCuts{0};

bool InstallBusGuard() {
  static const bool installed = [] {
    // Read before the handler can run, which then only takes the value.
    (void)PageSize();
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_sigaction = OnBusError;
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    return ::sigaction(SIGBUS, &action, &gEarlierBusAction) == 0;
  }();
  return installed;
}

bool CopyFromMapping(const void* from, std::size_t count, void* to) {
  if (count == 0) return true;
  return CopyFields(static_cast<const unsigned char*>(from), count, 1, count,
                    static_cast<unsigned char*>(to));
}

bool GatherFromMapping(const void* from, std::size_t stride, std::size_t count,
                       std::size_t fieldSize, void* out) {
  if (count == 0) return true;
  return CopyFields(static_cast<const unsigned char*>(from), stride, count, fieldSize,
                    static_cast<unsigned char*>(out));
}

bool TouchMapping(const void* from, std::size_t count) {
  if (count == 0) return true;
  return TouchPages(static_cast<const volatile unsigned char*>(from), count, PageSize());
}

std::size_t PageSize() {
  static const std::size_t unit = [] {
    const long page = ::sysconf(_SC_PAGESIZE);
    return page > 0 ? static_cast<std::size_t>(page) : std::size_t{4096};
  }();
  return unit;
}

bool RegisterMapping(const void* base, std::size_t length) {
  const auto start = reinterpret_cast<std::uintptr_t>(base);
  for (int i = 0; i < kMappingSlots; ++i) {
    std::uintptr_t empty = 0;
    if (gMappedStart[i].load() == 0) {
      gMappedEnd[i].store(start + length);
      if (gMappedStart[i].compare_exchange_strong(empty, start)) return true;
    }
  }
  return false;
}

void UnregisterMapping(const void* base) {
  const auto start = reinterpret_cast<std::uintptr_t>(base);
  for (int i = 0; i < kMappingSlots; ++i) {
    std::uintptr_t expected = start;
    if (gMappedStart[i].compare_exchange_strong(expected, 0)) gMappedEnd[i].store(0);
  }
}

}  // namespace vortel::platform
