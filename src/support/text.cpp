#include "support/text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace vortel {
namespace {

// Blank for trimming: the space and every control character, NUL included.
bool IsTrimBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

// Upper-case forms of the code page 437 codes 0x81 to 0xA7. Accented small
// letters without a capital in the code page fold to the plain capital.
constexpr std::array<unsigned char, 39> kUpperCase437 = {
    0x9A, 0x90, 0x41, 0x8E, 0x41, 0x8F, 0x80, 0x45,  // 0x81 - 0x88
    0x45, 0x45, 0x49, 0x49, 0x49, 0x8E, 0x8F, 0x90,  // 0x89 - 0x90
    0x92, 0x92, 0x4F, 0x99, 0x4F, 0x55, 0x55, 0x59,  // 0x91 - 0x98
    0x99, 0x9A, 0x9B, 0x9C, 0x9D, 0x9E, 0x9F,        // 0x99 - 0x9F
    0x41, 0x49, 0x4F, 0x55, 0xA5, 0xA5, 0x41, 0x4F,  // 0xA0 - 0xA7
};

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool IsDecimalDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string CutText(std::string_view text, std::size_t capacity) {
  return std::string(text.substr(0, std::min(text.size(), capacity)));
}

std::string CharString(char fill, std::uint8_t count) { return std::string(count, fill); }

std::string PadRight(std::string_view text, char fill, std::uint8_t width) {
  std::string result = CutText(text);
  if (result.size() < width) result.append(width - result.size(), fill);
  return result;
}

std::string PadLeft(std::string_view text, std::uint8_t width, char fill) {
  std::string result = CutText(text);
  if (result.size() < width) result.insert(0, width - result.size(), fill);
  return result;
}

std::string CenterText(std::string_view text, std::uint8_t width, char fill) {
  std::string result = CutText(text);
  if (result.size() >= width) return result;
  const std::size_t spare = width - result.size();
  // The odd fill character goes to the right.
  result.insert(0, spare / 2, fill);
  result.append(spare - spare / 2, fill);
  return result;
}

std::string TrimLeading(std::string_view text) {
  std::string result = CutText(text);
  std::size_t count = 0;
  while (count < result.size() && IsTrimBlank(result[count])) ++count;
  result.erase(0, count);
  return result;
}

std::string TrimText(std::string_view text) { return std::string(TrimView(text)); }

std::string_view TrimView(std::string_view text) {
  text = text.substr(0, std::min(text.size(), kMaxTextLength));
  while (!text.empty() && IsTrimBlank(text.back())) text.remove_suffix(1);
  while (!text.empty() && IsTrimBlank(text.front())) text.remove_prefix(1);
  return text;
}

void WrapTextView(std::string_view text, std::uint8_t width, std::string_view& line,
                  std::string_view& rest) {
  const std::size_t length = std::min(text.size(), kMaxTextLength);
  const char* const s = text.data();
  if (length <= width) {
    line = std::string_view(s, length);
    rest = std::string_view();
    return;
  }
  // 1-based positions: position p is s[p - 1], and every loop keeps p within
  // 1..length. Position 0 (before the text) is never a blank.
  std::size_t end = width == 0 ? 1 : width;
  while (end <= length && s[end - 1] != ' ') ++end;
  if (end > length) end = length;
  while (end > 0 && s[end - 1] == ' ') --end;
  if (end > width) {
    // The word that crosses the width moves to the rest, unless nothing
    // but that word is in front of it: then it is cut at the width.
    while (end > 0 && s[end - 1] != ' ') --end;
    if (end == 0) {
      end = width;
    } else {
      while (end > 0 && s[end - 1] == ' ') --end;
    }
  }
  std::size_t start = end + 1;
  while (start <= length && s[start - 1] == ' ') ++start;
  line = std::string_view(s, end);
  rest = start <= length ? std::string_view(s + start - 1, length - start + 1) : std::string_view();
}

unsigned char UpCaseChar(unsigned char c) {
  if (c >= 0x61 && c <= 0x7A) return static_cast<unsigned char>(c - 0x20);
  if (c >= 0x81 && c <= 0xA7) return kUpperCase437[c - 0x81];
  return c;
}

std::string UpCaseText(std::string_view text) {
  std::string result = CutText(text);
  for (char& c : result) c = static_cast<char>(UpCaseChar(static_cast<unsigned char>(c)));
  return result;
}

namespace {

// UpCaseChar of every code, made once.
const std::array<unsigned char, 256>& UpCaseTable() {
  static const std::array<unsigned char, 256> kUp = [] {
    std::array<unsigned char, 256> table{};
    for (std::size_t c = 0; c < table.size(); ++c) {
      table[c] = UpCaseChar(static_cast<unsigned char>(c));
    }
    return table;
  }();
  return kUp;
}

}  // namespace

UpCasedFinder::UpCasedFinder(std::string_view upperNeedle)
    : needle_(upperNeedle), up_(UpCaseTable()) {
  const std::size_t count = needle_.size();
  std::array<std::size_t, 256> byUpper;
  byUpper.fill(count == 0 ? 1 : count);
  for (std::size_t i = 0; i + 1 < count; ++i) {
    byUpper[static_cast<unsigned char>(needle_[i])] = count - 1 - i;
  }
  for (std::size_t c = 0; c < shift_.size(); ++c) shift_[c] = byUpper[up_[c]];
}

bool UpCasedFinder::FoundIn(std::string_view text) const {
  if (needle_.empty()) return !text.empty();
  text = text.substr(0, std::min(text.size(), kMaxTextLength));
  const std::size_t count = needle_.size();
  if (text.size() < count) return false;
  const auto needleLast = static_cast<unsigned char>(needle_[count - 1]);
  // The window's last character decides how far it may move: to the next
  // place where that character lines up with the same one in the needle.
  for (std::size_t at = 0; at + count <= text.size();) {
    const auto last = static_cast<unsigned char>(text[at + count - 1]);
    if (up_[last] == needleLast) {
      std::size_t k = 0;
      while (k + 1 < count && up_[static_cast<unsigned char>(text[at + k])] ==
                                  static_cast<unsigned char>(needle_[k])) {
        ++k;
      }
      if (k + 1 == count) return true;
    }
    at += shift_[last];
  }
  return false;
}

bool TextToInt(std::string_view text, std::int16_t& value) {
  std::string source = CutText(text);
  while (!source.empty() && source.back() == ' ') source.pop_back();
  const std::size_t length = source.size();

  // index is 0-based; the reported position is 1-based.
  auto fail = [&value](std::size_t index) {
    value = static_cast<std::int16_t>(index + 1);
    return false;
  };

  std::size_t i = 0;
  while (i < length && source[i] == ' ') ++i;
  bool negative = false;
  if (i < length && (source[i] == '+' || source[i] == '-')) {
    negative = source[i] == '-';
    ++i;
  }

  std::uint32_t result = 0;
  if (i < length && source[i] == '$') {
    ++i;
    if (i >= length || HexDigitValue(source[i]) < 0) return fail(i);
    for (; i < length && HexDigitValue(source[i]) >= 0; ++i) {
      if ((result & 0xF0000000u) != 0) return fail(i);
      result = (result << 4) | static_cast<std::uint32_t>(HexDigitValue(source[i]));
    }
  } else {
    if (i >= length || !IsDecimalDigit(source[i])) return fail(i);
    constexpr std::uint32_t kMaxMagnitude = 2147483647u;
    for (; i < length && IsDecimalDigit(source[i]); ++i) {
      const auto digit = static_cast<std::uint32_t>(source[i] - '0');
      if (result > (kMaxMagnitude - digit) / 10) return fail(i);
      result = result * 10 + digit;
    }
  }
  if (i < length) return fail(i);

  if (negative) result = 0u - result;  // two's complement, no overflow
  value = static_cast<std::int16_t>(static_cast<std::uint16_t>(result & 0xFFFFu));
  return true;
}

std::string FixedToText(double value, std::uint8_t width, std::uint8_t decimals) {
  constexpr int kMaxDecimals = 11;
  constexpr std::size_t kSignificantDigits = 11;
  // Every fractional digit a double can have, so the expansion is exact.
  constexpr int kExactFractionDigits = 1074;

  const std::size_t places = std::min<int>(decimals, kMaxDecimals);
  // Infinities and NaN have no digits to write; they are written as 0.
  if (!std::isfinite(value)) value = 0.0;
  const bool negative = value < 0;

  std::array<char, 1600> buffer{};
  int written = 0;
  // Sizes and totals are whole numbers of 1/8192 (eighths of a kilobyte, and
  // those over 1024): their 13 fraction digits are the whole expansion, and
  // the digits past them, all zero, change no rounding below.
  constexpr double kUnitsPerOne = 8192.0;
  const double units = std::fabs(value) * kUnitsPerOne;
  if (units < 9007199254740992.0 && units == std::floor(units)) {
    const auto whole = static_cast<unsigned long long>(units);
    written = std::snprintf(buffer.data(), buffer.size(), "%llu.%013llu", whole / 8192u,
                            (whole % 8192u) * 1220703125ull);  // 10^13 / 8192 = 5^13
  } else {
    written =
        std::snprintf(buffer.data(), buffer.size(), "%.*f", kExactFractionDigits, std::fabs(value));
  }
  if (written <= 0 || static_cast<std::size_t>(written) >= buffer.size())
    return PadLeft("0", width);

  std::string digits(buffer.data(), static_cast<std::size_t>(written));
  std::size_t integerLength = digits.find('.');
  if (integerLength == std::string::npos) return PadLeft("0", width);
  digits.erase(integerLength, 1);

  // Round once, at the last decimal place or at the last significant digit
  // kept, whichever comes first.
  std::size_t lastKept = integerLength + places - 1;
  const std::size_t firstSignificant = digits.find_first_not_of('0');
  if (firstSignificant != std::string::npos)
    lastKept = std::min(lastKept, firstSignificant + kSignificantDigits - 1);
  const bool roundUp = lastKept + 1 < digits.size() && digits[lastKept + 1] >= '5';

  digits.resize(integerLength + places);
  for (std::size_t i = lastKept + 1; i < digits.size(); ++i) digits[i] = '0';
  if (roundUp) {
    std::size_t i = lastKept + 1;
    bool carry = true;
    while (carry && i > 0) {
      --i;
      if (digits[i] == '9') {
        digits[i] = '0';
      } else {
        ++digits[i];
        carry = false;
      }
    }
    if (carry) {
      digits.insert(0, 1, '1');
      ++integerLength;
    }
  }

  std::string integerPart = digits.substr(0, integerLength);
  const std::size_t firstDigit = integerPart.find_first_not_of('0');
  integerPart = firstDigit == std::string::npos ? "0" : integerPart.substr(firstDigit);

  std::string result = negative ? "-" : "";
  result += integerPart;
  if (places > 0) {
    result += '.';
    result += digits.substr(integerLength, places);
  }
  // A counted text: values beyond about 1e243 cannot be shown whole.
  return PadLeft(CutText(result), width);
}

std::string GroupedNumber(std::int32_t value) {
  // Widened so that the magnitude of INT32_MIN fits.
  const std::int64_t wide = value;
  const std::string digits = std::to_string(wide < 0 ? -wide : wide);
  std::string result = value < 0 ? "-" : "";
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) result += ',';
    result += digits[i];
  }
  return result;
}

