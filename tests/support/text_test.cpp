/*
 * Compares the text helpers with literal expected values, mostly from tables of cases that one
 * loop walks. Several tests rest on one limit: text counts only up to its first 255 characters,
 * and longer input is cut before the rest of the work. Positions count from 1, and letters above
 * 127 follow code page 437.
 */
#include "support/text.h"
#include "fixtures/reference_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace vortel {
namespace {

using test::WrapText;

// Longer than the 255 characters a text may count, so a size of 255 shows that the helper cut it.
const std::string kLong300(300, 'x');

TEST(CutTextTest, CutsAtCapacity) {
  EXPECT_EQ(CutText(kLong300).size(), 255u);
  EXPECT_EQ(CutText("abcdef", 3), "abc");
  EXPECT_EQ(CutText("ab", 3), "ab");
}

TEST(CharStringTest, RepeatsFill) {
  EXPECT_EQ(CharString('x', 0), "");
  EXPECT_EQ(CharString(' ', 38), std::string(38, ' '));
  EXPECT_EQ(CharString('\xCD', 79), std::string(79, '\xCD'));
  EXPECT_EQ(CharString('-', 255).size(), 255u);
}

TEST(PaddingTest, PadsToWidthAndNeverCuts) {
  struct Case {
    std::string text;
    std::uint8_t width;
    std::string right, left, centre;
  };
  // The width is a minimum, so text already as wide or wider comes back whole. Centring "abc" in 8
  // leaves 5 fills: 2 go left and 3 go right.
  const std::vector<Case> cases = {
      {"abc", 8, "abc.....", ".....abc", "..abc..."},
      {"abcd", 5, "abcd.", ".abcd", "abcd."},  // one short: the blank goes right
      {"", 4, "....", "....", "...."},
      {"abc", 3, "abc", "abc", "abc"},
      {"LONGNAME.ZIP", 8, "LONGNAME.ZIP", "LONGNAME.ZIP", "LONGNAME.ZIP"},
      {"abc", 0, "abc", "abc", "abc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + "/" + std::to_string(c.width));
    // PadRight takes the fill before the width, the other two take the width first. Both types
    // convert to each other, so a swapped pair would compile and pad wrongly.
    EXPECT_EQ(PadRight(c.text, '.', c.width), c.right);
    EXPECT_EQ(PadLeft(c.text, c.width, '.'), c.left);
    EXPECT_EQ(CenterText(c.text, c.width, '.'), c.centre);
  }
}

TEST(PaddingTest, FillDefaultsToBlankAndTextIsCutTo255) {
  EXPECT_EQ(PadLeft("7", 3), "  7");
  EXPECT_EQ(CenterText("abc", 8), "  abc   ");
  EXPECT_EQ(PadRight(kLong300, ' ', 10).size(), 255u);
  EXPECT_EQ(CenterText(kLong300, 255).size(), 255u);
}

TEST(TrimTest, BlanksAreCodes32AndBelow) {
  struct Case {
    std::string text, leading, both;
  };
  // The second text gives its length of 9 because the zero byte would otherwise end it after the
  // tab. The last one has 301 characters: the first 255 are one blank and 254 x, so 254 remain
  // after the trim.
  const std::vector<Case> cases = {
      {"  abc  ", "abc  ", "abc"},
      {std::string("\t\0\x1F a b\r\n", 9), "a b\r\n", "a b"},
      {" \t\x01\r\n", "", ""},
      {"", "", ""},
      {"\xFF"
       " x \xFF",
       "\xFF x \xFF", "\xFF x \xFF"},  // code 255 is not blank
      {" \xFF", "\xFF", "\xFF"},
      // Cut to 255 before the trim, so the blank at 256 stays out.
      {" " + std::string(299, 'x') + " ", std::string(254, 'x'), std::string(254, 'x')},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TrimLeading(c.text), c.leading);
    EXPECT_EQ(TrimText(c.text), c.both);
    // The view trims as the copy does, without one.
    EXPECT_EQ(TrimView(c.text), c.both);
  }
}

TEST(WrapTextTest, ConsumesTextLineByLineThroughTheSameVariable) {
  std::string text = "The quick brown fox jumps over the lazy dog";
  std::vector<std::string> lines;
  for (int i = 0; i < 10 && !text.empty(); ++i) {
    std::string line;
    // The text is both input and rest, so each call leaves the part for the next one. With width
    // 10 the tenth character is the blank after "The quick", while "jumps over" fills all ten.
    WrapText(text, 10, false, line, text);
    lines.push_back(line);
  }
  EXPECT_EQ(lines,
            (std::vector<std::string>{"The quick", "brown fox", "jumps over", "the lazy", "dog"}));
  EXPECT_EQ(text, "");
}

TEST(WrapTextTest, BreakCases) {
  struct Case {
    std::string text;
    std::uint8_t width;
    std::string line, rest;
  };
  // A line ends before the word that would cross the width; a first word that is too long is cut.
  // With width 0, text that starts with a word comes back whole as the rest, so a loop on the rest
  // makes no progress.
  const std::vector<Case> cases = {
      {"abcdefghij klm", 5, "abcde", "fghij klm"},  // first word cut at the width
      {"short  ", 10, "short  ", ""},               // fits: trailing blanks kept
      {"abcdefghij", 10, "abcdefghij", ""},         // exactly the width
      {"abcde fgh", 5, "abcde", "fgh"},             // word ends at the width
      {"abc defgh ijk", 5, "abc", "defgh ijk"},     // word crosses the width
      {"abc    defgh", 5, "abc", "defgh"},          // blanks belong to neither
      {"abc\tdefgh", 5, "abc\td", "efgh"},          // only code 32 is a blank
      {"abcdef   ", 5, "abcde", "f   "},
      {"          ", 5, "", ""},
      {" abcdefgh", 5, "", "abcdefgh"},  // no word in front but blanks
      {"abc", 0, "", "abc"},
      {"ab cd", 0, "", "ab cd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("\"" + c.text + "\" width " + std::to_string(c.width));
    // No case expects this value, so an output left unset fails the comparison.
    std::string line = "old";
    std::string rest = "old";
    WrapText(c.text, c.width, false, line, rest);
    EXPECT_EQ(line, c.line);
    EXPECT_EQ(rest, c.rest);
  }
}

TEST(WrapTextTest, PadsLineWhenAsked) {
  std::string line;
  std::string rest;
  WrapText("abc defgh", 5, true, line, rest);
  EXPECT_EQ(line, "abc  ");
  EXPECT_EQ(rest, "defgh");
  // A last piece that fits is padded too, and the call has to clear the "defgh" left in the rest.
  WrapText("ab", 4, true, line, rest);
  EXPECT_EQ(line, "ab  ");
  EXPECT_EQ(rest, "");
}

TEST(WrapTextTest, TextMayAliasLine) {
  std::string text = "abc defgh";
  std::string rest;
  // Here the input is also the line output, so the rest has to be taken from the text before the
  // line overwrites it.
  WrapText(text, 5, false, text, rest);
  EXPECT_EQ(text, "abc");
  EXPECT_EQ(rest, "defgh");
}

TEST(UpCaseTest, Code437Table) {
  struct Case {
    unsigned in, out;
  };
  // A letter with a capital of its own in the code page maps to it, as 0x82 to 0x90; one without
  // falls back to the plain letter, as 0x83 to 'A'. Capitals map to themselves.
  const std::vector<Case> cases = {
      {'a', 'A'},   {'z', 'Z'},   {'A', 'A'},   {'`', '`'},   {'{', '{'},   {0x80, 0x80},
      {0x81, 0x9A}, {0x82, 0x90}, {0x83, 'A'},  {0x84, 0x8E}, {0x85, 'A'},  {0x86, 0x8F},
      {0x87, 0x80}, {0x88, 'E'},  {0x89, 'E'},  {0x8A, 'E'},  {0x8B, 'I'},  {0x8C, 'I'},
      {0x8D, 'I'},  {0x8E, 0x8E}, {0x8F, 0x8F}, {0x90, 0x90}, {0x91, 0x92}, {0x92, 0x92},
      {0x93, 'O'},  {0x94, 0x99}, {0x95, 'O'},  {0x96, 'U'},  {0x97, 'U'},  {0x98, 'Y'},
      {0xA0, 'A'},  {0xA1, 'I'},  {0xA2, 'O'},  {0xA3, 'U'},  {0xA4, 0xA5}, {0xA5, 0xA5},
      {0xA6, 'A'},  {0xA7, 'O'},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UpCaseChar(static_cast<unsigned char>(c.in)), c.out) << std::hex << c.in;
  }
}

