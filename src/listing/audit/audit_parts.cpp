/*
 * Makes names fit for a report line and finds the files no catalogue claimed. A name made only of
 * plain ASCII is appended whole after one quick pass; others are decoded sequence by sequence, and
 * what may not be shown is escaped. The orphan list holds entry numbers, whose names are looked up
 * in the index while sorting.
 */
#include "listing/audit/audit_parts.h"

namespace vortel::listing::audit {

void AppendField(std::string& out, std::string_view bytes) {
  // Every byte tested without a branch, so that the loop is the compiler's
  // to widen: a report may hold a million names.
  unsigned odd = 0;
  for (const char c : bytes) {
    const auto u = static_cast<unsigned char>(c);
    odd |= static_cast<unsigned>(u < 0x20) | static_cast<unsigned>(u >= 0x7F) |
           static_cast<unsigned>(u == '\\');
  }
  if (odd == 0) {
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
    // The lead byte tells the length; 0 stands for a stray continuation byte or one from 0xF8 up.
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
    // ED followed by A0 or more would encode a surrogate, U+D800 to U+DFFF, which UTF-8 excludes.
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
    // Only one byte is escaped and decoding starts again at the next, so E2 82 41 becomes
    // \xE2\x82A and the letter survives.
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

std::vector<std::uint32_t> Orphans(const platform::FolderIndex& index, unsigned threads) {
  std::vector<std::uint32_t> orphans;
  index.ForEachFile([&](std::uint32_t entry) {
    // The catalogues' marks must all be set before this pass, or claimed files would count as
    // orphans.
    if (index.MarkOf(entry) == 0) orphans.push_back(entry);
  });
  SortInParts(threads, orphans, [&index](std::uint32_t a, std::uint32_t b) {
    return index.NameOf(a) < index.NameOf(b);
  });
  return orphans;
}

}  // namespace vortel::listing::audit
