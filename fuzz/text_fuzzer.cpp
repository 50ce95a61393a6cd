// The text helpers with fuzzed arguments, held to their invariants.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fixtures/reference_text.h"
#include "fuzz_support.h"
#include "support/text.h"

namespace {

using namespace vortel;
using fuzz::Broken;
using vortel::test::WrapText;

// A cursor over the fuzzer's bytes. It owns nothing, and each read takes from the front, so the
// order of the reads in a check fixes which byte means what.
struct Input {
  const std::uint8_t* data;
  std::size_t size;
  // An input that has run out yields zeros, so a short one still runs its check, with zero for the
  // missing parameters.
  std::uint8_t Byte() {
    if (size == 0) return 0;
    --size;
    return *data++;
  }
  // The first byte read ends up highest: 00 00 01 00 gives 256. When the input ends early the low
  // places are filled with zeros.
  std::uint64_t Bits(int bytes) {
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | Byte();
    return v;
  }
  std::string Rest() {
    std::string s(reinterpret_cast<const char*>(data), size);
    size = 0;
    return s;
  }
};

void Fits(const std::string& result, const char* helper) {
  if (result.size() > kMaxTextLength) Broken("no result over 255 characters", helper);
}

// The cast keeps bytes from 0x80 up from counting as blanks where char is signed.
bool Blank(char c) { return static_cast<unsigned char>(c) <= 32; }

// A text already as long as the width or longer must come back as CutText leaves it, so the
// expected size is the larger of the two.
void CheckPadding(const std::string& text, std::uint8_t width, char fill) {
  const std::string cut = CutText(text);
  const std::size_t expected = std::max<std::size_t>(cut.size(), width);
  // PadRight takes the fill before the width, the other two the width first. Both are small
  // integer types, so a swapped pair would still compile.
  for (const std::string& r :
       {PadRight(text, fill, width), PadLeft(text, width, fill), CenterText(text, width, fill)}) {
    Fits(r, "padding");
    if (r.size() != expected || r.find(cut) == std::string::npos) {
      Broken("padding keeps the text and reaches the width", r);
    }
  }
  const std::string centred = CenterText(text, width, fill);
  // For "abc" in a width of 12 the text must start at (12 - 3) / 2 = 4, which leaves five fill
  // characters on its right.
  const std::size_t left = cut.size() < width ? (width - cut.size()) / 2 : 0;
  if (centred.compare(left, cut.size(), cut) != 0)
    Broken("centring puts the odd fill right", centred);
  const std::string chars = CharString(fill, width);
  if (chars.size() != width || chars.find_first_not_of(fill) != std::string::npos) {
    Broken("CharString repeats its character", chars);
  }
}

void CheckTrim(const std::string& text) {
  const std::string lead = TrimLeading(text), both = TrimText(text);
  Fits(lead, "TrimLeading");
  Fits(both, "TrimText");
  if (!lead.empty() && Blank(lead.front())) Broken("TrimLeading leaves no leading blank", lead);
  // A text of blanks alone trims to nothing, so the ends are looked at only when something is
  // left.
  if (!both.empty() && (Blank(both.front()) || Blank(both.back()))) {
    Broken("TrimText leaves no blank at either end", both);
  }
  if (CutText(text).find(both) == std::string::npos) Broken("TrimText keeps the middle", both);
}

void CheckWrap(const std::string& text, std::uint8_t width) {
  std::string line, rest;
  WrapText(text, width, false, line, rest);
  Fits(line, "WrapText line");
  Fits(rest, "WrapText rest");
  // The sizes are compared before rest.size() is subtracted, as the unsigned difference would wrap
  // if rest were the longer. The loop below leans on that test too.
  const std::string cut = CutText(text);
  // The line, blanks, then the rest: nothing is lost or made up.
  if (cut.compare(0, line.size(), line) != 0 || cut.size() < line.size() + rest.size() ||
      cut.compare(cut.size() - rest.size(), rest.size(), rest) != 0) {
    Broken("WrapText splits its text into line, blanks and rest", cut);
  }
  // For "ab  cd" split into "ab" and "cd", positions 2 and 3 must be spaces.
  for (std::size_t i = line.size(); i < cut.size() - rest.size(); ++i) {
    if (cut[i] != ' ') Broken("only blanks fall between line and rest", cut);
  }
  if (width > 0 && line.size() > width) Broken("the line holds at most width characters", line);
  // With a width above 0 the rest must be shorter than the text, or a caller wrapping until
  // nothing is left would never finish.
  if (width > 0 && !cut.empty() && rest.size() >= cut.size()) {
    Broken("WrapText always consumes its text", cut);
  }
  // The program passes one variable as text and rest.
  std::string same = text, piece;
  // Here rest overwrites the very string being read. The result must match the run above, which
  // used separate strings.
  WrapText(same, width, false, piece, same);
  if (piece != line || same != rest) Broken("WrapText may alias text and rest", cut);
  std::string padded, rest2;
  WrapText(text, width, true, padded, rest2);
  if (rest2 != rest || padded.size() != std::max<std::size_t>(line.size(), width) ||
      padded.compare(0, line.size(), line) != 0) {
    Broken("padding the line changes nothing else", cut);
  }
}

void CheckUpCase(const std::string& text) {
  const std::string upper = UpCaseText(text);
  if (upper.size() != CutText(text).size()) Broken("UpCaseText keeps the length", upper);
  if (UpCaseText(upper) != upper) Broken("upper case is upper case", upper);
}

void CheckTextToInt(const std::string& text) {
  std::int16_t value = 0;
  const bool ok = TextToInt(text, value);
  const std::string cut = CutText(text);
  // On failure value holds a position counted from 1, and one past the end is allowed: an empty
  // text can fail only at 1.
  if (!ok && (value < 1 || static_cast<std::size_t>(value) > cut.size() + 1)) {
    Broken("TextToInt fails at a position within its text", std::to_string(value));
  }
  if (ok) {
    // A plain decimal number reads back as its low 16 bits.
    std::size_t end = cut.find_last_not_of(' ');
    std::string trimmed = end == std::string::npos ? "" : cut.substr(0, end + 1);
    trimmed.erase(0, trimmed.find_first_not_of(' '));
    // Texts with a '$' are left out, because strtoll in base 10 would stop at that sign.
    if (!trimmed.empty() && trimmed.find('$') == std::string::npos) {
      const long long wide = std::strtoll(trimmed.c_str(), nullptr, 10);
      // If 40000 is accepted, value must be 40000 - 65536 = -25536.
      if (static_cast<std::int16_t>(static_cast<std::uint16_t>(wide & 0xFFFF)) != value) {
        Broken("TextToInt reads the number", trimmed);
      }
    }
  }
}

void CheckGrouped(std::int32_t v) {
  std::string g = GroupedNumber(v);
  std::string plain;
  for (char c : g) {
    if (c != ',') plain += c;
  }
  if (plain != std::to_string(v)) Broken("GroupedNumber writes the number", g);
}

// k with d decimals: the digits of k, the point before the last d.
std::string WithDecimals(std::string digits, int d) {
  // Zeros go in front until one digit stands before the point: "5" with d = 2 becomes "005", then
  // "0.05".
  if (static_cast<int>(digits.size()) <= d) digits.insert(0, d + 1 - digits.size(), '0');
  if (d == 0) return digits;
  return digits.substr(0, digits.size() - d) + "." + digits.substr(digits.size() - d);
}

// Bit 0 of mode chooses between the two checks: set, any double is tested for layout alone; clear,
// a short decimal is tested for its exact text, and bit 1 makes it negative.
void CheckFixed(Input& in) {
  const std::uint8_t width = in.Byte();
  const std::uint8_t decimals = in.Byte();
  const std::uint8_t mode = in.Byte();
  // FixedToText gets the raw decimals, yet the checks expect at most 11 places, so the helper is
  // held to that cap.
  const int d = std::min<int>(decimals, 11);
  if (mode & 1) {
    // Any double at all: the layout holds.
    double v;
    // Every bit pattern can arrive, NaN and the infinities included, and the checks below ask for
    // digits from those too.
    const std::uint64_t bits = in.Bits(8);
    std::memcpy(&v, &bits, sizeof v);
    const std::string t = FixedToText(v, width, decimals);
    Fits(t, "FixedToText");
    // A value too large for a counted text is cut at 255; its layout is lost.
    if (t.size() == kMaxTextLength) return;
    std::string body =
        t.substr(t.find_first_not_of(' ') == std::string::npos ? 0 : t.find_first_not_of(' '));
    if (t.size() < width) Broken("FixedToText fills to the width", t);
    if (t.size() > width && t[0] == ' ') Broken("FixedToText pads only up to the width", t);
    // One leading minus is skipped; a second one fails the digit check below.
    std::size_t i = body[0] == '-' ? 1 : 0;
    const std::size_t point = body.find('.');
    if ((d == 0) != (point == std::string::npos)) Broken("a point exactly when decimals", t);
    if (d > 0 && body.size() - point - 1 != static_cast<std::size_t>(d)) {
      Broken("exactly the stated decimals", t);
    }
    for (; i < body.size(); ++i) {
      if (i != point && (body[i] < '0' || body[i] > '9')) Broken("digits only, no exponent", t);
    }
    return;
  }
  // A value of at most 11 significant digits: m / 10^s, the double nearest it.
  const std::uint64_t m = in.Bits(5) % 100000000000ull;
  const int s = in.Byte() % 12;
  const bool negative = (mode & 2) != 0;
  double v = std::strtod((std::to_string(m) + "e-" + std::to_string(s)).c_str(), nullptr);
  if (negative) v = -v;
  std::string up, down;
  bool half = false;
  if (d >= s) {
    // More places than the value has: zeros are added and nothing is rounded. m = 25, s = 1, d = 3
    // gives "2500", then "2.500".
    up = down = WithDecimals(std::to_string(m) + std::string(d - s, '0'), d);
  } else {
    // unit is 10^(s - d), the weight of the last kept digit. For 0.25 to one place m = 25 and unit
    // = 10, so kept is 2 and dropped 5: an exact half, with up "0.3" and down "0.2".
    std::uint64_t unit = 1;
    for (int i = d; i < s; ++i) unit *= 10;
    const std::uint64_t kept = m / unit, dropped = m % unit;
    half = dropped * 2 == unit;
    down = WithDecimals(std::to_string(kept), d);
    up = WithDecimals(std::to_string(dropped * 2 >= unit ? kept + 1 : kept), d);
  }
  // A decimal half is seldom a half in binary: either neighbour is right then.
  const std::string sign = negative && m != 0 ? "-" : "";
  const std::string t = FixedToText(v, width, decimals);
  const std::size_t first = t.find_first_not_of(' ');
  const std::string body = first == std::string::npos ? t : t.substr(first);
  // A nonzero value that rounds to zero keeps its minus: -0.01 to one place must read "-0.0". With
  // m = 0 no sign is expected.
  if (t.size() != std::max<std::size_t>(width, body.size()) ||
      (body != sign + up && !(half && body == sign + down))) {
    Broken("FixedToText reads back as the value rounded half away from zero",
           "'" + t + "' for " + sign + std::to_string(m) + "e-" + std::to_string(s) + " to " +
               std::to_string(d) + " places, expected " + sign + up);
  }
}

}  // namespace