TEST(UpCaseTest, UnchangedRanges) {
  for (unsigned c = 0; c < 256; ++c) {
    // Marks the 53 codes that fold: 26 plain letters, 20 from 0x81 to 0x98 and 7 from 0xA0 to
    // 0xA7. The codes excluded inside those ranges are capitals already.
    const bool changes =
        (c >= 0x61 && c <= 0x7A) ||
        (c >= 0x81 && c <= 0x98 && c != 0x8E && c != 0x8F && c != 0x90 && c != 0x92) ||
        (c >= 0xA0 && c <= 0xA7 && c != 0xA5);
    if (!changes) {
      EXPECT_EQ(UpCaseChar(static_cast<unsigned char>(c)), c) << std::hex << c;
    }
  }
}

TEST(UpCaseTest, TextKeepsLength) {
  EXPECT_EQ(UpCaseText(" fil\x84s\x87 \t"), " FIL\x8ES\x80 \t");
  EXPECT_EQ(UpCaseText(""), "");
}

TEST(TextToIntTest, Parses) {
  struct Case {
    std::string text;
    bool ok;
    // The number on success; on failure the position of the character that stopped the parse, or
    // one past the end when digits are missing.
    std::int16_t value;
  };
  // Parsing runs in 32 bits and the result keeps the low 16: 70000 - 65536 gives 4464, and $FFFF
  // gives -1. A decimal magnitude above 2147483647 fails, while hex may use all 32 bits. Leading
  // zeros do not count towards either limit.
  const std::vector<Case> cases = {
      {"12", true, 12},
      {" 12 ", true, 12},
      {"-5", true, -5},
      {"+7", true, 7},
      {"  -  ", false, 4},  // after the trailing blanks go, the text ends after "-"
      {"$1F", true, 31},
      {"$1f", true, 31},
      {"-$10", true, -16},
      {"$FFFFFFFF", true, -1},
      {"$FFFF", true, -1},
      {"70000", true, 4464},
      {"40000", true, -25536},
      {"32767", true, 32767},
      {"-32768", true, -32768},
      {"2147483647", true, -1},
      {"00000000000000000012", true, 12},
      {"", false, 1},
      {"    ", false, 1},
      {"+", false, 2},
      {"12a", false, 3},
      {"1 2", false, 2},
      {" 1 2", false, 3},
      {"\t12", false, 1},  // only code 32 is skipped
      {"12\t", false, 3},
      {"$", false, 2},
      {"$G", false, 2},
      {"$12G", false, 4},
      {"+-1", false, 2},
      {"1-", false, 2},
      {"2147483648", false, 10},   // overflow at the digit
      {"-2147483648", false, 11},  // the magnitude is bounded for negatives too
      {"99999999999", false, 10},
      {"$100000000", false, 10},  // the ninth digit would shift a bit out
      {"$0FFFFFFFF", true, -1},   // leading zero bits may shift out
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("\"" + c.text + "\"");
    std::int16_t value = 999;
    EXPECT_EQ(TextToInt(c.text, value), c.ok);
    EXPECT_EQ(value, c.value);
  }
}

