// The command tail as DOS passes it, and its split into parameters.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vortel::platform {

inline constexpr std::size_t kMaxCommandTail = 127;

// The arguments joined with single blanks behind one leading blank; no
// arguments give the empty tail. Returns false, leaving tail unset, when the
// joined text would be longer than DOS can pass: a cut could change which
// file is read or written.
bool BuildCommandTail(const std::vector<std::string>& arguments, std::string& tail);

// Maximal runs of characters with codes above 32; there is no quoting.
std::vector<std::string> SplitParameters(std::string_view tail);

}  // namespace vortel::platform
