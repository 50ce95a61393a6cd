#include "platform/cp437.h"

#include <array>
#include <cstdint>

namespace vortel::platform {
namespace {

// The code points of bytes 0x80 to 0xFF.
constexpr std::uint16_t kHighHalf[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 0x80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 0x90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // 0xA0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // 0xB0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // 0xC0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // 0xD0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // 0xE0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // 0xF0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// The pictures of the codes below 32, as the PC screen showed them; code 0
// and tab stay themselves. 0x10 is the triangle of the listing's lines.
constexpr std::uint16_t kLowGlyphs[32] = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x0009, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};
constexpr std::uint16_t kTriangle = kLowGlyphs[0x10];
constexpr std::uint16_t kHouse = 0x2302;  // code 127

struct Utf8Char {
  char bytes[4] = {};
  std::uint8_t length = 0;
};

constexpr Utf8Char Encode(std::uint16_t cp) {
  Utf8Char c;
  if (cp < 0x80) {
    c.bytes[0] = static_cast<char>(cp);
    c.length = 1;
  } else if (cp < 0x800) {
    c.bytes[0] = static_cast<char>(0xC0 | (cp >> 6));
    c.bytes[1] = static_cast<char>(0x80 | (cp & 0x3F));
    c.length = 2;
  } else {
    c.bytes[0] = static_cast<char>(0xE0 | (cp >> 12));
    c.bytes[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    c.bytes[2] = static_cast<char>(0x80 | (cp & 0x3F));
    c.length = 3;
  }
  return c;
}

constexpr std::array<Utf8Char, 256> MakeTable() {
  std::array<Utf8Char, 256> table{};
  for (int b = 0; b < 0x80; ++b) table[b] = Encode(static_cast<std::uint16_t>(b));
  table[0x10] = Encode(kTriangle);
  for (int b = 0x80; b < 0x100; ++b) table[b] = Encode(kHighHalf[b - 0x80]);
  return table;
}

constexpr std::array<Utf8Char, 256> MakeGlyphTable() {
  std::array<Utf8Char, 256> table = MakeTable();
  for (int b = 0; b < 0x20; ++b) table[b] = Encode(kLowGlyphs[b]);
  table[0x7F] = Encode(kHouse);
  return table;
}

constexpr std::array<Utf8Char, 256> kTable = MakeTable();
constexpr std::array<Utf8Char, 256> kGlyphTable = MakeGlyphTable();

// For a terminal every control code is a picture: tab is the PC's circle,
// and NUL, which the PC showed blank, the symbol for NUL, so it is seen.
constexpr std::array<Utf8Char, 33> MakeControlTable() {
  std::array<Utf8Char, 33> table{};
  for (int b = 0; b < 32; ++b) table[b] = Encode(kLowGlyphs[b]);
  table[0x00] = Encode(0x2400);
  table[0x09] = Encode(0x25CB);
  table[32] = Encode(kHouse);
  return table;
}

constexpr std::array<Utf8Char, 33> kControlTable = MakeControlTable();

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::string_view Cp437ToUtf8(unsigned char byte) {
  const Utf8Char& c = kTable[byte];
  return std::string_view(c.bytes, c.length);
}

std::string_view Cp437GlyphToUtf8(unsigned char byte) {
  const Utf8Char& c = kGlyphTable[byte];
  return std::string_view(c.bytes, c.length);
}

std::string_view Cp437ControlGlyph(unsigned char byte) {
  const Utf8Char& c = kControlTable[byte < 32 ? byte : 32];
  return std::string_view(c.bytes, c.length);
}

void AppendCp437AsUtf8(std::string_view cp437, std::string& out) {
  for (char c : cp437) out += Cp437ToUtf8(static_cast<unsigned char>(c));
}

std::string Cp437NameToUtf8(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  for (char c : cp437) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      out += c;
    } else {
      out += Cp437ToUtf8(byte);
    }
  }
  return out;
}

bool Utf8ToCp437(std::string_view utf8, std::string& out) {
  std::string result;
  result.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    if (lead < 0x80) {
      result += static_cast<char>(lead);
      ++i;
      continue;
    }
    // Every character of the high half is two or three bytes long.
    const std::size_t length = (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : 0;
    if (length == 0 || i + length > utf8.size()) return false;
    std::uint32_t cp = lead & (length == 2 ? 0x1F : 0x0F);
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(utf8[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (next & 0x3F);
    }
    // Overlong forms and surrogates are not valid UTF-8.
    if ((length == 2 && cp < 0x80) ||
        (length == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)))) {
      return false;
    }
    int byte = -1;
    for (int b = 0; b < 128 && byte < 0; ++b) {
      if (kHighHalf[b] == cp) byte = 0x80 + b;
    }
    if (byte < 0) return false;
    result += static_cast<char>(byte);
    i += length;
  }
  out = std::move(result);
  return true;
}

bool LocaleUsesUtf8(std::string_view lcAll, std::string_view lcCtype, std::string_view lang) {
  std::string_view name = !lcAll.empty() ? lcAll : !lcCtype.empty() ? lcCtype : lang;
  // language[_territory][.codeset][@modifier]; only the code set matters.
  std::size_t dot = name.find('.');
  if (dot == std::string_view::npos) return false;
  std::string_view codeset = name.substr(dot + 1);
  codeset = codeset.substr(0, codeset.find('@'));
  // "utf8" with its letters in any case and any dashes or underscores:
  // compared as it is read, without the heap (an exhausted heap's report
  // asks too).
  constexpr std::string_view kUtf8 = "utf8";
  std::size_t matched = 0;
  for (char c : codeset) {
    if (c == '-' || c == '_') continue;
    if (matched == kUtf8.size() || Lower(c) != kUtf8[matched]) return false;
    ++matched;
  }
  return matched == kUtf8.size();
}

}  // namespace vortel::platform