TEST(TextToIntTest, WorksOnTheFirst255Characters) {
  std::int16_t value = 0;
  // The 5 stands at position 256 and is cut off; what remains is blank, which fails at position 1.
  EXPECT_FALSE(TextToInt(std::string(255, ' ') + "5", value));
  EXPECT_EQ(value, 1);
  EXPECT_FALSE(TextToInt(std::string(260, '1'), value));
  EXPECT_EQ(value, 11);  // 1111111111 still fits; the eleventh digit overflows
}

TEST(FixedToTextTest, Formats) {
  struct Case {
    double value;
    std::uint8_t width, decimals;
    std::string text;
  };
  // A half rounds away from zero, as 2.5 to 3 and -1.25 to -1.3. Rounding is done once from the
  // stored double: 0.15 gives 0.1, where rounding to 11 digits first would make it 0.2. Digits
  // past the eleventh significant one become zeros, so 1234567.891234567 ends in .89120000.
  const std::vector<Case> cases = {
      {0, 4, 1, " 0.0"},
      {1234.56, 4, 1, "1234.6"},
      {2.5, 0, 0, "3"},
      {0.25, 0, 1, "0.3"},
      {9.96, 4, 1, "10.0"},
      {0.125, 4, 1, " 0.1"},  // 0.125 to one place: first dropped digit is 2
      {0.375, 0, 2, "0.38"},  // exact half at the second place
      {1.5, 4, 0, "   2"},
      {0.5, 0, 0, "1"},
      {0.4, 0, 0, "0"},
      {99.95, 0, 1, "100.0"},  // stored just above the half
      {0.15, 0, 1, "0.1"},     // stored just below the half
      {1234.55, 0, 1, "1234.5"},
      {999.5, 0, 0, "1000"},
      {-1.25, 6, 1, "  -1.3"},
      {-0.04, 0, 1, "-0.0"},
      {1.0, 0, 15, "1.00000000000"},  // decimals above 11 act as 11
      {1e-12, 0, 11, "0.00000000000"},
      {6e-12, 0, 11, "0.00000000001"},
      {123456789012345.0, 0, 0, "123456789010000"},  // 11 significant digits
      {123456789016345.0, 0, 0, "123456789020000"},
      {1234567.891234567, 0, 8, "1234567.89120000"},
      {99999999999.5, 0, 1, "100000000000.0"},
      {0.1, 0, 11, "0.10000000000"},
      {1e20, 0, 0, "100000000000000000000"},  // never an exponent
      {5, 255, 0, std::string(254, ' ') + "5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.value) + " " + std::to_string(c.width) + ":" +
                 std::to_string(c.decimals));
    EXPECT_EQ(FixedToText(c.value, c.width, c.decimals), c.text);
  }
}

