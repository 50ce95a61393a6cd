// The POSIX host's faster views of a catalogue: reads at a position,
// the links of many records gathered at once, and whole files mapped, with
// the advice a walk gives and the thread that fills a mapping's page
// tables ahead of it. A mapping is read under the bus guard, since the
// file may be cut short beneath it.
#include "platform/posix/posix_file_system.h"

#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <system_error>

#include "platform/bus_guard.h"
#include "platform/dos_error.h"

namespace vortel::platform::posix {

PosixFileSystem::~PosixFileSystem() {
  for (auto& [fd, mapping] : mappings_) Unmap(mapping);
  // The site's lock goes with the file system that took it.
  if (lockFd_ >= 0) ::close(lockFd_);
  ForgetFresh("");
  for (const auto& [path, ticket] : stagedFolders_) ForgetTemporary(ticket);
}

int PosixFileSystem::ReadAt(FileHandle handle, std::uint64_t position, void* buffer,
                            std::size_t count, std::size_t& got) {
  return ReadFully(buffer, count, got,
                   [handle, position](unsigned char* to, std::size_t want, std::size_t done) {
                     return ::pread(handle, to, want,
                                    static_cast<off_t>(position) + static_cast<off_t>(done));
                   });
}

int PosixFileSystem::GatherAt(FileHandle handle, std::uint64_t position, std::size_t recordLength,
                              std::size_t count, std::size_t fieldOffset, std::size_t fieldSize,
                              void* out) {
  return gather_.Gather(handle, position, recordLength, count, fieldOffset, fieldSize, out);
}

int PosixFileSystem::MapData(FileHandle handle, DataView& view) {
  view = {};
  struct stat st;
  if (::fstat(handle, &st) != 0) return DosErrorFromErrno(errno, FileOp::Read);
  const std::uint64_t size = st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
  // A small file comes whole with one read, which costs less than a
  // mapping's set-up and tear-down.
  if (size < kSmallestMapped || size > SIZE_MAX) return kNoMapping;
  void* base = ::mmap(nullptr, static_cast<std::size_t>(size), PROT_READ, MAP_SHARED, handle, 0);
  if (base == MAP_FAILED) return kNoMapping;
  if (!RegisterMapping(base, static_cast<std::size_t>(size))) {
    ::munmap(base, static_cast<std::size_t>(size));
    return kNoMapping;
  }
  Mapping& mapping = mappings_[handle];
  Unmap(mapping);
  mapping.base = base;
  mapping.length = static_cast<std::size_t>(size);
  view = {static_cast<const std::uint8_t*>(base), size};
  return kNoError;
}

void PosixFileSystem::AdviseData(FileHandle handle, Access access) {
  auto it = mappings_.find(handle);
  if (it == mappings_.end()) return;
  // Only the bytes the file really holds are read ahead: the records of a
  // sparse or huge file whose tree reaches few of them are far apart, and
  // reading ahead of each would fill memory with pages no walk reads.
  struct stat st;
  const bool dense =
      ::fstat(handle, &st) == 0 && static_cast<std::uint64_t>(st.st_blocks) * 512 + PageSize() >=
                                       static_cast<std::uint64_t>(it->second.length);
  const int advice = access == Access::Forward && dense ? MADV_SEQUENTIAL
                     : access == Access::Whole          ? MADV_WILLNEED
                                                        : MADV_RANDOM;
  ::madvise(it->second.base, it->second.length, advice);
#ifdef MADV_POPULATE_READ
  // A walk forwards reads every page: their page tables are filled at
  // once rather than fault by fault (where the kernel can; else faults),
  // and not without bound.
  if ((access == Access::Forward || access == Access::Backward) && dense) {
    StartFilling(it->second, std::min(it->second.length, kMostPopulated),
                 access == Access::Backward);
  }
#endif
}

void PosixFileSystem::StartFilling(Mapping& mapping, std::size_t length, bool backwards) {
#ifdef MADV_POPULATE_READ
  if (mapping.filler != nullptr) return;
  auto filler = std::make_unique<Filler>();
  auto* base = static_cast<char*>(mapping.base);
  std::atomic<bool>* stop = &filler->stop;
  // The thread takes no signal: a bus error sent to the process must
  // reach the thread that reads the mapping under the guard.
  sigset_t all, before;
  sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &before);
  try {
    const std::size_t whole = mapping.length;
    filler->thread = std::thread([base, length, whole, backwards, stop] {
      constexpr std::size_t kBlock = std::size_t{8} << 20;  // a multiple of any page size
      if (!backwards) {
        for (std::size_t at = 0; at < length && !stop->load(std::memory_order_relaxed);
             at += kBlock) {
          if (::madvise(base + at, std::min(kBlock, length - at), MADV_POPULATE_READ) != 0) return;
        }
        return;
      }
      // Blocks on the same boundaries, from the one that holds the end.
      const std::size_t first = (whole - length) / kBlock * kBlock;
      for (std::size_t at = (whole - 1) / kBlock * kBlock; !stop->load(std::memory_order_relaxed);
           at -= kBlock) {
        if (::madvise(base + at, std::min(kBlock, whole - at), MADV_POPULATE_READ) != 0) return;
        if (at <= first) return;
      }
    });
  } catch (const std::system_error&) {
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    // No thread: the tables are filled before the walk.
    ::madvise(static_cast<char*>(mapping.base) +
                  (backwards ? (mapping.length - length) / PageSize() * PageSize() : 0),
              length, MADV_POPULATE_READ);
    return;
  }
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  mapping.filler = std::move(filler);
#else
  (void)mapping;
  (void)length;
  (void)backwards;
#endif
}

void PosixFileSystem::Unmap(Mapping& mapping) {
  if (mapping.base == nullptr) return;
  if (mapping.filler != nullptr) {
    mapping.filler->stop.store(true);
    mapping.filler->thread.join();
    mapping.filler.reset();
  }
  UnregisterMapping(mapping.base);
  ::munmap(mapping.base, mapping.length);
  mapping.base = nullptr;
  mapping.length = 0;
}

}  // namespace vortel::platform::posix
