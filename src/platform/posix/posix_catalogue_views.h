// The POSIX host's CatalogueViews: reads at a position, gathered links and
// mappings, a class of its own, since nothing else reads what it keeps.
// The handles are the host's; its close tells this room (Forget), which
// ends what it holds for the handle. Only the POSIX host makes it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <thread>

#include "platform/host.h"
#include "platform/mapped_gather.h"

namespace vortel::platform::posix {

class PosixCatalogueViews final : public CatalogueViews {
 public:
  PosixCatalogueViews() = default;
  PosixCatalogueViews(const PosixCatalogueViews&) = delete;
  PosixCatalogueViews& operator=(const PosixCatalogueViews&) = delete;
  ~PosixCatalogueViews() override;

  int ReadAt(FileHandle handle, std::uint64_t position, void* buffer, std::size_t count,
             std::size_t& got) override;
  int GatherAt(FileHandle handle, std::uint64_t position, std::size_t recordLength,
               std::size_t count, std::size_t fieldOffset, std::size_t fieldSize,
               void* out) override;
  int MapData(FileHandle handle, DataView& view) override;
  void AdviseData(FileHandle handle, Access access) override;

  // The handle is being closed: its mapping and gathers end first.
  void Forget(FileHandle handle);

 private:
  // Fills a mapping's page tables on a thread of its own, a block at a
  // time from the start, while the walk lists what is filled already: the
  // walk then finds its pages mapped. Only page tables change; what the
  // walk reads, and where it stops, are as without.
  struct Filler {
    std::atomic<bool> stop{false};  // set to end the thread early
    std::thread thread;             // the thread filling the tables
  };
  struct Mapping {
    void* base = nullptr;            // where the file is mapped
    std::size_t length = 0;          // how many bytes are mapped
    std::unique_ptr<Filler> filler;  // the thread filling it, if any
  };

  // From the start of the mapping, or back from its end.
  static void StartFilling(Mapping& mapping, std::size_t length, bool backwards);
  static void Unmap(Mapping& mapping);
  static constexpr std::uint64_t kSmallestMapped = std::uint64_t{256} * 1024;
  // What a walk forwards has filled in at once; pages past it fault in.
  static constexpr std::size_t kMostPopulated = std::size_t{1} << 30;

  MappedGather gather_;                     // the mappings GatherAt reads links through
  std::map<FileHandle, Mapping> mappings_;  // each mapped data file's mapping
};

}  // namespace vortel::platform::posix
