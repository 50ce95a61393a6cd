#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "support/text.h"

namespace vortel {
namespace {

TEST(WrapTextViewTest, MatchesWrapTextOnEveryPiece) {
  const std::vector<std::string> texts = {
      "abcdefghij klm", "short  ", "abcdefghij", "abcde fgh", "abc defgh ijk", "abc    defgh",
      "abc\tdefgh", "abcdef   ", "          ", " abcdefgh", "abc", "ab cd", "", " ",
      "An extended description that runs over most of the sixty columns of its two lines",
      std::string(300, 'x') + " tail", std::string(250, ' ') + "word and more words"};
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
        if (expected.empty()) break;
      }
    }
  }
}

TEST(ContainsUpCasedTest, MatchesTheUpperCasedCopy) {
  struct Case {
    std::string text;
    std::string needle;
    bool found;
  };
  const std::vector<Case> cases = {
      {"Needle archive", "NEEDLE", true},
      {"a needle", "NEEDLE", true},
      {"needl", "NEEDLE", false},
      {"haystack", "NEEDLE", false},
      {"anything", "", true},
      {"", "", false},
      {"", "A", false},
      {"\x81" "ber", "\x9A" "BER", true},  // code page 437 letters fold too
      {"\xA4" "o", "\xA5" "O", true},
      {"nnneedle", "NEEDLE", true},    // a false start before the match
      {"NEEDLE", "needle", false},     // the needle is taken as given
      {std::string(255, 'a') + "needle", "NEEDLE", false},  // past the counted text
      {std::string(249, 'a') + "needle", "NEEDLE", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("\"" + c.text + "\" / \"" + c.needle + "\"");
    EXPECT_EQ(ContainsUpCased(c.text, c.needle), c.found);
    const bool copied =
        c.needle.empty() ? !c.text.empty() : UpCaseText(c.text).find(c.needle) != std::string::npos;
    EXPECT_EQ(copied, c.found);
  }
}

}  // namespace
}  // namespace vortel
