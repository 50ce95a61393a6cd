// The guard against bus errors from mapped files. A read from a mapping of a
// file that was cut short after it was mapped raises SIGBUS; the guarded
// copies and touches here end with a failure instead, and a fault outside
// them, in a whole-file mapping registered here, has the page that went
// replaced by a page of zeros and counted, so the walk that reads it next
// is told. A bus error that is none of these goes where it went before.
#pragma once

#include <atomic>
#include <cstddef>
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
// The host's page size, read once, at start.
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

}  // namespace vortel::platform
