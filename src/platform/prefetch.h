// Asking for bytes to be fetched into the cache ahead of their reads: the
// one loop every walk that reads ahead uses.
#pragma once

#include <cstddef>

namespace vortel::platform {

inline constexpr std::size_t kCacheLine = 64;

// Asks for the cache lines of the length bytes at `at` (a record, or a
// field of one) to be fetched, a line from each 64 bytes on. Forced
// inline: a call whose body only prefetches has no effect the compiler
// must keep, and GCC drops it.
[[gnu::always_inline]] inline void PrefetchRecord(const void* at, std::size_t length) {
  const auto* bytes = static_cast<const unsigned char*>(at);
  for (std::size_t line = 0; line < length; line += kCacheLine) __builtin_prefetch(bytes + line);
}

}  // namespace vortel::platform
