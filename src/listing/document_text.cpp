#include "listing/document_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/cp437.h"
#include "searchlight/file_catalogue.h"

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
  char bytes[15];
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

// Whether any of the word's eight bytes is c.
constexpr bool HoldsByte(std::uint64_t word, unsigned char c) {
  const std::uint64_t x = word ^ (kOnes * c);
  return ((x - kOnes) & ~x & kHighBits) != 0;
}
// Whether every byte is printable ASCII (32 to 126).
constexpr bool AllPrintable(std::uint64_t word) {
  const bool below = ((word - kOnes * 0x20) & ~word & kHighBits) != 0;
  const bool above = (((word + kOnes) | word) & kHighBits) != 0;
  return !below && !above;
}

// Eight bytes that all stand for themselves: printable ASCII but the few
// that each escaping changes.
struct JsonWord {
  bool operator()(std::uint64_t w) const { return AllPrintable(w) && !HoldsByte(w, '"') && !HoldsByte(w, '\\'); }
};
struct HtmlWord {
  bool operator()(std::uint64_t w) const {
    return AllPrintable(w) && !HoldsByte(w, '&') && !HoldsByte(w, '<') && !HoldsByte(w, '>') &&
           !HoldsByte(w, '"') && !HoldsByte(w, '\'');
  }
};

// Runs of bytes that stand for themselves are copied whole; a board's texts
// are mostly such runs, so they are stepped over eight bytes at a time.
template <class PlainWord>
void AppendEscaped(std::string& out, std::string_view text, const Piece* pieces, const bool* plain,
                   PlainWord plainWord) {
  const char* at = text.data();
  const char* const end = at + text.size();
  const char* run = at;
  while (at < end) {
    if (end - at >= 8) {
      std::uint64_t word;
      std::memcpy(&word, at, sizeof word);
      if (plainWord(word)) {
        at += 8;
        continue;
      }
    }
    const char* const stop = end - at >= 8 ? at + 8 : end;
    while (at < stop && plain[static_cast<unsigned char>(*at)]) ++at;
    if (at == stop) continue;
    out.append(run, static_cast<std::size_t>(at - run));
    const Piece& piece = pieces[static_cast<unsigned char>(*at)];
    out.append(piece.bytes, piece.size);
    run = ++at;
  }
  out.append(run, static_cast<std::size_t>(at - run));
}

}  // namespace

void AppendJsonCp437(std::string& out, std::string_view cp437) {
  const EscapeTables& t = Tables();
  out += '"';
  AppendEscaped(out, cp437, t.json, t.jsonPlain, JsonWord{});
  out += '"';
}

void AppendHtmlCp437(std::string& out, std::string_view cp437) {
  const EscapeTables& t = Tables();
  AppendEscaped(out, cp437, t.html, t.htmlPlain, HtmlWord{});
}

// Both escape byte by byte, and copy the runs between the bytes they escape whole.
void AppendJsonString(std::string& out, std::string_view utf8) {
  out += '"';
  std::size_t run = 0;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c >= 0x20 && c != 0x7F && c != '"' && c != '\\') continue;
    out.append(utf8.data() + run, i - run);
    run = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: {
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\u%04x", c);
        out += escape;
      }
    }
  }
  out.append(utf8.data() + run, utf8.size() - run);
  out += '"';
}

void AppendHtmlText(std::string& out, std::string_view utf8) {
  std::size_t run = 0;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const char ch = utf8[i];
    if (ch != '&' && ch != '<' && ch != '>' && ch != '"' && ch != '\'' && ch != '\0') continue;
    out.append(utf8.data() + run, i - run);
    run = i + 1;
    switch (ch) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      // HTML has no NUL character; browsers show the replacement character.
      default: out += "&#xFFFD;";
    }
  }
  out.append(utf8.data() + run, utf8.size() - run);
}

void AppendKilobyteNumber(std::string& out, double kilobytes) {
  const double eighths = kilobytes * 8.0;
  if (std::isfinite(eighths) && std::fabs(eighths) < 9.0e15 && eighths == std::floor(eighths)) {
    const auto n = static_cast<long long>(eighths);
    const unsigned long long magnitude =
        n < 0 ? 0ull - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n);
    char digits[32];
    char* at = digits;
    if (n < 0) *at++ = '-';
    at = std::to_chars(at, digits + sizeof digits, magnitude / 8).ptr;
    out.append(digits, static_cast<std::size_t>(at - digits));
    if (const unsigned long long fraction = magnitude % 8; fraction != 0) {
      static constexpr const char* kEighths[8] = {"",   ".125", ".25", ".375",
                                                  ".5", ".625", ".75", ".875"};
      out += kEighths[fraction];
    }
    return;
  }
  if (!std::isfinite(kilobytes)) {
    out += '0';
    return;
  }
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.17g", kilobytes);
  out += buffer;
}

std::string KilobyteNumber(double kilobytes) {
  std::string text;
  AppendKilobyteNumber(text, kilobytes);
  return text;
}

void AppendIsoDate(std::string& out, const searchlight::FileDate& date) {
  const int year = searchlight::FullYear(date.year);
  if (year >= 1000 && year <= 9999 && date.month < 100 && date.day < 100) {
    // Written digit by digit: once per file, where a formatted print costs
    // as much as the rest of the file's fields.
    const char text[10] = {static_cast<char>('0' + year / 1000), static_cast<char>('0' + year / 100 % 10),
                           static_cast<char>('0' + year / 10 % 10), static_cast<char>('0' + year % 10),
                           '-', static_cast<char>('0' + date.month / 10), static_cast<char>('0' + date.month % 10),
                           '-', static_cast<char>('0' + date.day / 10), static_cast<char>('0' + date.day % 10)};
    out.append(text, sizeof text);
    return;
  }
  char buffer[24];
  const int n = std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02u", year,
                              static_cast<unsigned>(date.month), static_cast<unsigned>(date.day));
  out.append(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
}

std::string IsoDate(const searchlight::FileDate& date) {
  std::string text;
  AppendIsoDate(text, date);
  return text;
}

std::string IsoDateTime(const ClockReading& clock) {
  const int offset = clock.utcOffsetMinutes;
  const int magnitude = offset < 0 ? -offset : offset;
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02u:%02u:%02u%c%02d:%02d", clock.year,
                clock.month, clock.day, static_cast<unsigned>(clock.hour),
                static_cast<unsigned>(clock.minute), static_cast<unsigned>(clock.second),
                offset < 0 ? '-' : '+', magnitude / 60, magnitude % 60);
  return buffer;
}

std::string ByteNumber(double kilobytes) {
  const double bytes = kilobytes * 1024.0;
  if (!std::isfinite(bytes)) return "0";
  if (std::fabs(bytes) < 9.0e18) return std::to_string(std::llround(bytes));
  // Past a 64-bit count, still the number the total holds, in digits.
  char buffer[400];
  std::snprintf(buffer, sizeof buffer, "%.0f", bytes);
  return buffer;
}

std::string PercentEncodedPath(std::string_view path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(path.size());
  for (const char ch : path) {
    const auto c = static_cast<unsigned char>(ch);
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                            (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' ||
                            c == '~';
    if (unreserved || c == '/') {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string_view StatusMark(const searchlight::FileRecord& file) {
  if (file.plusMarkFlag() != 0) return "+";
  if (file.starMarkFlag() != 0) return "*";
  return "";
}

}  // namespace vortel::listing
