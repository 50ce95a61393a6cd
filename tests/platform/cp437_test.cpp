/*
 * Checks the translation between code page 437 and UTF-8 in both directions, the locale rule for
 * UTF-8, and the listing stream that translates as it writes. Single bytes come first, then a
 * whole line. The stream tests send text through an in-memory FileSystem whose one flag makes it
 * take UTF-8 or plain bytes. Their expected long text comes from AppendCp437AsUtf8 itself, so they
 * show when the stream translates and leave the characters to the byte tests. The last tests go
 * from UTF-8 back to bytes and end in a round trip.
 */
#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/listing_stream.h"

namespace vortel::platform {
namespace {

TEST(Cp437, BytesTheListingUsesShowAsTheirCharacters) {
  const struct {
    unsigned char byte;
    const char* utf8;
  } cases[] = {
      {0x10, "►"}, {0xB0, "░"}, {0xB1, "▒"}, {0xB2, "▓"}, {0xCD, "═"}, {0x80, "Ç"},
      {0x81, "ü"}, {0x9E, "₧"}, {0xA9, "⌐"}, {0xB3, "│"}, {0xC4, "─"}, {0xDB, "█"},
      {0xE1, "ß"}, {0xE6, "µ"}, {0xF9, "∙"}, {0xFA, "·"}, {0xFE, "■"}, {0xFF, "\u00A0"},
  };
  for (const auto& c : cases) {
    // The cast makes a failure print the byte's number; an unsigned char would be streamed as a
    // character.
    EXPECT_EQ(Cp437ToUtf8(c.byte), c.utf8) << "byte " << int(c.byte);
  }
}

TEST(Cp437, AsciiAndControlBytesOtherThanTheTriangleStayThemselves) {
  for (int b = 0; b < 0x80; ++b) {
    // 0x10 is the one byte below 0x80 that this form translates, to ►.
    if (b == 0x10) continue;
    EXPECT_EQ(Cp437ToUtf8(static_cast<unsigned char>(b)), std::string(1, static_cast<char>(b)))
        << "byte " << b;
  }
}

TEST(Cp437, EveryHighByteIsItsOwnNonAsciiCharacter) {
  std::set<std::string> seen;
  for (int b = 0x80; b < 0x100; ++b) {
    std::string_view u = Cp437ToUtf8(static_cast<unsigned char>(b));
    // A high byte passed through untranslated would be one byte long and stop the test here.
    ASSERT_GE(u.size(), 2u) << "byte " << b;
    ASSERT_LE(u.size(), 3u) << "byte " << b;
    // insert gives false for a character already in the set, so two bytes sharing one would be
    // caught. Were there such a pair, the way back from UTF-8 could not tell them apart.
    EXPECT_TRUE(seen.insert(std::string(u)).second) << "byte " << b << " shares its character";
  }
}

// The shown form: the pictures of the control codes and of 0x7F, and the
// terminal's characters for every other byte.
TEST(Cp437, GlyphsPictureTheControlCodesAndAgreeOnTheRest) {
  const struct {
    unsigned char byte;
    // A string_view with its length given, since 0x00 stays a NUL byte and a C string holding it
    // would count as empty.
    std::string_view utf8;
  } pictures[] = {
      {0x00, std::string_view("\0", 1)},
      {0x01, "☺"},
      {0x09, "\t"},
      {0x0A, "◙"},
      {0x0D, "♪"},
      {0x10, "►"},
      {0x1B, "←"},
      {0x1F, "▼"},
      {0x7F, "⌂"},
  };
  for (const auto& c : pictures) {
    EXPECT_EQ(Cp437GlyphToUtf8(c.byte), c.utf8) << "byte " << int(c.byte);
  }
  for (int b = 0x20; b < 0x100; ++b) {
    if (b == 0x7F) continue;
    const auto byte = static_cast<unsigned char>(b);
    EXPECT_EQ(Cp437GlyphToUtf8(byte), Cp437ToUtf8(byte)) << "byte " << b;
  }
}

TEST(Cp437, AppendTranslatesALine) {
  // The text already in out must survive: the function appends and does not replace. CR and LF
  // pass through unchanged.
  std::string out = "x";
  AppendCp437AsUtf8(std::string_view("\x10 A\xCD\xCD\r\n", 7), out);
  EXPECT_EQ(out, "x► A══\r\n");
}

// The first setting that is not empty decides, in the order LC_ALL, LC_CTYPE, LANG, even when it
// says no: LC_ALL "C" wins over two UTF-8 settings below it. The name must state the character
// set, so "en_US" alone is not UTF-8, while "utf8" with a modifier such as "@euro" is.
TEST(Cp437, LocaleCharacterSet) {
  const struct {
    const char* lcAll;
    const char* lcCtype;
    const char* lang;
    bool utf8;
  } cases[] = {
      {"", "", "", false},
      {"", "", "C", false},
      {"", "", "POSIX", false},
      {"", "", "en_US.UTF-8", true},
      {"", "", "de_DE.utf8@euro", true},
      {"", "", "C.UTF-8", true},
      {"", "", "en_US", false},
      {"", "", "en_US.ISO-8859-1", false},
      {"", "C.UTF-8", "C", true},
      {"", "C", "en_US.UTF-8", false},
      {"C", "en_US.UTF-8", "en_US.UTF-8", false},
      {"en_GB.UTF-8", "C", "C", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LocaleUsesUtf8(c.lcAll, c.lcCtype, c.lang), c.utf8)
        << c.lcAll << "|" << c.lcCtype << "|" << c.lang;
  }
}

// A listing destination that keeps what it is given.
class SinkFiles final : public FileSystem {
 public:
  explicit SinkFiles(bool utf8) : utf8_(utf8) {}
  // Nothing can be read from this sink: both opens give an error and leave the handle alone.
  int OpenData(const std::string&, FileHandle&) override { return 2; }
  int OpenText(const std::string&, FileHandle&) override { return 2; }
  platform::HostStatus CreateListing(const std::string&, FileHandle& handle) override {
    handle = 1;
    return 0;
  }
  int Seek(FileHandle, std::uint64_t) override { return 0; }
  int Read(FileHandle, void*, std::size_t, std::size_t& got) override {
    got = 0;
    return 0;
  }
  platform::HostStatus Write(FileHandle, const void* data, std::size_t count) override {
    // Appending makes the result independent of how the stream divides its output into writes.
    written.append(static_cast<const char*>(data), count);
    return 0;
  }
  int Close(FileHandle) override { return 0; }
  int Size(FileHandle, std::uint64_t& size) override {
    size = 0;
    return 0;
  }
  bool IsTerminal(FileHandle) override { return utf8_; }
  bool TakesUtf8(FileHandle) override { return utf8_; }

