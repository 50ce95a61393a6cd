// The bytes a piece took, checked in debug builds against the room worked
// out for it before it was written. The row and line writers build in place
// in a buffer sized by hand (JsonFileFieldsRoom, FileRowRoom and the like);
// a field added without growing its budget would run past the buffer with
// no sign in a release build, so the debug and sanitizer builds stop at the
// first piece that overran.
#pragma once

#include <cassert>
#include <cstddef>

namespace vortel {

inline std::size_t WrittenWithin(const char* start, const char* end,
                                 [[maybe_unused]] std::size_t room) {
  assert(start <= end);
  const auto written = static_cast<std::size_t>(end - start);
  assert(written <= room && "a piece ran past the room worked out for it");
  return written;
}

}  // namespace vortel
