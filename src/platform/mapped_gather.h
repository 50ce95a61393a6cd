// Small fields of many records taken straight from a file's pages through a
// memory mapping, so that only the cache lines holding them are read. One
// bounded window of the file is mapped at a time, and a copy from it is
// guarded: a file cut short under the mapping (the board shrinking it while
// we list) ends the copy with a failure, never with a bus error.
#pragma once

#include <cstddef>
#include <atomic>
#include <cstdint>

namespace vortel::platform {

// The handler for bus errors, which a read from a mapping of a file cut
// short raises: installed once, at start, for the whole run. A bus error
// that is not ours goes where it went before, and the handler stays.
bool InstallBusGuard();
// Copies count bytes from a mapping into to; false, with to undefined, when
// a page of them is gone (the file was cut short under the mapping).
bool CopyFromMapping(const void* from, std::size_t count, void* to);
// Reads a byte of every page of count bytes at from; false when a page of
// them is gone. What it finds there stays usable until the file is cut.
bool TouchMapping(const void* from, std::size_t count);
// Copies fieldSize bytes every stride bytes, count times, from a mapping
// into out, one after another; false when a page of them is gone.
bool GatherFromMapping(const void* from, std::size_t stride, std::size_t count,
                       std::size_t fieldSize, void* out);
std::size_t PageSize();
// A whole-file mapping whose bytes are used where they lie: should the file
// be cut short between TouchMapping and their use, the page that went reads
// as zeros instead of ending the program, and MappingCuts() counts it, so
// the next read tells the loss. False when no more can be registered.
bool RegisterMapping(const void* base, std::size_t length);
void UnregisterMapping(const void* base);
// Counted by the bus-error handler; read on every record, so inline.
extern std::atomic<std::uint32_t> gMappingCuts;
static_assert(std::atomic<std::uint32_t>::is_always_lock_free);
inline std::uint32_t MappingCuts() { return gMappingCuts.load(std::memory_order_relaxed); }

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
