#include "listing/documents/document_text.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "platform/cp437.h"
#include "searchlight/file_catalogue.h"
#include "support/budget.h"
#include "support/text.h"

namespace vortel::listing {

std::string DecodeCp437(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 2);
  for (char ch : text) out += platform::Cp437GlyphToUtf8(static_cast<unsigned char>(ch));
  return out;
}

namespace {

// What each code page 437 byte becomes in a JSON string and in HTML text:
// its picture in UTF-8, escaped as AppendJsonString and AppendHtmlText
// escape it. Made once from those two, so the three cannot differ.
struct Piece {
  char bytes[kMaxEscapedByte];
  std::uint8_t size;
};
struct EscapeTables {
  Piece json[256];
  Piece html[256];
  bool jsonPlain[256];  // the byte stands for itself
  bool htmlPlain[256];
};

void Fill(Piece& piece, const std::string& text) {
  piece.size = static_cast<std::uint8_t>(text.size());
  for (std::size_t i = 0; i < text.size() && i < sizeof piece.bytes; ++i) piece.bytes[i] = text[i];
}

// Inline, so that a text's escaping checks the tables' guard in place
// rather than calling out for it, four times a file.
[[gnu::always_inline]] inline const EscapeTables& Tables() {
  static const EscapeTables tables = [] {
    EscapeTables t{};
    for (int c = 0; c < 256; ++c) {
      const std::string_view glyph = platform::Cp437GlyphToUtf8(static_cast<unsigned char>(c));
      std::string json;
      AppendJsonString(json, glyph);
      Fill(t.json[c], json.substr(1, json.size() - 2));
      std::string html;
      AppendHtmlText(html, glyph);
      Fill(t.html[c], html);
      const char self = static_cast<char>(c);
      t.jsonPlain[c] = t.json[c].size == 1 && t.json[c].bytes[0] == self;
      t.htmlPlain[c] = t.html[c].size == 1 && t.html[c].bytes[0] == self;
    }
    return t;
  }();
  return tables;
}

constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

// Not 0 when any of the word's eight bytes is c.
constexpr std::uint64_t Equal(std::uint64_t word, unsigned char c) {
  const std::uint64_t x = word ^ (kOnes * c);
  return (x - kOnes) & ~x & kHighBits;
}
// Not 0 when any byte is no printable ASCII (below 32, or 127 and above).
constexpr std::uint64_t Unprintable(std::uint64_t word) {
  return (((word - kOnes * 0x20) & ~word) | (word + kOnes) | word) & kHighBits;
}

// Sixteen bytes at once, in the processor's vector registers where it has
// them: each flagged byte of the result is all ones.
using Bytes16 = unsigned char __attribute__((vector_size(16)));
using Flags16 = signed char __attribute__((vector_size(16)));

// Which bytes may not stand for themselves: every byte but the printable
// ASCII that neither escaping changes. A flagged byte is looked up in the
// tables (a tab stands for itself in HTML).
struct JsonBytes {
  std::uint64_t operator()(std::uint64_t w) const {
    return Unprintable(w) | Equal(w, '"') | Equal(w, '\\');
  }
  Flags16 operator()(Bytes16 v) const { return (v < 0x20) | (v > 0x7E) | (v == '"') | (v == '\\'); }
};
struct HtmlBytes {
  std::uint64_t operator()(std::uint64_t w) const {
    return Unprintable(w) | Equal(w, '&') | Equal(w, '<') | Equal(w, '>') | Equal(w, '"') |
           Equal(w, '\'');
  }
  Flags16 operator()(Bytes16 v) const {
    return (v < 0x20) | (v > 0x7E) | (v == '&') | (v == '<') | (v == '>') | (v == '"') |
           (v == '\'');
  }
};

// The flags as two words, the first eight bytes' in lo.
struct FlagWords {
  std::uint64_t lo, hi;
  bool Any() const { return (lo | hi) != 0; }
  // The first flagged byte; the flags are not all 0.
  std::size_t First() const {
    if constexpr (std::endian::native == std::endian::little) {
      return lo != 0 ? static_cast<std::size_t>(std::countr_zero(lo)) / 8
                     : 8 + static_cast<std::size_t>(std::countr_zero(hi)) / 8;
    } else {
      return lo != 0 ? static_cast<std::size_t>(std::countl_zero(lo)) / 8
                     : 8 + static_cast<std::size_t>(std::countl_zero(hi)) / 8;
    }
  }
  // The first `count` bytes' flags cleared, fewer than sixteen.
  void Clear(std::size_t count) {
    constexpr std::uint64_t kAll = ~std::uint64_t{0};
    const std::size_t inHi = count > 8 ? count - 8 : 0;
    const std::size_t inLo = count < 8 ? count : 8;
    if constexpr (std::endian::native == std::endian::little) {
      lo &= inLo == 8 ? 0 : kAll << (8 * inLo);
      hi &= kAll << (8 * inHi);
    } else {
      lo &= inLo == 8 ? 0 : kAll >> (8 * inLo);
      hi &= kAll >> (8 * inHi);
    }
  }
};
template <class Flag>
[[gnu::always_inline]] inline FlagWords FlagsAt(const char* from, Flag flag) {
  Bytes16 bytes;
  std::memcpy(&bytes, from, sizeof bytes);
  const Flags16 flags = flag(bytes);
  FlagWords words;
  std::memcpy(&words.lo, &flags, 8);
  std::memcpy(&words.hi, reinterpret_cast<const char*>(&flags) + 8, 8);
  return words;
}

// Bytes that stand for themselves are copied as they are, in runs: a
// board's texts are mostly such runs, so they are copied sixteen bytes at a
// time up to the next byte that may not, which the tables then give.
// Copies run ahead of what is kept, within the room of kMaxEscapedByte a
// byte.
template <class Flag>
char* PutEscaped(char* at, std::string_view text, const Piece* pieces, const bool* plain,
                 Flag flag) {
  const char* from = text.data();
  const char* const end = from + text.size();
  // Since the last byte that was escaped, each byte made one byte of its own.
  const char* oneForOne = from;
  while (from < end) {
    const auto left = static_cast<std::size_t>(end - from);
    if (left >= 16) {
      const FlagWords flags = FlagsAt(from, flag);
      std::memcpy(at, from, 16);
      if (!flags.Any()) {
        at += 16;
        from += 16;
        continue;
      }
      const std::size_t run = flags.First();
      at += run;
      from += run;
    } else if (end - oneForOne >= 16) {
      // The last few bytes as the last sixteen, again over what the ones
      // before them made (the same bytes).
      FlagWords flags = FlagsAt(end - 16, flag);
      const std::size_t before = 16 - left;
      flags.Clear(before);
      std::memcpy(at - before, end - 16, 16);
      if (!flags.Any()) return at + left;
      const std::size_t run = flags.First() - before;
      at += run;
      from += run;
    } else if (left >= 8) {
      std::uint64_t word;
      std::memcpy(&word, from, sizeof word);
      if (flag(word) == 0) {
        std::memcpy(at, from, sizeof word);
        at += 8;
        from += 8;
        continue;
      }
    } else if (end - oneForOne >= 8) {
      std::uint64_t word;
      std::memcpy(&word, end - 8, sizeof word);
      if (flag(word) == 0) {
        std::memcpy(at - (8 - left), end - 8, sizeof word);
        return at + left;
      }
    }
    // One byte by the tables, or a short text's next eight.
    const char* const stop = left >= 16 || end - oneForOne >= 16 ? from + 1
                             : left >= 8                         ? from + 8
                                                                 : end;
    for (; from < stop; ++from) {
      const auto c = static_cast<unsigned char>(*from);
      if (plain[c]) {
        *at++ = *from;
      } else {
        std::memcpy(at, pieces[c].bytes, sizeof pieces[c].bytes);
        at += pieces[c].size;
        oneForOne = from + 1;
      }
    }
  }
  return at;
}

// A long text escaped a slice at a time into a buffer of its own.
template <class Put>
void AppendInSlices(std::string& out, std::string_view text, Put put) {
  constexpr std::size_t kSlice = 256;
  char buffer[kSlice * kMaxEscapedByte];
  for (std::size_t i = 0; i < text.size(); i += kSlice) {
    const char* end = put(buffer, text.substr(i, kSlice));
    out.append(buffer, WrittenWithin(buffer, end, sizeof buffer));
  }
}

}  // namespace