  std::string written;

 private:
  bool utf8_;
};

TEST(ListingStreamOnAScreen, TranslatesOnlyForAUtf8Destination) {
  // Past the buffer's size, so that both a flushed buffer and a write that
  // bypasses it are seen.
  std::string cp437;
  while (cp437.size() < ListingStream::kBufferSize + 100) cp437 += "\x10\xB0\xB1\xB2\xCD ok\r\n";
  std::string expected;
  AppendCp437AsUtf8(cp437, expected);

  for (bool utf8 : {false, true}) {
    SinkFiles files(utf8);
    ListingStream listing(files);
    ASSERT_EQ(listing.Open("").error(), 0);
    EXPECT_EQ(listing.TranslatesToUtf8(), utf8);
    // The first piece is the five special bytes 0x10 to 0xCD. The second is at least kBufferSize +
    // 95 bytes, more than even an empty buffer holds.
    listing.Write(std::string_view(cp437).substr(0, 5));
    listing.Write(std::string_view(cp437).substr(5));
    listing.WriteLine("\xCD");
    // Close comes before the comparison, because the last bytes may wait in the stream's buffer
    // until then.
    ASSERT_EQ(listing.Close().error(), 0);
    EXPECT_EQ(files.written, utf8 ? expected + "═\r\n" : cp437 + "\xCD\r\n");
  }
}

TEST(ListingStreamOnAScreen, NeverPassesAnEscapeByteToATerminal) {
  // SinkFiles is a terminal exactly when it takes UTF-8; files and pipes
  // keep the bytes as they are.
  for (const bool terminal : {true, false}) {
    SCOPED_TRACE(terminal ? "terminal" : "file");
    SinkFiles sink(terminal);
    ListingStream listing(sink);
    ASSERT_EQ(listing.Open("").error(), 0);
    // ESC [2J clears an ANSI screen. The terminal must get ← for the ESC byte and the rest as
    // plain text, although Cp437ToUtf8 alone leaves 0x1B as it is.
    listing.WriteLine("A\x1b[2JB");
    ASSERT_EQ(listing.Close().error(), 0);
    EXPECT_EQ(sink.written, terminal ? "A\u2190[2JB\r\n" : "A\x1b[2JB\r\n");
  }
}

// An argument typed in UTF-8 becomes the code page's bytes only when every
// character is one of them; anything else leaves it as typed.
TEST(Utf8ToCp437Test, TakesOnlyWhatTheCodePageHas) {
  struct Case {
    const char* what;
    std::string utf8;
    bool taken;
    std::string cp437;
  };
  // A literal is split where a letter after a hex escape would be read as one more hex digit, as
  // "a" after \x87. Rows not taken leave cp437 empty, and it is not compared.
  const Case cases[] = {
      {"ASCII alone", "=menu", true, "=menu"},
      {"empty", "", true, ""},
      {"two-byte letters",
       "=caf\xC3\xA9 \xC3\x87"
       "a",
       true,
       "=caf\x82 \x80"
       "a"},
      {"three-byte box and shade characters", "\xE2\x95\x90\xE2\x96\x91", true, "\xCD\xB0"},
      {"no-break space, the last byte", "\xC2\xA0", true, "\xFF"},
      {"euro sign, not in the code page", "=caf\xC3\xA9\xE2\x82\xAC", false, ""},
      {"the triangle's glyph is not taken for a control byte", "\xE2\x96\xBA", false, ""},
      {"a four-byte character", "\xF0\x9F\x98\x80", false, ""},
      {"a code page byte is not UTF-8", "=caf\x82", false, ""},
      {"cut short", "caf\xC3", false, ""},
      {"overlong slash", "\xC0\xAF", false, ""},
      {"a surrogate", "\xED\xA0\x80", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The preset value shows both rules for out: a refused text leaves it untouched, and a taken
    // one replaces it, so the empty text gives an empty result.
    std::string out = "unset";
    EXPECT_EQ(Utf8ToCp437(c.utf8, out), c.taken);
    EXPECT_EQ(out, c.taken ? c.cp437 : std::string("unset"));
  }
}

// Every byte from 0x80 up goes to UTF-8 and back to itself; the bytes below
// stay themselves in a name (no glyphs for control bytes).
TEST(Utf8ToCp437Test, HighHalfRoundTripsThroughNames) {
  std::string all;
  // Starts at 1, so NUL is left out and bytes 1 to 127 fill positions 0 to 126, the 127 characters
  // compared below. Among them 0x10 must stay itself: as ► it would be refused on the way back.
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  const std::string utf8 = Cp437NameToUtf8(all);
  EXPECT_EQ(utf8.substr(0, 127), all.substr(0, 127));
  std::string back;
  ASSERT_TRUE(Utf8ToCp437(utf8, back));
  EXPECT_EQ(back, all);
}

}  // namespace
}  // namespace vortel::platform
