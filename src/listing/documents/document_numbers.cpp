// The numbers, dates and paths the documents show: sizes exact in JSON and
// readable for people, dates in ISO form, paths made fit for a URL. Each
// has a Put form that writes in place, for the row writers, with its room
// in document_text.h.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "listing/documents/document_text.h"
#include "searchlight/file_catalogue.h"
#include "support/budget.h"
#include "support/text.h"

namespace vortel::listing {

// Works in eighths of a kilobyte, which have short exact decimals: 2.375 is 19 eighths, 19 / 8
// gives 2 and 19 % 8 gives 3, which picks ".375". A value that is no whole number of eighths is
// printed as a general double, and NaN or infinity, which JSON cannot hold, becomes 0.
char* PutKilobyteNumber(char* at, double kilobytes) {
  const double eighths = kilobytes * 8.0;
  // Below 9.0e15, just under 2 to the 53rd, a double holds every whole number exactly, so the cast
  // loses nothing.
  if (std::isfinite(eighths) && std::fabs(eighths) < 9.0e15 && eighths == std::floor(eighths)) {
    const auto n = static_cast<long long>(eighths);
    const unsigned long long magnitude =
        n < 0 ? 0ull - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n);
    // The sign is written apart from the digits, because -0.5 is -4 eighths and its whole part, 0,
    // could not carry it.
    if (n < 0) *at++ = '-';
    at = std::to_chars(at, at + 20, magnitude / 8).ptr;
    if (const unsigned long long fraction = magnitude % 8; fraction != 0) {
      static constexpr std::string_view kEighths[8] = {"",   ".125", ".25", ".375",
                                                       ".5", ".625", ".75", ".875"};
      std::memcpy(at, kEighths[fraction].data(), kEighths[fraction].size());
      at += kEighths[fraction].size();
    }
    return at;
  }
  if (!std::isfinite(kilobytes)) {
    *at++ = '0';
    return at;
  }
  // 17 significant digits are enough for a double to be read back as the same value.
  const int n = std::snprintf(at, kMaxKilobyteNumber, "%.17g", kilobytes);
  // snprintf returns the length it wanted, or a negative number on failure; the clamp keeps the
  // returned end within what was written.
  return at + std::clamp(n, 0, static_cast<int>(kMaxKilobyteNumber) - 1);
}

void AppendKilobyteNumber(std::string& out, double kilobytes) {
  char text[kMaxKilobyteNumber];
  out.append(text, WrittenWithin(text, PutKilobyteNumber(text, kilobytes), sizeof text));
}

std::string KilobyteNumber(double kilobytes) {
  std::string text;
  AppendKilobyteNumber(text, kilobytes);
  return text;
}

// Does not check that the date exists: a month of 0 is written as 00. Years outside 1000 to 9999,
// and months or days of three digits, do not fit the fixed ten characters and take the formatted
// print below, where a year of 987 becomes 0987.
char* PutIsoDate(char* at, const searchlight::FileDate& date) {
  const int year = searchlight::FullYear(date.year);
  if (year >= 1000 && year <= 9999 && date.month < 100 && date.day < 100) {
    // Written digit by digit: once per file, where a formatted print costs
    // as much as the rest of the file's fields.
    const char text[10] = {static_cast<char>('0' + year / 1000),
                           static_cast<char>('0' + year / 100 % 10),
                           static_cast<char>('0' + year / 10 % 10),
                           static_cast<char>('0' + year % 10),
                           '-',
                           static_cast<char>('0' + date.month / 10),
                           static_cast<char>('0' + date.month % 10),
                           '-',
                           static_cast<char>('0' + date.day / 10),
                           static_cast<char>('0' + date.day % 10)};
    std::memcpy(at, text, sizeof text);
    return at + sizeof text;
  }
  const int n = std::snprintf(at, kMaxIsoDate, "%04d-%02u-%02u", year,
                              static_cast<unsigned>(date.month), static_cast<unsigned>(date.day));
  return at + std::clamp(n, 0, static_cast<int>(kMaxIsoDate) - 1);
}

