// The texts and numbers of the UTF-8 renderings: board texts decoded and
// escaped in one pass exactly as in two, paths for URLs, the moment with its
// offset from UTC, and totals in bytes.
#include "listing/documents/document_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vortel::listing {
namespace {

TEST(DocumentText, OnePassEscapesEveryByteAsDecodingThenEscaping) {
  std::string every;
  for (int c = 0; c < 256; ++c) {
    const std::string text =
        "a" + std::string(1, static_cast<char>(c)) + "bc" + std::string(1, static_cast<char>(c));
    every += text;
    std::string json, html, twoJson, twoHtml;
    AppendJsonCp437(json, text);
    AppendJsonString(twoJson, DecodeCp437(text));
    AppendHtmlCp437(html, text);
    AppendHtmlText(twoHtml, DecodeCp437(text));
    EXPECT_EQ(json, twoJson) << c;
    EXPECT_EQ(html, twoHtml) << c;
  }
  std::string json, twoJson;
  AppendJsonCp437(json, every);
  AppendJsonString(twoJson, DecodeCp437(every));
  EXPECT_EQ(json, twoJson);
}

TEST(DocumentText, UtfTextEscapedForJsonAndHtml) {
  struct Case {
    const char* name;
    std::string text, json, html;
  };
  const std::vector<Case> cases = {
      {"plain", "plain text", "\"plain text\"", "plain text"},
      {"empty", "", "\"\"", ""},
      {"quotes and backslash", "a\"b\\c'd", "\"a\\\"b\\\\c'd\"", "a&quot;b\\c&#39;d"},
      {"named controls", "\b\f\n\r\t", "\"\\b\\f\\n\\r\\t\"", "\b\f\n\r\t"},
      {"other controls and delete", std::string("\x01\x1f\x7f", 3), "\"\\u0001\\u001f\\u007f\"",
       std::string("\x01\x1f\x7f", 3)},
      {"nul", std::string("a\0b", 3), "\"a\\u0000b\"", "a&#xFFFD;b"},
      {"markup", "<a href=x>&</a>", "\"<a href=x>&</a>\"", "&lt;a href=x&gt;&amp;&lt;/a&gt;"},
      {"utf-8 kept", "\xe2\x94\x80\xc3\xa9", "\"\xe2\x94\x80\xc3\xa9\"", "\xe2\x94\x80\xc3\xa9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string json = "[", html = "[";
    AppendJsonString(json, c.text);
    AppendHtmlText(html, c.text);
    EXPECT_EQ(json, "[" + c.json);
    EXPECT_EQ(html, "[" + c.html);
  }
}

// Texts are stepped over sixteen or eight bytes at a time where no byte in
// them is escaped: every byte, alone in such a step, at each place in it,
// and between steps, must still come out as its own piece.
TEST(DocumentText, EveryByteAtEveryPlaceOfAnEightByteStep) {
  for (int c = 0; c < 256; ++c) {
    // Lengths of whole steps and of steps and a few bytes more, whose last
    // bytes are taken as the text's last eight again.
    for (const std::size_t length : {8u, 9u, 13u, 15u, 16u, 17u, 24u, 31u, 32u, 33u, 47u}) {
      for (std::size_t place = 0; place < length; ++place) {
        std::string text(length, 'x');
        text[place] = static_cast<char>(c);
        std::string json, html, twoJson, twoHtml;
        AppendJsonCp437(json, text);
        AppendJsonString(twoJson, DecodeCp437(text));
        AppendHtmlCp437(html, text);
        AppendHtmlText(twoHtml, DecodeCp437(text));
        EXPECT_EQ(json, twoJson) << c << " at " << place << " of " << length;
        EXPECT_EQ(html, twoHtml) << c << " at " << place << " of " << length;
      }
    }
    const std::string run(13, static_cast<char>(c));
    std::string json, twoJson;
    AppendJsonCp437(json, run);
    AppendJsonString(twoJson, DecodeCp437(run));
    EXPECT_EQ(json, twoJson) << c;
  }
}

// The text's last bytes are taken as its last sixteen or eight again only
// while every byte since the last escape made one byte: two bytes that may
// be escaped, at every pair of places, with bytes that stand for
// themselves in HTML but are looked up (a tab) among them.
TEST(DocumentText, TwoEscapesAtEveryPairOfPlaces) {
  for (const std::size_t length : {12u, 18u, 21u, 33u}) {
    for (std::size_t first = 0; first < length; ++first) {
      for (std::size_t second = first; second < length; ++second) {
        for (const char c : {'"', '\t', '<', '\x80'}) {
          std::string text(length, 'x');
          text[first] = c;
          text[second] = c == '\t' ? '&' : '\t';
          std::string json, html, twoJson, twoHtml;
          AppendJsonCp437(json, text);
          AppendJsonString(twoJson, DecodeCp437(text));
          AppendHtmlCp437(html, text);
          AppendHtmlText(twoHtml, DecodeCp437(text));
          EXPECT_EQ(json, twoJson) << first << " and " << second << " of " << length;
          EXPECT_EQ(html, twoHtml) << first << " and " << second << " of " << length;
        }
      }
    }
  }
}

TEST(DocumentText, PercentEncodedPathKeepsSlashesAndUnreservedBytes) {
  struct Case {
    std::string path, encoded;
  };
  for (const Case& c : std::vector<Case>{
           {"games/doom19s.zip", "games/doom19s.zip"},
           {"a#b%/x&y+z.zip", "a%23b%25/x%26y%2Bz.zip"},
           {"my files/read me.txt", "my%20files/read%20me.txt"},
           {"~user/-_.~", "~user/-_.~"},
           {"caf\xC3\xA9/\x01\x7F\xFF", "caf%C3%A9/%01%7F%FF"},
           {"q?x=1;y", "q%3Fx%3D1%3By"},
       }) {
    EXPECT_EQ(PercentEncodedPath(c.path), c.encoded) << c.path;
  }
}

TEST(DocumentText, MomentWithItsOffsetFromUtc) {
  struct Case {
    std::int16_t offsetMinutes;
    std::string text;
  };
  for (const Case& c : std::vector<Case>{{0, "2026-12-22T21:05:09+00:00"},
                                         {540, "2026-12-22T21:05:09+09:00"},
                                         {-300, "2026-12-22T21:05:09-05:00"},
                                         {330, "2026-12-22T21:05:09+05:30"},
                                         {-570, "2026-12-22T21:05:09-09:30"}}) {
    ClockReading clock;
    clock.year = 2026;
    clock.month = 12;
    clock.day = 22;
    clock.hour = 21;
    clock.minute = 5;
    clock.second = 9;
    clock.utcOffsetMinutes = c.offsetMinutes;
    EXPECT_EQ(IsoDateTime(clock), c.text);
  }
}

TEST(DocumentText, TotalsInBytes) {
  struct Case {
    double kilobytes;
    std::string bytes;
  };
  for (const Case& c : std::vector<Case>{{0, "0"},
                                         {0.125, "128"},
                                         {2676.5, "2740736"},
                                         {8.0e15, "8192000000000000000"},
                                         // Past a 64-bit count: 2^60 kilobytes.
                                         {1152921504606846976.0, "1180591620717411303424"}}) {
    EXPECT_EQ(ByteNumber(c.kilobytes), c.bytes) << c.kilobytes;
  }
}

// Regression: web sizes read "13773.9 K" and totals "2441217.0 megabyte(s)".
TEST(DocumentText, SizesForPeopleInUnitsOf1024) {
  struct Case {
    double bytes;
    std::string text;
  };
  for (const Case& c : std::vector<Case>{{0, "0 bytes"},
                                         {128, "128 bytes"},
                                         {1023, "1,023 bytes"},
                                         {1024, "1.0 KB"},
                                         {1152, "1.1 KB"},
                                         {13773.9 * 1024, "13.5 MB"},
                                         // Rounded up to the next unit, never "1,024.0 KB".
                                         {1048575, "1.0 MB"},
                                         {1000.0 * 1024, "1,000.0 KB"},
                                         {2441217.0 * 1048576, "2.3 TB"},
                                         {1152921504606846976.0 * 1024, "1,024.0 EB"}}) {
    EXPECT_EQ(HumanSize(c.bytes), c.text) << c.bytes;
  }
  EXPECT_EQ(GroupedDigits("2441217"), "2,441,217");
  EXPECT_EQ(GroupedDigits("100"), "100");
  EXPECT_EQ(GroupedDigits("1000"), "1,000");
}

}  // namespace
}  // namespace vortel::listing
