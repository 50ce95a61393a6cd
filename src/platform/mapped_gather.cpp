#include "platform/mapped_gather.h"

#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/dos_error.h"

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
  if (earlier.sa_handler == SIG_IGN) return;
  if (earlier.sa_handler != SIG_DFL) {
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
      const long page = ::sysconf(_SC_PAGESIZE);
      const std::uintptr_t unit = page > 0 ? static_cast<std::uintptr_t>(page) : 4096;
      // NOLINTNEXTLINE(performance-no-int-to-ptr): the page of a faulting address, as mmap wants it
      void* at = reinterpret_cast<void*>(address / unit * unit);
      if (::mmap(at, unit, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED) {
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
      if (i + kAhead < count) __builtin_prefetch(from + (i + kAhead) * stride);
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
    (void)*reinterpret_cast<const volatile unsigned char*>(at);  // NOLINT(performance-no-int-to-ptr): one byte of each page
  }
  gCopyGuard.store(nullptr);
  return true;
}

std::uint64_t Down(std::uint64_t value, std::uint64_t unit) { return value / unit * unit; }
std::uint64_t Up(std::uint64_t value, std::uint64_t unit) { return Down(value + unit - 1, unit); }

}  // namespace

std::atomic<std::uint32_t> gMappingCuts{0};

bool InstallBusGuard() {
  static const bool installed = [] {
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


void MappedGather::Unmap() {
  if (base_ != nullptr) ::munmap(const_cast<unsigned char*>(base_), length_);
  fd_ = -1;
  base_ = nullptr;
  start_ = 0;
  length_ = 0;
  mappedFileSize_ = 0;
}

int MappedGather::Gather(int fd, std::uint64_t position, std::size_t recordLength,
                         std::size_t count, std::size_t fieldOffset, std::size_t fieldSize,
                         void* out) {
  if (count == 0) return kNoError;
  if (recordLength == 0 || fieldSize == 0 || fieldOffset + fieldSize > recordLength ||
      count > kMappedSpan / recordLength) {
    return kGeneralFailure;
  }
  const std::uint64_t first = position + fieldOffset;
  const std::uint64_t end = position + (count - 1) * recordLength + fieldOffset + fieldSize;
  // Within what is mapped, the records lay within the file when it was
  // mapped; a file cut short since then faults in the copy or, within its
  // last page, reads as zeros, which a walk takes for a record to read whole.
  if (fd != fd_ || first < start_ || end > start_ + length_ ||
      position + count * recordLength > mappedFileSize_) {
    const bool wasMapped = fd == fd_;
    const std::uint64_t wasStart = start_;
    const std::uint64_t wasStop = start_ + length_;
    Unmap();
    struct stat st;
    if (::fstat(fd, &st) != 0) return kDiskReadError;
    const std::uint64_t size = st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    if (position + count * recordLength > size) return kDiskReadError;
    const long page = ::sysconf(_SC_PAGESIZE);
    const std::uint64_t unit = page > 0 ? static_cast<std::uint64_t>(page) : 4096;
    const std::uint64_t start = Down(first, kMappedSpan);
    const std::uint64_t stop =
        std::min(std::max(start + kMappedSpan, Up(end, unit)), Up(size, unit));
    // A span that meets the last one continues a run through the file: its
    // pages are all wanted, and are mapped at once rather than fault by
    // fault.
    const bool adjoins = wasMapped && start <= wasStop && stop >= wasStart;
    void* base = ::mmap(nullptr, static_cast<std::size_t>(stop - start), PROT_READ,
                        MAP_SHARED | (adjoins ? MAP_POPULATE : 0), fd, static_cast<off_t>(start));
    if (base == MAP_FAILED) return kDiskReadError;
    fd_ = fd;
    mappedFileSize_ = size;
    base_ = static_cast<const unsigned char*>(base);
    start_ = start;
    length_ = static_cast<std::size_t>(stop - start);
  }
  if (!CopyFields(base_ + (first - start_), recordLength, count, fieldSize,
                  static_cast<unsigned char*>(out))) {
    // The file changed under the mapping: map afresh next time.
    Unmap();
    return kDiskReadError;
  }
  return kNoError;
}

}  // namespace vortel::platform