// A size is a whole number of eighths, whose one decimal is found in a
// table: .125 gives .1, .25 gives .3, .375 gives .4 and so on, rounding half
// up. Written once per file, where a formatted print would cost as much as
// the rest of the line.
char* PutSizeColumn(char* at, std::int32_t fileSize, double sizeKb) {
  static constexpr char kBlanks[] = "                ";
  // The common case, the record's own size, is its eighths already.
  std::int64_t units = fileSize;
  if (static_cast<double>(fileSize) * 0.125 != sizeKb) {
    const double eighths = sizeKb * 8.0;
    // In range first, so that the conversion is defined; whole when it
    // converts back unchanged.
    if (!(std::fabs(eighths) <= 2147483648.0) ||
        static_cast<double>(static_cast<std::int64_t>(eighths)) != eighths) {
      const std::string text = FixedToText(sizeKb, 4, 1);
      if (text.size() < 9) {
        std::memset(at, ' ', 9 - text.size());
        at += 9 - text.size();
      }
      // NOLINTNEXTLINE(bugprone-not-null-terminated-result): line bytes, not a C string
      std::memcpy(at, text.data(), text.size());
      return at + text.size();
    }
    units = static_cast<std::int64_t>(eighths);
  }
  static constexpr char kTenths[8] = {'0', '1', '3', '4', '5', '6', '8', '9'};
  const std::uint64_t magnitude = static_cast<std::uint64_t>(units < 0 ? -units : units);
  std::uint64_t whole = magnitude / 8;
  std::size_t length = (units < 0 ? 1 : 0) + 3;
  for (std::uint64_t rest = whole; rest >= 10; rest /= 10) ++length;
  // Written from the right, over blanks.
  // NOLINTNEXTLINE(bugprone-not-null-terminated-result): line bytes, no C string
  std::memcpy(at, kBlanks, 16);
  char* end = at + (length < 9 ? 9 : length);
  char* digit = end;
  *--digit = kTenths[magnitude % 8];
  *--digit = '.';
  // Two digits at a time.
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  while (whole >= 10) {
    const std::size_t pair = static_cast<std::size_t>(whole % 100) * 2;
    digit -= 2;
    std::memcpy(digit, kPairs + pair, 2);
    whole /= 100;
  }
  // One digit left, unless the pairs ended the number.
  if (whole != 0 || digit == end - 2) *--digit = static_cast<char>('0' + whole);
  if (units < 0) *--digit = '-';
  return end;
}

std::size_t EditDistance(std::string_view a, std::string_view b, std::size_t limit) {
  const std::size_t apart = a.size() > b.size() ? a.size() - b.size() : b.size() - a.size();
  if (apart > limit) return limit + 1;
  // One row of the table at a time: row[j] is the distance from the first
  // i characters of a to the first j of b.
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    std::size_t best = row[0];
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({above + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
      best = std::min(best, row[j]);
    }
    if (best > limit) return limit + 1;
  }
  return std::min(row[b.size()], limit + 1);
}

}  // namespace vortel
