// Text helpers on counted texts: the layout primitives of the listing.
//
// Texts are std::string holding single code page 437 bytes. A counted text
// holds at most 255 characters; every helper first cuts its argument to 255
// (its working copy) and never cuts its own result to a width.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace vortel {

inline constexpr std::size_t kMaxTextLength = 255;

// The text cut to a destination's capacity.
std::string CutText(std::string_view text, std::size_t capacity = kMaxTextLength);

std::string CharString(char fill, std::uint8_t count);
std::string PadRight(std::string_view text, char fill, std::uint8_t width);
std::string PadLeft(std::string_view text, std::uint8_t width, char fill = ' ');
std::string CenterText(std::string_view text, std::uint8_t width, char fill = ' ');

// Blanks here are every code of 32 or less.
std::string TrimLeading(std::string_view text);
std::string TrimText(std::string_view text);
// TrimText without a copy: a view of the text (cut to 255).
std::string_view TrimView(std::string_view text);

// Breaks text at a blank (code 32 only) so that line holds at most width
// characters; line and rest view the text (cut to 255), which may be one of
// them.
void WrapTextView(std::string_view text, std::uint8_t width, std::string_view& line,
                  std::string_view& rest);

unsigned char UpCaseChar(unsigned char c);
std::string UpCaseText(std::string_view text);
// Whether upperNeedle occurs in UpCaseText(text), found without a copy; an
// empty needle occurs in every text but the empty one. A table made once
// lets the search skip ahead by up to the needle's length.
class UpCasedFinder {
 public:
  explicit UpCasedFinder(std::string_view upperNeedle);
  bool FoundIn(std::string_view text) const;

 private:
  std::string needle_;
  // Both by the text's own code, so a step of the search is two lookups:
  // the code's upper case, and how far the window may move past it.
  std::array<unsigned char, 256> up_{};
  std::array<std::size_t, 256> shift_{};
};

// The fewest single-character insertions, deletions and replacements that
// turn a into b (Levenshtein distance), counted up to limit + 1 at most:
// the answer is exact while it is no more than limit.
std::size_t EditDistance(std::string_view a, std::string_view b, std::size_t limit);

// On success value is the low 16 bits of the number; on failure it is the
// 1-based position where parsing stopped (callers may use it as the number).
bool TextToInt(std::string_view text, std::int16_t& value);

std::string FixedToText(double value, std::uint8_t width, std::uint8_t decimals);

// text copied to at, which has room for it; returns the end of the copy.
// The line and row writers build in place with it.
inline char* PutText(char* at, std::string_view text) {
  if (!text.empty()) std::memcpy(at, text.data(), text.size());
  return at + text.size();
}

// A file's size column, FixedToText(sizeKb, 4, 1) padded on the left to 9,
// written at `at`; returns its end. fileSize is the record's size in
// eighths of a kilobyte, the common value of sizeKb. `at` must have room
// for 255 bytes (16 for a whole number of eighths).
char* PutSizeColumn(char* at, std::int32_t fileSize, double sizeKb);
std::string GroupedNumber(std::int32_t value);

}  // namespace vortel