void AppendIsoDate(std::string& out, const searchlight::FileDate& date) {
  char text[kMaxIsoDate];
  out.append(text, WrittenWithin(text, PutIsoDate(text, date), sizeof text));
}

std::string IsoDate(const searchlight::FileDate& date) {
  std::string text;
  AppendIsoDate(text, date);
  return text;
}

// The sign comes from the whole offset, before it is split into hours and minutes: -30 gives
// -00:30, where the hours alone would be 0 and lose it.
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
  // 9.0e18 lies below the largest signed 64-bit value, about 9.22e18, so llround's result fits.
  // Rounding is to the nearest byte.
  if (std::fabs(bytes) < 9.0e18) return std::to_string(std::llround(bytes));
  // Past a 64-bit count, still the number the total holds, in digits.
  char buffer[400];
  // The largest double has 309 digits before the point, so 400 bytes hold it with a sign.
  std::snprintf(buffer, sizeof buffer, "%.0f", bytes);
  return buffer;
}

// A comma goes before a digit when the digits left, itself included, are a multiple of three:
// 1234567 gets them with 6 and 3 left, giving 1,234,567. The test for a minus keeps -123456 from
// becoming -,123,456.
char* PutGroupedDigits(char* at, std::string_view digits) {
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && digits[i - 1] != '-' && (digits.size() - i) % 3 == 0) *at++ = ',';
    *at++ = digits[i];
  }
  return at;
}

std::string GroupedDigits(std::string_view digits) {
  // At most one comma goes before each character, so twice the length is room enough; the string
  // is then cut to what was written.
  std::string out(2 * digits.size(), '\0');
  out.resize(static_cast<std::size_t>(PutGroupedDigits(out.data(), digits) - out.data()));
  return out;
}

// Sizes below 1024 are shown as whole bytes, larger ones with one decimal: 1536 becomes 1.5, held
// as 15 tenths, and reads 1.5 KB.
char* PutHumanSize(char* at, double bytes) {
  if (!std::isfinite(bytes)) bytes = 0;
  // A negative size (a damaged record's) keeps its sign, as its exact
  // count does.
  if (bytes < 0) {
    *at++ = '-';
    bytes = -bytes;
  }
  if (bytes < 1024) {
    char digits[24];
    const char* end = std::to_chars(digits, digits + sizeof digits, std::llround(bytes)).ptr;
    at = PutGroupedDigits(at, std::string_view(digits, static_cast<std::size_t>(end - digits)));
    return PutText(at, " bytes");
  }
  // value starts out already divided once, so index 0 is KB. The loop stops at the last unit, so
  // 2048 EB stays 2,048.0 EB.
  static constexpr std::string_view kUnits[] = {" KB", " MB", " GB", " TB", " PB", " EB"};
  std::size_t unit = 0;
  double value = bytes / 1024;
  // Rounded to tenths first, so 1,023.96 KB reads 1.0 MB, never 1,024.0 KB.
  while (unit + 1 < std::size(kUnits) && std::round(value * 10) >= 10240) {
    value /= 1024;
    ++unit;
  }
  const long long tenths = std::llround(value * 10);
  char digits[24];
  const char* end = std::to_chars(digits, digits + sizeof digits, tenths / 10).ptr;
  at = PutGroupedDigits(at, std::string_view(digits, static_cast<std::size_t>(end - digits)));
  *at++ = '.';
  *at++ = static_cast<char>('0' + tenths % 10);
  return PutText(at, kUnits[unit]);
}

std::string HumanSize(double bytes) {
  char text[kMaxHumanSize];
  return std::string(text, WrittenWithin(text, PutHumanSize(text, bytes), sizeof text));
}

}  // namespace vortel::listing
