// Small fields of many records taken straight from a file's pages through a
// memory mapping, so that only the cache lines holding them are read. One
// bounded window of the file is mapped at a time, and a copy from it is
// guarded (platform/bus_guard.h): a file cut short under the mapping (the
// board shrinking it while we list) ends the copy with a failure, never
// with a bus error.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/bus_guard.h"

namespace vortel::platform {

class MappedGather {
 public:
  MappedGather() { InstallBusGuard(); }
  ~MappedGather() { Unmap(); }
  MappedGather(const MappedGather&) = delete;
  MappedGather& operator=(const MappedGather&) = delete;

  // As FileSystem::GatherAt, for the open file fd: 0, or a DOS error when
  // the records do not all lie within the file, cannot be mapped, or
  // changed under the copy.
  int Gather(int fd, std::uint64_t position, std::size_t recordLength, std::size_t count,
             std::size_t fieldOffset, std::size_t fieldSize, void* out);
  // fd is being closed: its mapping goes with it.
  void Forget(int fd) {
    if (fd == fd_) Unmap();
  }

  // The most of the file mapped at once, and so the most that a gather adds
  // to the resident set.
  static constexpr std::size_t kMappedSpan = std::size_t{4} * 1024 * 1024;

 private:
  void Unmap();

  int fd_ = -1;
  std::uint64_t start_ = 0;
  std::size_t length_ = 0;
  std::uint64_t mappedFileSize_ = 0;  // the file's size when it was mapped
  const unsigned char* base_ = nullptr;
};

}  // namespace vortel::platform