// The first byte modulo 7 picks the check. The text seeds in make_seeds.cpp begin with these case
// numbers, so renumbering the cases would send them to other checks. A broken promise aborts and
// does not return.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in{data, size};
  const std::uint8_t which = in.Byte();
  switch (which % 7) {
    case 0: {
      // Width and fill are read into variables first, since C++ leaves the order in which
      // arguments are evaluated open and Rest takes all that remains.
      const std::uint8_t width = in.Byte();
      const char fill = static_cast<char>(in.Byte());
      CheckPadding(in.Rest(), width, fill);
      break;
    }
    case 1:
      CheckTrim(in.Rest());
      break;
    case 2: {
      const std::uint8_t width = in.Byte();
      CheckWrap(in.Rest(), width);
      break;
    }
    case 3: {
      const std::string text = in.Rest();
      CheckUpCase(text);
      for (char c : text) {
        const unsigned char u = UpCaseChar(static_cast<unsigned char>(c));
        if (UpCaseChar(u) != u) Broken("UpCaseChar is idempotent", std::to_string(u));
      }
      break;
    }
    case 4:
      CheckTextToInt(in.Rest());
      break;
    case 5:
      CheckFixed(in);
      break;
    case 6:
      // The cast keeps the 32 bits as they are: 80 00 00 00 becomes -2147483648, the lowest value.
      CheckGrouped(static_cast<std::int32_t>(in.Bits(4)));
      break;
  }
  return 0;
}
