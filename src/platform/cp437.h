// Code page 437, the character set of the listing, shown on a UTF-8 screen.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vortel::platform {

// The UTF-8 text that shows one code page 437 byte as the PC screen did:
// bytes from 0x80 up as their letters, box and shade characters, 0x10 as the
// triangle "►". Every other byte (ASCII, carriage return, line feed and the
// other control bytes) is itself.
std::string_view Cp437ToUtf8(unsigned char byte);

// The same with the pictures the PC screen showed for the control codes
// (0x01 is "☺") and for 0x7F ("⌂"); NUL and tab stay themselves. For text
// shown rather than sent to a terminal.
std::string_view Cp437GlyphToUtf8(unsigned char byte);
// The UTF-8 picture that shows a control byte (0x00 to 0x1F, or 0x7F) on a
// terminal, where nothing may pass raw: as above, but tab is "○" and NUL
// "␀". Any other byte gives the picture of 0x7F.
std::string_view Cp437ControlGlyph(unsigned char byte);

// Appends the UTF-8 form of cp437 to out.
void AppendCp437AsUtf8(std::string_view cp437, std::string& out);

// A code page 437 name spelled in UTF-8 for the host: bytes from 0x80 up as
// their letters, every other byte itself (a name's control bytes are not
// glyphs).
std::string Cp437NameToUtf8(std::string_view cp437);

// The code page 437 form of a UTF-8 text, when the text is valid UTF-8 and
// every character in it is ASCII or one of the letters and signs of bytes
// 0x80 to 0xFF; false, with out unset, otherwise.
bool Utf8ToCp437(std::string_view utf8, std::string& out);

// Well-formed UTF-8: the shortest form, no surrogates, nothing past
// U+10FFFF. The length of the sequence that lead begins (2 to 4), or 0 for
// a byte from 0x80 up that begins none.
constexpr std::size_t Utf8Length(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}
// Whether next may be the byte at place (1 to its length - 1) of the
// sequence that lead begins: a continuation byte, in the narrower range
// that keeps the second byte of some leads from an overlong form, a
// surrogate or a code point past U+10FFFF.
constexpr bool Utf8Continues(unsigned char lead, std::size_t place, unsigned char next) {
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (place == 1) {
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  }
  return next >= low && next <= high;
}

// Whether the locale that these variables choose for character types uses
// UTF-8, as setlocale(LC_CTYPE, "") and nl_langinfo(CODESET) would tell: the
// first of LC_ALL, LC_CTYPE and LANG that is set and not empty decides, and
// "C", "POSIX" or no setting at all mean ASCII.
bool LocaleUsesUtf8(std::string_view lcAll, std::string_view lcCtype, std::string_view lang);

}  // namespace vortel::platform