TEST(FixedToTextTest, SizesInEighthsOfAKilobyte) {
  // Every size is a multiple of 1/8; the listing shows one decimal.
  EXPECT_EQ(FixedToText(1 / 8.0, 4, 1), " 0.1");
  EXPECT_EQ(FixedToText(3 / 8.0, 4, 1), " 0.4");
  EXPECT_EQ(FixedToText(5 / 8.0, 4, 1), " 0.6");
  EXPECT_EQ(FixedToText(7 / 8.0, 4, 1), " 0.9");
  EXPECT_EQ(FixedToText(1023 / 8.0, 4, 0), " 128");
}

// The size column padded to 9 as FixedToText(sizeKb, 4, 1) is, whether the
// size is the record's own eighths or another value.
TEST(PutSizeColumnTest, MatchesFixedToTextPaddedToNine) {
  struct Case {
    const char* name;
    std::int32_t fileSize;
    double sizeKb;
  };
  const double inf = std::numeric_limits<double>::infinity();
  // Where the two inputs disagree the column follows sizeKb: 5 eighths with 0.875 prints 0.9, not
  // 0.6. 1.0e12 holds 8.0e12 eighths, more than 32 bits can count.
  const std::vector<Case> cases = {
      {"record's own eighths", 8193, 8193 / 8.0},
      {"zero", 0, 0.0},
      {"negative eighths", -3, -3 / 8.0},
      {"largest record size", 2147483647, 2147483647 / 8.0},
      {"other whole eighths", 5, 7 / 8.0},
      {"sixteenths", 1, 1 / 16.0},
      {"past 32-bit eighths", 0, 1.0e12},
      {"infinite", 0, inf},
      {"largest double", 0, std::numeric_limits<double>::max()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    char column[300];
    const char* end = PutSizeColumn(column, c.fileSize, c.sizeKb);
    std::string want = FixedToText(c.sizeKb, 4, 1);
    // Longer text stays unpadded, as 268435455.9 with its 11 characters; the check also keeps the
    // unsigned subtraction from wrapping.
    if (want.size() < 9) want.insert(0, 9 - want.size(), ' ');
    EXPECT_EQ(std::string(column, static_cast<std::size_t>(end - column)), want);
  }
}

TEST(FixedToTextTest, NonFiniteAndHugeValuesStaySane) {
  const double inf = std::numeric_limits<double>::infinity();
  // Infinities and NaN print as zero, without a sign even for the negative one. The largest double
  // has 309 digits before the point, so its text is cut at 255.
  EXPECT_EQ(FixedToText(inf, 4, 1), " 0.0");
  EXPECT_EQ(FixedToText(-inf, 4, 1), " 0.0");
  EXPECT_EQ(FixedToText(std::nan(""), 4, 1), " 0.0");
  EXPECT_EQ(FixedToText(std::numeric_limits<double>::max(), 0, 11).size(), 255u);
  EXPECT_EQ(FixedToText(std::numeric_limits<double>::denorm_min(), 0, 11), "0.00000000000");
}

TEST(GroupedNumberTest, GroupsOfThree) {
  struct Case {
    std::int32_t value;
    std::string text;
  };
  // Groups are counted from the right without the sign, so -123456 gets no comma after the minus.
  // The smallest value has no positive counterpart in 32 bits, so a plain negation could not
  // supply its digits.
  const std::vector<Case> cases = {
      {0, "0"},
      {100, "100"},
      {999, "999"},
      {1000, "1,000"},
      {999999, "999,999"},
      {1234567, "1,234,567"},
      {-123456, "-123,456"},
      {-1000, "-1,000"},
      {-5, "-5"},
      {std::numeric_limits<std::int32_t>::max(), "2,147,483,647"},
      {std::numeric_limits<std::int32_t>::min(), "-2,147,483,648"},
  };
  for (const Case& c : cases) EXPECT_EQ(GroupedNumber(c.value), c.text);
}

struct EditCase {
  const char* a;
  const char* b;
  std::size_t distance;  // with a limit of 2: 3 means "more than 2"
};

class EditDistanceTest : public ::testing::TestWithParam<EditCase> {};

TEST_P(EditDistanceTest, CountsEditsUpToTheLimit) {
  const EditCase& c = GetParam();
  EXPECT_EQ(EditDistance(c.a, c.b, 2), c.distance);
  EXPECT_EQ(EditDistance(c.b, c.a, 2), c.distance);
}

// Two swapped letters cost two edits, as in GMAES. UTILS needs 4 edits to become GAMES and still
// reports 3, because distances past the limit of 2 all read the same.
INSTANTIATE_TEST_SUITE_P(
    Cases, EditDistanceTest,
    ::testing::Values(EditCase{"GAMES", "GAMES", 0}, EditCase{"GAMESS", "GAMES", 1},
                      EditCase{"GMAES", "GAMES", 2}, EditCase{"GAME", "GAMES", 1},
                      EditCase{"", "AB", 2}, EditCase{"", "ABC", 3}, EditCase{"UTILS", "GAMES", 3},
                      EditCase{"ABCDEFGH", "ABCDEFG", 1}, EditCase{"KITTEN", "SITTING", 3},
                      EditCase{"FOOD", "GOOD", 1}));

}  // namespace
}  // namespace vortel
