#include "listing/document_text.h"

#include <algorithm>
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

const EscapeTables& Tables() {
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

// 0 when the eight bytes all stand for themselves: printable ASCII but the
// few that each escaping changes.
struct JsonWord {
  std::uint64_t operator()(std::uint64_t w) const {
    return Unprintable(w) | Equal(w, '"') | Equal(w, '\\');
  }
};
struct HtmlWord {
  std::uint64_t operator()(std::uint64_t w) const {
    return Unprintable(w) | Equal(w, '&') | Equal(w, '<') | Equal(w, '>') | Equal(w, '"') |
           Equal(w, '\'');
  }
};

// Bytes that stand for themselves are copied as they are; a board's texts
// are mostly such runs, so they are stepped over eight or sixteen bytes at a
// time.
template <class Escapes>
char* PutEscaped(char* at, std::string_view text, const Piece* pieces, const bool* plain,
                 Escapes escapes) {
  const char* from = text.data();
  const char* const end = from + text.size();
  // Since the last byte that was escaped, each byte made one byte of its own.
  const char* oneForOne = from;
  while (from < end) {
    std::uint64_t word;
    if (end - from >= 16) {
      // Two words at once, tested together.
      std::uint64_t next;
      std::memcpy(&word, from, sizeof word);
      std::memcpy(&next, from + 8, sizeof next);
      if ((escapes(word) | escapes(next)) == 0) {
        std::memcpy(at, from, 16);
        at += 16;
        from += 16;
        continue;
      }
    }
    if (end - from >= 8) {
      std::memcpy(&word, from, sizeof word);
      if (escapes(word) == 0) {
        std::memcpy(at, from, sizeof word);
        at += 8;
        from += 8;
        continue;
      }
    } else if (end - oneForOne >= 8) {
      // The last few bytes as the last eight, again over what the ones
      // before them made (the same bytes).
      std::memcpy(&word, end - 8, sizeof word);
      if (escapes(word) == 0) {
        std::memcpy(at - (8 - (end - from)), end - 8, sizeof word);
        return at + (end - from);
      }
    }
    const char* const stop = end - from >= 8 ? from + 8 : end;
    for (; from < stop; ++from) {
      const auto c = static_cast<unsigned char>(*from);
      if (plain[c]) {
        *at++ = *from;
      } else {
        std::memcpy(at, pieces[c].bytes, pieces[c].size);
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
  at = PutEscaped(at, cp437, t.json, t.jsonPlain, JsonWord{});
  *at++ = '"';
  return at;
}

char* PutHtmlCp437(char* at, std::string_view cp437) {
  const EscapeTables& t = Tables();
  return PutEscaped(at, cp437, t.html, t.htmlPlain, HtmlWord{});
}

void AppendJsonCp437(std::string& out, std::string_view cp437) {
  const EscapeTables& t = Tables();
  out += '"';
  AppendInSlices(out, cp437, [&t](char* at, std::string_view slice) {
    return PutEscaped(at, slice, t.json, t.jsonPlain, JsonWord{});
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
