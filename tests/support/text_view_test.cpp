/*
 * Holds the view-based helpers to slower, simpler forms of the same rules: WrapTextView against
 * WrapText and PlainWrap, UpCasedFinder and ContainsUpCased against an upper-cased copy searched
 * with find. Wrapping loops feed each rest back as the next input, so an error in one piece would
 * spread to the following ones. Generated inputs come from fixed seeds, so a failing round comes
 * back on the next run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fixtures/reference_text.h"
#include "support/text.h"

namespace vortel {
namespace {

using test::ContainsUpCased;
using test::WrapText;

TEST(WrapTextViewTest, MatchesWrapTextOnEveryPiece) {
  const std::vector<std::string> texts = {
      "abcdefghij klm",
      "short  ",
      "abcdefghij",
      "abcde fgh",
      "abc defgh ijk",
      "abc    defgh",
      "abc\tdefgh",
      "abcdef   ",
      "          ",
      " abcdefgh",
      "abc",
      "ab cd",
      "",
      " ",
      "An extended description that runs over most of the sixty columns of its two lines",
      std::string(300, 'x') + " tail",
      std::string(250, ' ') + "word and more words"};
  for (const std::string& text : texts) {
    for (const std::uint8_t width : {0, 1, 5, 10, 40, 255}) {
      SCOPED_TRACE("\"" + text + "\" width " + std::to_string(width));
      std::string expected = text;
      std::string_view rest = text;
      // Piece by piece through the whole text, as a renderer consumes it.
      for (int piece = 0; piece < 400; ++piece) {
        std::string line;
        WrapText(expected, width, false, line, expected);
        std::string_view lineView;
        WrapTextView(rest, width, lineView, rest);
        ASSERT_EQ(lineView, line);
        ASSERT_EQ(rest, expected);
        // Tested after the comparison, so an empty text is compared once too. Width 0 may leave
        // the rest as it was, and then the limit of 400 pieces ends the loop.
        if (expected.empty()) break;
      }
    }
  }
}

// The wrap rule stated one position at a time, each position checked for
// being a blank within the text: the plain form the fast one must equal.
void PlainWrap(std::string_view text, std::uint8_t width, std::string_view& line,
               std::string_view& rest) {
  const std::string_view source = text.substr(0, std::min<std::size_t>(text.size(), 255));
  const std::size_t length = source.size();
  // Positions run from 1, so an end of 0 can mean an empty line.
  auto isBlank = [&](std::size_t p) { return p >= 1 && p <= length && source[p - 1] == ' '; };
  if (length <= width) {
    line = source;
    rest = {};
    return;
  }
  // Looks for the end of the word that reaches the width. For "abc defgh ijk" and 5 the scan stops
  // at the blank at 10 and steps back to 9; that is past 5, so the end moves back over "defgh" and
  // the blank before it to 3, giving "abc".
  std::size_t end = width;
  while (end <= length && !isBlank(end)) ++end;
  if (end > length) end = length;
  while (end > 0 && isBlank(end)) --end;
  if (end > width) {
    while (end > 0 && !isBlank(end)) --end;
    // No blank in front, so the first word is cut: "abcdefghij klm" gives "abcde" at width 5.
    if (end == 0) {
      end = width;
    } else {
      while (end > 0 && isBlank(end)) --end;
    }
  }
  std::size_t start = end + 1;
  while (start <= length && isBlank(start)) ++start;
  line = source.substr(0, end);
  rest = start <= length ? source.substr(start - 1) : std::string_view();
}

TEST(WrapTextViewTest, AgreesWithThePlainRuleOnGeneratedTexts) {
  std::uint32_t seed = 777;
  // Unsigned arithmetic wraps by definition; the shift takes the high bits, as the low ones of
  // such a generator repeat quickly.
  auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  for (int round = 0; round < 4000; ++round) {
    // Words and runs of blanks of every length, some texts past 255.
    std::string text;
    const std::size_t size = next() % (round % 10 == 0 ? 300 : 90);
    while (text.size() < size)
      text.append(1 + next() % 12, next() % 3 == 0 ? ' ' : 'a' + next() % 26);
    const auto width = static_cast<std::uint8_t>(round % 7 == 0 ? next() % 256 : next() % 50);
    SCOPED_TRACE("\"" + text + "\" width " + std::to_string(width));
    std::string_view rest = text;
    std::string_view plainRest = text;
    for (int piece = 0; piece < 400 && !plainRest.empty(); ++piece) {
      std::string_view line, plainLine;
      WrapTextView(rest, width, line, rest);
      PlainWrap(plainRest, width, plainLine, plainRest);
      ASSERT_EQ(line, plainLine);
      ASSERT_EQ(rest, plainRest);
    }
  }
}

TEST(ContainsUpCasedTest, MatchesTheUpperCasedCopy) {
  struct Case {
    std::string text;
    std::string needle;
    bool found;
  };
  // For "abababc" the attempt at the first letter fails on the fifth, and the match starts at the
  // third, so skipping all compared letters would miss it. With 249 letters in front the needle
  // ends at 255 and still counts. The split literal keeps the "be" of "ber" from being read as
  // part of the hex escape.
  const std::vector<Case> cases = {
      {"Needle archive", "NEEDLE", true},
      {"a needle", "NEEDLE", true},
      {"needl", "NEEDLE", false},
      {"haystack", "NEEDLE", false},
      {"anything", "", true},
      {"", "", false},
      {"", "A", false},
      {"\x81"
       "ber",
       "\x9A"
       "BER",
       true},  // code page 437 letters fold too
      {"\xA4"
       "o",
       "\xA5"
       "O",
       true},
      {"nnneedle", "NEEDLE", true},                         // a false start before the match
      {"NEEDLE", "needle", false},                          // the needle is taken as given
      {std::string(255, 'a') + "needle", "NEEDLE", false},  // past the counted text
      {std::string(249, 'a') + "needle", "NEEDLE", true},
      {"abababc", "ABABC", true},  // a skip must not pass a match
      {"ababac", "ABABC", false},
      {"xbc abc", "ABC", true},
      {"cab", "C", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("\"" + c.text + "\" / \"" + c.needle + "\"");
    EXPECT_EQ(ContainsUpCased(c.text, c.needle), c.found);
    EXPECT_EQ(UpCasedFinder(c.needle).FoundIn(c.text), c.found);
    // An empty needle is set apart because find would report it even in an empty text. The copy
    // has to be cut at 255 as well, or the needle behind 255 letters would be found.
    const bool copied =
        c.needle.empty() ? !c.text.empty() : UpCaseText(c.text).find(c.needle) != std::string::npos;
    EXPECT_EQ(copied, c.found);
  }
}

TEST(ContainsUpCasedTest, FinderAgreesWithTheCopyOnGeneratedTexts) {
  // Few letters, so that false starts and repeats are common; among them
  // several codes of one capital, and texts past 16 and 48 characters.
  const std::string alphabet = std::string("aAbBeE ") + '\x81' + '\x9A' + '\x88' + '\x89';
  std::uint32_t seed = 12345;
  auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  for (int round = 0; round < 6000; ++round) {
    std::string text(next() % (round % 2 == 0 ? 20 : 70), ' ');
    for (char& c : text) c = alphabet[next() % alphabet.size()];
    std::string needle(1 + next() % (round % 3 == 0 ? 20 : 4), ' ');
    for (char& c : needle) c = alphabet[next() % alphabet.size()];
    // The finder takes the needle as given, so a small letter left in it could not match.
    needle = UpCaseText(needle);
    SCOPED_TRACE("\"" + text + "\" / \"" + needle + "\"");
    const bool copied = UpCaseText(text).find(needle) != std::string::npos;
    ASSERT_EQ(UpCasedFinder(needle).FoundIn(text), copied);
    ASSERT_EQ(ContainsUpCased(text, needle), copied);
  }
}

}  // namespace
}  // namespace vortel
