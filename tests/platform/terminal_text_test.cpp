/*
 * Feeds bytes to TerminalText and compares what its sink receives with what the terminal may be
 * sent. A TerminalForm describes the text and the terminal, and so decides whether a byte passes,
 * is shown as a visible character, becomes an escape of the document or turns into "?". Show can
 * be called many times and carries an undecided carriage return or a partial UTF-8 sequence from
 * one call to the next, so Finish has to follow the last call.
 */
#include "platform/terminal_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vortel::platform {
namespace {

// What a terminal is shown for bytes given in one piece or split at every
// byte (a carriage return at the end of one piece, its line feed at the
// start of the next).
std::string Shown(TerminalForm form, const std::string& bytes, bool byteByByte = false) {
  TerminalText text(form);
  std::string out;
  // Returning 0 tells Show that the write succeeded and it may go on.
  auto sink = [&out](const char* shown, std::size_t count) {
    out.append(shown, count);
    return 0;
  };
  if (byteByByte) {
    // The hardest split: after "\r" or "\xe2" alone nothing can be decided yet, so the state has
    // to survive between calls.
    for (char c : bytes) text.Show(std::string_view(&c, 1), sink);
  } else {
    text.Show(bytes, sink);
  }
  text.Finish(sink);
  return out;
}

// With cp437Letters the byte 0x9B is a letter and comes out as U+00A2; kConsoleUtf8, which lacks
// it, gives "?" for the same byte.
constexpr TerminalForm kListingUtf8{.utf8 = true, .utf8Terminal = true, .cp437Letters = true};
// With all fields at their defaults, 0xB0 passes unchanged while 0x9B becomes "?".
constexpr TerminalForm kListingPlain{};
// lineFeedAlone lets "\n" end a line without a "\r" before it; kListingUtf8 shows such a line feed
// as U+25D9.
constexpr TerminalForm kConsoleUtf8{.utf8 = true, .utf8Terminal = true, .lineFeedAlone = true};
constexpr TerminalForm kConsolePlain{.lineFeedAlone = true};
constexpr TerminalForm kDocumentUtf8{
    .utf8 = true, .utf8Terminal = true, .utf8Text = true, .lineFeedAlone = true};
constexpr TerminalForm kJsonUtf8{.utf8 = true,
                                 .utf8Terminal = true,
                                 .utf8Text = true,
                                 .lineFeedAlone = true,
                                 .syntax = DocumentSyntax::Json};
constexpr TerminalForm kJsonPlain{
    .utf8Text = true, .lineFeedAlone = true, .syntax = DocumentSyntax::Json};
constexpr TerminalForm kHtmlUtf8{.utf8 = true,
                                 .utf8Terminal = true,
                                 .utf8Text = true,
                                 .lineFeedAlone = true,
                                 .syntax = DocumentSyntax::Html};
// A reference holds the whole code point, &#x1f600; for U+1F600. A raw escape byte still becomes
// "?".
constexpr TerminalForm kHtmlPlain{
    .utf8Text = true, .lineFeedAlone = true, .syntax = DocumentSyntax::Html};
// Code page 437 text asked for in UTF-8 on a terminal that does not take it.
constexpr TerminalForm kListingAscii{.cp437Letters = true, .asciiOnly = true};
// Code page 437 bytes asked for as they are on a terminal that takes UTF-8.
constexpr TerminalForm kListingRawUtf8{.utf8Terminal = true, .cp437Letters = true};

TEST(TerminalTextTest, ControlBytesAreShownNeverSent) {
  struct Case {
    const char* what;
    TerminalForm form;
    // A string and not a char pointer, since some cases hold a NUL and give their length: 11 bytes
    // of "/etc/passwd", the NUL, the escape and 3 of "[2J" make 16.
    std::string bytes;
    std::string shown;
  };
  const Case cases[] = {
      {"title and clear-screen sequences, UTF-8", kListingUtf8, "A\x1b]0;OWNED\a\x1b[2JB",
       "A\u2190]0;OWNED\u2022\u2190[2JB"},
      {"title and clear-screen sequences, plain", kListingPlain, "A\x1b]0;OWNED\a\x1b[2JB",
       "A?]0;OWNED??[2JB"},
      {"bell, backspace, shift out and in", kListingUtf8, "\a\b\x0e\x0f",
       "\u2022\u25D8\u266B\u263C"},
      {"the line end the listing writes passes", kListingUtf8, "one\r\ntwo\r\n", "one\r\ntwo\r\n"},
      {"a lone carriage return is shown", kListingUtf8, "over\rwrite", "over\u266Awrite"},
      {"a carriage return last of all is shown", kListingPlain, "end\r", "end?"},
      {"a lone line feed in the listing is shown", kListingUtf8, "a\nb", "a\u25D9b"},
      {"a lone line feed on the console ends a line", kConsolePlain, "a\nb\r\n", "a\nb\r\n"},
      {"NUL and what follows it", kConsoleUtf8, std::string("/etc/passwd\0\x1b[2J", 16),
       "/etc/passwd\u2400\u2190[2J"},
      {"NUL, plain", kConsolePlain, std::string("a\0b", 3), "a?b"},
      {"tab and delete", kListingUtf8, "a\tb\x7f", "a\u25CBb\u2302"},
      {"CSI, ST and OSC bytes on a plain terminal", kListingPlain, "\x9b\x9c\x9d\x80\x9f", "?????"},
      {"the same bytes as code page 437 letters in UTF-8", kListingUtf8, "\x9b\x9c\x9d",
       "\u00A2\u00A3\u00A5"},
      {"high bytes from 0xA0 pass to a plain terminal", kListingPlain, "\xb0\xcd\xff",
       "\xb0\xcd\xff"},
      {"the console's UTF-8 passes to a UTF-8 terminal", kConsoleUtf8,
       "Caf\xc3\xa9 \xf0\x9f\x98\x80", "Caf\xc3\xa9 \xf0\x9f\x98\x80"},
      {"stray high bytes are no UTF-8, shown as such", kConsoleUtf8, "\x9b\x82", "??"},
      {"C1 characters never reach a UTF-8 terminal", kConsoleUtf8,
       "a\xc2\x9b"
       "2J\xc2\x90\xc2\x80",
       "a?2J??"},
      {"overlong forms of C1 and escape are stand-ins", kConsoleUtf8,
       "\xc0\x9b\xe0\x82\x9b\xc1\x9b", "???????"},
      {"surrogates and code points past U+10FFFF are stand-ins", kConsoleUtf8,
       "\xed\xa0\x80\xf4\x90\x80\x80", "???????"},
      {"a sequence cut short by a control", kConsoleUtf8, "\xe2\x86\x1b", "??\u2190"},
      {"a sequence cut short by the end", kConsoleUtf8, "x\xe2\x86", "x??"},
      {"raw code page 437 on a UTF-8 terminal: only what is UTF-8 passes", kListingRawUtf8,
       "\xc2\x9b\xcd\xcd\x82", "??\xcd\x82"},
      {"code page 437 asked for in UTF-8 on a plain terminal is ASCII", kListingAscii,
       "Caf\x82 \x1b\xcd\x9b\r\n", "Caf? ???\r\n"},
      {"a JSON document's C1 characters as escapes on a UTF-8 terminal", kJsonUtf8,
       "\"T\xc2\x9bX\xc3\xa9\"\n", "\"T\\u009bX\xc3\xa9\"\n"},
      {"a JSON document is ASCII on a plain terminal", kJsonPlain,
       "\"Caf\xc3\xa9 \xe2\x86\x90 \xf0\x9f\x98\x80 \xc2\x9b\"\n",
       "\"Caf\\u00e9 \\u2190 \\ud83d\\ude00 \\u009b\"\n"},
      {"an HTML document's C1 characters as references on a UTF-8 terminal", kHtmlUtf8,
       "<p>\xc2\x9b\xc3\xa9</p>", "<p>&#x9b;\xc3\xa9</p>"},
      {"an HTML document is ASCII on a plain terminal", kHtmlPlain,
       "<td>Caf\xc3\xa9 \xe2\x86\x90\xf0\x9f\x98\x80\x1b</td>\n",
       "<td>Caf&#xe9; &#x2190;&#x1f600;?</td>\n"},
      {"bytes of no UTF-8 in a document are stand-ins", kJsonPlain, "\"\xff\xc3\"", "\"??\""},
      {"the console's C1 bytes on a plain terminal", kConsolePlain, "\x9b\x82\xe9", "??\xe9"},
      {"a UTF-8 document keeps its letters, not its controls", kDocumentUtf8,
       "\"Caf\xc3\xa9\x1b\"\n", "\"Caf\xc3\xa9\u2190\"\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Shown(c.form, c.bytes), c.shown);
    // How the bytes are split must not change what is shown.
    EXPECT_EQ(Shown(c.form, c.bytes, true), c.shown) << "given a byte at a time";
  }
}

TEST(TerminalTextTest, LongTextComesOutWholeInPieces) {
  std::string bytes;
  std::string shown;
  // Each round turns 4 bytes into 8, as both characters take 3 bytes in UTF-8: 20000 bytes in,
  // 40000 out.
  for (int i = 0; i < 5000; ++i) {
    bytes += "\x1b\xcd\r\n";
    shown += "\u2190\u2550\r\n";
  }
  std::vector<std::size_t> pieces;
  TerminalText text(kListingUtf8);
  std::string out;
  // Finish is not needed here, because the text ends with a complete line end and nothing is held
  // back.
  text.Show(bytes, [&](const char* p, std::size_t n) {
    pieces.push_back(n);
    out.append(p, n);
    return 0;
  });
  EXPECT_EQ(out, shown);
  // More than one piece shows that the output was handed over in parts, so the comparison above
  // also covers the joins between them.
  EXPECT_GT(pieces.size(), 1u);
}

TEST(TerminalTextTest, FirstFailedWriteIsReturned) {
  TerminalText text(kListingPlain);
  int calls = 0;
  // The sink's own value has to come back unchanged, and the sink must not be called again for the
  // rest of the text.
  const int err = text.Show(std::string(10000, 'x'), [&](const char*, std::size_t) {
    ++calls;
    return 101;
  });
  EXPECT_EQ(err, 101);
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace vortel::platform
