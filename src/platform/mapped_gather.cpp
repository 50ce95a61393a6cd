#include "platform/mapped_gather.h"

#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/dos_error.h"

namespace vortel::platform {
namespace {

// Set while a copy from a mapping runs on this thread: a bus error then
// jumps back to it.
thread_local sigjmp_buf* tCopyGuard = nullptr;
struct sigaction gEarlierBusAction;

void OnBusError(int signal, siginfo_t* info, void*) {
  if (sigjmp_buf* guard = tCopyGuard) {
    tCopyGuard = nullptr;
    siglongjmp(*guard, 1);
  }
  // Not ours: the earlier disposition takes a fault when the instruction is
  // tried again, and a signal that was sent is sent again.
  ::sigaction(SIGBUS, &gEarlierBusAction, nullptr);
  if (info == nullptr || info->si_code <= 0) ::raise(signal);
}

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

// Kept out of line so that nothing of the caller lives across the jump.
[[gnu::noinline]] bool CopyFields(const unsigned char* from, std::size_t stride, std::size_t count,
                                  std::size_t size, unsigned char* out) {
  sigjmp_buf guard;
  if (sigsetjmp(guard, 1) != 0) return false;
  tCopyGuard = &guard;
  if (size == 8) {
    // Each field is a cache line of its own: the lines ahead are asked for
    // while one is copied.
    constexpr std::size_t kAhead = 16;
    for (std::size_t i = 0; i < count; ++i) {
      if (i + kAhead < count) __builtin_prefetch(from + (i + kAhead) * stride);
      std::memcpy(out + i * 8, from + i * stride, 8);
    }
  } else {
    for (std::size_t i = 0; i < count; ++i) std::memcpy(out + i * size, from + i * stride, size);
  }
  tCopyGuard = nullptr;
  return true;
}

std::uint64_t Down(std::uint64_t value, std::uint64_t unit) { return value / unit * unit; }
std::uint64_t Up(std::uint64_t value, std::uint64_t unit) { return Down(value + unit - 1, unit); }

}  // namespace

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
    if (!InstallBusGuard()) return kDiskReadError;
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