char* PutJsonCp437(char* at, std::string_view cp437) {
  const EscapeTables& t = Tables();
  *at++ = '"';
  at = PutEscaped(at, cp437, t.json, t.jsonPlain, JsonBytes{});
  *at++ = '"';
  return at;
}

char* PutHtmlCp437(char* at, std::string_view cp437) {
  const EscapeTables& t = Tables();
  return PutEscaped(at, cp437, t.html, t.htmlPlain, HtmlBytes{});
}

void AppendJsonCp437(std::string& out, std::string_view cp437) {
  const EscapeTables& t = Tables();
  out += '"';
  AppendInSlices(out, cp437, [&t](char* at, std::string_view slice) {
    return PutEscaped(at, slice, t.json, t.jsonPlain, JsonBytes{});
  });
  out += '"';
}

void AppendHtmlCp437(std::string& out, std::string_view cp437) {
  AppendInSlices(out, cp437,
                 [](char* at, std::string_view slice) { return PutHtmlCp437(at, slice); });
}

namespace {

// A string's escaped form made by put at its end, in room for at most
// perByte bytes a byte and two more.
template <class Put>
void AppendMade(std::string& out, std::string_view text, std::size_t perByte, Put put) {
  const std::size_t old = out.size();
  out.resize(old + perByte * text.size() + 2);
  char* const end = put(out.data() + old, text);
  out.resize(WrittenWithin(out.data(), end, out.size()));
}

}  // namespace

