#include "listing/audit/audit_parts.h"

namespace vortel::listing::audit {

void AppendField(std::string& out, std::string_view bytes) {
  bool plain = true;
  for (const char c : bytes) plain = plain && c >= 0x20 && c < 0x7F && c != '\\';
  if (plain) {
    out.append(bytes);
    return;
  }
  auto escape = [&out](unsigned char c) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    out += "\\x";
    out += kHex[c >> 4];
    out += kHex[c & 15];
  };
  for (std::size_t i = 0; i < bytes.size();) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    std::size_t length = c < 0x80         ? 1
                         : (c >> 5) == 6  ? 2
                         : (c >> 4) == 14 ? 3
                         : (c >> 3) == 30 ? 4
                                          : 0;
    bool whole = length > 0 && i + length <= bytes.size();
    for (std::size_t k = 1; whole && k < length; ++k) {
      whole = (static_cast<unsigned char>(bytes[i + k]) & 0xC0) == 0x80;
    }
    // Overlong forms and those past U+10FFFF are no UTF-8 either.
    if (whole && length == 2 && c < 0xC2) whole = false;
    if (whole && length == 3 && c == 0xE0 && static_cast<unsigned char>(bytes[i + 1]) < 0xA0)
      whole = false;
    if (whole && length == 3 && c == 0xED && static_cast<unsigned char>(bytes[i + 1]) >= 0xA0)
      whole = false;
    if (whole && length == 4 &&
        (c > 0xF4 || (c == 0xF0 && static_cast<unsigned char>(bytes[i + 1]) < 0x90) ||
         (c == 0xF4 && static_cast<unsigned char>(bytes[i + 1]) >= 0x90))) {
      whole = false;
    }
    // A C1 control (U+0080 to U+009F) is a command to a terminal too.
    const bool c1 = whole && c == 0xC2 && static_cast<unsigned char>(bytes[i + 1]) < 0xA0;
    if (c1) {
      escape(c);
      escape(static_cast<unsigned char>(bytes[i + 1]));
      i += 2;
      continue;
    }
    if (!whole || c < 0x20 || c == 0x7F || c == '\\') {
      escape(c);
      ++i;
      continue;
    }
    out.append(bytes.substr(i, length));
    i += length;
  }
}

std::string Field(std::string_view bytes) {
  std::string out;
  AppendField(out, bytes);
  return out;
}

void SortNames(unsigned threads, std::vector<std::string_view>& names) {
  const std::size_t parts = std::min<std::size_t>(threads, names.size() / 4096);
  if (parts < 2) {
    std::sort(names.begin(), names.end());
    return;
  }
  std::vector<std::size_t> bounds;
  for (std::size_t p = 0; p <= parts; ++p) bounds.push_back(names.size() * p / parts);
  ForEachPart(threads, parts * 4096, [&](std::size_t from, std::size_t to) {
    for (std::size_t p = from / 4096; p < to / 4096; ++p) {
      std::sort(names.begin() + static_cast<std::ptrdiff_t>(bounds[p]),
                names.begin() + static_cast<std::ptrdiff_t>(bounds[p + 1]));
    }
  });
  // Each round merges pairs of neighbours, the pairs on threads.
  for (std::size_t width = 1; width < parts; width *= 2) {
    const std::size_t pairs = (parts + 2 * width - 1) / (2 * width);
    ForEachPart(threads, pairs * 4096, [&](std::size_t from, std::size_t to) {
      for (std::size_t pair = from / 4096; pair < to / 4096; ++pair) {
        const std::size_t p = pair * 2 * width;
        if (p + width >= parts) continue;
        const std::size_t end = std::min(p + 2 * width, parts);
        std::inplace_merge(names.begin() + static_cast<std::ptrdiff_t>(bounds[p]),
                           names.begin() + static_cast<std::ptrdiff_t>(bounds[p + width]),
                           names.begin() + static_cast<std::ptrdiff_t>(bounds[end]));
      }
    });
  }
}

std::vector<std::string_view> Orphans(const platform::FolderIndex& index, unsigned threads) {
  std::vector<std::string_view> orphans;
  index.ForEachFile([&](std::uint32_t entry) {
    if (index.MarkOf(entry) == 0) orphans.push_back(index.NameOf(entry));
  });
  SortNames(threads, orphans);
  return orphans;
}

}  // namespace vortel::listing::audit
