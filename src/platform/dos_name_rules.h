// How DOS compares and cuts a name, for every host that looks names up:
// the POSIX host's drives and folders and the archive's members.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vortel::platform::dos {

// DOS folds only the ASCII letters; other bytes must match exactly.
inline char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
inline bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool IsSeparator(char c) { return c == '\\' || c == '/'; }

inline bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Upper(a[i]) != Upper(b[i])) return false;
  }
  return true;
}

// The name as DOS keeps it: at most 8 characters before the first dot and
// 3 after it. Equal to name when nothing is cut.
inline std::string CutTo83(std::string_view name) {
  const std::size_t dot = name.find('.');
  std::string cut(name.substr(0, dot).substr(0, 8));
  if (dot != std::string_view::npos) {
    cut += '.';
    cut += name.substr(dot + 1, 3);
  }
  return cut;
}

}  // namespace vortel::platform::dos
