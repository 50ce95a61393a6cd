#include "platform/mapped_gather.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/dos_error.h"

namespace vortel::platform {
namespace {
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
    const std::uint64_t unit = PageSize();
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
  if (!GatherFromMapping(base_ + (first - start_), recordLength, count, fieldSize, out)) {
    // The file changed under the mapping: map afresh next time.
    Unmap();
    return kDiskReadError;
  }
  return kNoError;
}

}  // namespace vortel::platform