char* PutJsonString(char* at, std::string_view utf8) {
  *at++ = '"';
  for (const char ch : utf8) {
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 0x20 && c != 0x7F && c != '"' && c != '\\') {
      *at++ = ch;
      continue;
    }
    *at++ = '\\';
    switch (c) {
      case '"':
        *at++ = '"';
        break;
      case '\\':
        *at++ = '\\';
        break;
      case '\b':
        *at++ = 'b';
        break;
      case '\f':
        *at++ = 'f';
        break;
      case '\n':
        *at++ = 'n';
        break;
      case '\r':
        *at++ = 'r';
        break;
      case '\t':
        *at++ = 't';
        break;
      default: {
        static constexpr char kHex[] = "0123456789abcdef";
        const char escape[5] = {'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
        std::memcpy(at, escape, sizeof escape);
        at += sizeof escape;
      }
    }
  }
  *at++ = '"';
  return at;
}

void AppendJsonString(std::string& out, std::string_view utf8) {
  AppendMade(out, utf8, 6, [](char* at, std::string_view text) { return PutJsonString(at, text); });
}

char* PutHtmlText(char* at, std::string_view utf8) {
  for (const char ch : utf8) {
    std::string_view escape;
    switch (ch) {
      case '&':
        escape = "&amp;";
        break;
      case '<':
        escape = "&lt;";
        break;
      case '>':
        escape = "&gt;";
        break;
      case '"':
        escape = "&quot;";
        break;
      case '\'':
        escape = "&#39;";
        break;
      // HTML has no NUL character; browsers show the replacement character.
      case '\0':
        escape = "&#xFFFD;";
        break;
      default:
        *at++ = ch;
        continue;
    }
    std::memcpy(at, escape.data(), escape.size());
    at += escape.size();
  }
  return at;
}

void AppendHtmlText(std::string& out, std::string_view utf8) {
  AppendMade(out, utf8, 8, [](char* at, std::string_view text) { return PutHtmlText(at, text); });
}

char* PutPercentEncodedPath(char* at, std::string_view path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (const char ch : path) {
    const auto c = static_cast<unsigned char>(ch);
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                            (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
    if (unreserved || c == '/') {
      *at++ = ch;
    } else {
      *at++ = '%';
      *at++ = kHex[c >> 4];
      *at++ = kHex[c & 15];
    }
  }
  return at;
}

std::string PercentEncodedPath(std::string_view path) {
  std::string out;
  AppendMade(out, path, 3,
             [](char* at, std::string_view text) { return PutPercentEncodedPath(at, text); });
  return out;
}

}  // namespace vortel::listing
