// Board texts for the UTF-8 renderings: code page 437 decoded, then escaped
// for a JSON string or for HTML, and the numbers and dates those documents
// show.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "searchlight/records.h"
#include "support/calendar.h"

namespace vortel::listing {

// The text decoded as the board's screens showed it: the box, shade and
// accented characters of code page 437, and its pictures for the control
// codes (0x10 is "►"). Tab stays a tab and NUL stays NUL.
std::string DecodeCp437(std::string_view text);

// A JSON string literal, quotes included, of UTF-8 text.
void AppendJsonString(std::string& out, std::string_view utf8);
// UTF-8 text made safe anywhere in HTML text or in a quoted attribute.
void AppendHtmlText(std::string& out, std::string_view utf8);
// The same written at `at`, with room for 6 bytes a byte and the quotes
// (JSON) or for 8 bytes a byte (HTML); they return the end.
char* PutJsonString(char* at, std::string_view utf8);
char* PutHtmlText(char* at, std::string_view utf8);

// The same for code page 437 text, decoded and escaped in one pass.
void AppendJsonCp437(std::string& out, std::string_view cp437);
void AppendHtmlCp437(std::string& out, std::string_view cp437);

// The most bytes one byte of board text becomes in either.
inline constexpr std::size_t kMaxEscapedByte = 15;
// The same written at `at`, which has room for kMaxEscapedByte bytes a byte
// of the text (and the two quotes); they return the end.
char* PutJsonCp437(char* at, std::string_view cp437);
char* PutHtmlCp437(char* at, std::string_view cp437);

inline std::string JsonString(std::string_view cp437) {
  std::string out;
  AppendJsonCp437(out, cp437);
  return out;
}
inline std::string HtmlText(std::string_view cp437) {
  std::string out;
  AppendHtmlCp437(out, cp437);
  return out;
}

// A size in kilobytes as a JSON number: exact for the eighths that sizes
// are made of ("200", "0.125"), never in exponent form for them.
std::string KilobyteNumber(double kilobytes);
void AppendKilobyteNumber(std::string& out, double kilobytes);
inline constexpr std::size_t kMaxKilobyteNumber = 32;
char* PutKilobyteNumber(char* at, double kilobytes);  // room for kMaxKilobyteNumber

// The stored date as YYYY-MM-DD with the full year.
std::string IsoDate(const searchlight::FileDate& date);
void AppendIsoDate(std::string& out, const searchlight::FileDate& date);
inline constexpr std::size_t kMaxIsoDate = 24;
char* PutIsoDate(char* at, const searchlight::FileDate& date);  // room for kMaxIsoDate

// The moment as YYYY-MM-DDTHH:MM:SS with its offset from UTC (+HH:MM).
std::string IsoDateTime(const ClockReading& clock);

// A total in kilobytes (a sum of eighths) as a whole number of bytes.
std::string ByteNumber(double kilobytes);

// A size for people: "512 bytes", "1.1 KB", "13.5 MB", "2.3 TB", in
// units of 1,024, one decimal, digits grouped by thousands; a negative
// size (a damaged record's) keeps its sign.
inline constexpr std::size_t kMaxHumanSize = 40;
char* PutHumanSize(char* at, double bytes);  // room for kMaxHumanSize
std::string HumanSize(double bytes);
// A whole number's digits grouped by thousands: "2441217" as "2,441,217".
std::string GroupedDigits(std::string_view digits);
char* PutGroupedDigits(char* at, std::string_view digits);  // room for 2 bytes a digit

// A relative path for a URL: each segment between slashes percent-encoded,
// every byte but the unreserved letters, digits and "-._~".
std::string PercentEncodedPath(std::string_view path);
char* PutPercentEncodedPath(char* at, std::string_view path);  // room for 3 bytes a byte

}  // namespace vortel::listing
