/*
 * Turns listing data into fixed-column text lines for a ListingStream, and picks the renderer for
 * a requested format. The totals share MakeTotalText, which chooses unit and precision, while file
 * entries are assembled in one reused line buffer and take their dates from a table filled as
 * dates turn up. Extended descriptions follow their entry, either as they stand or wrapped under
 * the description column. The stream is held by reference, so it must outlive the renderer.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "listing/renderer.h"
#include "run/options.h"
#include "run/settings.h"
#include "support/text.h"

namespace vortel::listing {
namespace {

// Each glyph is one raw byte, not UTF-8, so the length of a string built from them equals its
// width in columns.
constexpr char kDarkShade = '\xB2';
constexpr char kMediumShade = '\xB1';
constexpr char kLightShade = '\xB0';
constexpr char kDoubleRule = '\xCD';
constexpr char kTriangle = '\x10';
constexpr std::uint8_t kWidth = 79;

class TextRenderer final : public ListingRenderer {
 public:
  TextRenderer(platform::ListingStream& out, const ListingOptions& options)
      : out_(out), showExtended_(options.showExtended), reformat_(options.reformatExtended) {}

  void Preamble(const ClockReading& clock) override {
    std::string line = "Compiled on ";
    // The remainder keeps the index within seven names whatever the clock holds. A month outside 1
    // to 12 takes entry 0 below, so MonthNames needs a filler there, with the first month at 1.
    line += DayNames[clock.dayOfWeek % 7];
    line += ", ";
    line += MonthNames[(clock.month >= 1 && clock.month <= 12) ? clock.month : 0];
    line += " ";
    line += std::to_string(clock.day);
    line += ", ";
    line += std::to_string(clock.year);
    line += " at ";
    line += TrimText(CurrentTimeText("HH:mm te", clock));
    line += ".";
    out_.WriteLine(line);
    out_.WriteLine("");
    out_.WriteLine("");
  }

  void HeaderLine(std::string_view line) override { out_.WriteLine(line); }

  void SectionHeader(const searchlight::DirectoryEntry& directory) override {
    out_.WriteLine(CenterText(directory.name, kWidth));
    std::string banner = {kDarkShade, kDarkShade, kMediumShade, kMediumShade, kLightShade,
                          kLightShade, ' '};
    banner += directory.description;
    banner += {' ', kLightShade, kLightShade, kMediumShade, kMediumShade, kDarkShade, kDarkShade};
    out_.WriteLine(CenterText(banner, kWidth));
    out_.WriteLine("");
    // These headings sit over the columns FileEntry builds: 12 for the name, 1 for the mark, 9
    // plus "K" for the size, 12 for the date and 3 blanks, so the description starts after 38
    // characters.
    out_.WriteLine(" Filename   St   Size      Date       Description");
    out_.WriteLine(CharString(kDoubleRule, kWidth));
  }

  void FileEntry(const searchlight::FileRecord& file, double sizeKb) override {
    // Made in place: a listing of millions of lines must not allocate per line.
    line_.clear();
    const std::string_view name = file.fileName();
    line_.append(name);
    // Longer names are not cut; they push the rest of the line to the right.
    if (name.size() < 12) line_.append(12 - name.size(), ' ');
    // One column serves both flags, and the plus mark wins when both are set.
    line_ += file.plusMarkFlag() != 0 ? '+' : (file.starMarkFlag() != 0 ? '*' : ' ');
    AppendSize(sizeKb);
    line_ += 'K';
    AppendDate(file.fileDate());
    line_ += "   ";
    line_ += file.description();
    out_.WriteLine(line_);
    if (showExtended_) WriteExtended(file);
  }

  void DirectoryTotals(std::int32_t fileCount, double totalKb) override {
    const TotalText total = MakeTotalText(totalKb);
    // The braces make a string of two characters from a list; parentheses would choose another
    // constructor.
    std::string line = {kTriangle, ' '};
    line += "Directory contains ";
    line += GroupedNumber(fileCount);
    line += " file(s) totaling ";
    line += total.number;
    line += ' ';
    line += total.unit;
    out_.WriteLine("");
    out_.WriteLine(line);
    out_.WriteLine("");
    out_.WriteLine("");
  }

  void GrandTotal(std::int32_t fileCount, double totalKb) override {
    const TotalText total = MakeTotalText(totalKb);
    std::string line = {kDoubleRule, kDoubleRule, kTriangle, ' '};
    line += "Listing contains ";
    line += GroupedNumber(fileCount);
    line += " file(s) totaling ";
    line += total.number;
    line += ' ';
    line += total.unit;
    out_.WriteLine(line);
    out_.WriteLine("");
    out_.WriteLine("");
    const std::string maker = {'>', kDarkShade, kDarkShade, '>'};
    const std::string makerEnd = {'<', kDarkShade, kDarkShade, '<'};
    out_.WriteLine(CenterText(maker + " Quobba Software " + makerEnd, kWidth));
    out_.WriteLine(
        CenterText(std::string("Home of Quobba Software - ") + settings::kMakerBbsNumber, kWidth));
    out_.WriteLine(CenterText("1200 - 38,400 Baud", kWidth));
    out_.WriteLine("");
    out_.WriteLine(CenterText("This listing was created using VORTEL 3.1", kWidth));
    out_.WriteLine(CenterText(settings::kClosingNotice, kWidth));
  }

  void MessageLine(std::string_view line) override { out_.WriteLine(line); }

 private:
  // The size as FixedToText(sizeKb, 4, 1) padded to 9. A size is a whole
  // number of eighths, whose one decimal is found in a table: .125 gives .1,
  // .25 gives .3, .375 gives .4 and so on, rounding half up.
  void AppendSize(double sizeKb) {
    const double eighths = sizeKb * 8.0;
    // Written as a negated comparison so that NaN also takes the slow path. The bound keeps the
    // cast to an integer defined and the text within its 16 bytes: at most nine digits, a point, a
    // decimal and a sign.
    if (!(std::fabs(eighths) <= 2147483648.0) || eighths != std::floor(eighths)) {
      const std::string text = FixedToText(sizeKb, 4, 1);
      if (text.size() < 9) line_.append(9 - text.size(), ' ');
      line_ += text;
      return;
    }
    static constexpr char kTenths[8] = {'0', '1', '3', '4', '5', '6', '8', '9'};
    const auto units = static_cast<std::int64_t>(eighths);
    std::uint64_t magnitude = static_cast<std::uint64_t>(units < 0 ? -units : units);
    char text[16];
    std::size_t at = sizeof text;
    // Digits are stored from the end of the buffer backwards. For 12.375 there are 99 eighths: 99
    // % 8 is 3, giving '4', and 99 / 8 is 12, so the text is "12.4" after five blanks. The largest
    // fraction gives '9', so rounding never carries into the whole part.
    text[--at] = kTenths[magnitude % 8];
    text[--at] = '.';
    std::uint64_t whole = magnitude / 8;
    do {
      text[--at] = static_cast<char>('0' + whole % 10);
      whole /= 10;
    } while (whole != 0);
    if (units < 0) text[--at] = '-';
    const std::size_t length = sizeof text - at;
    if (length < 9) line_.append(9 - length, ' ');
    line_.append(text + at, length);
  }

  // The date as FormatDate("MM-dd-yy") padded to 12, made once per date: a
  // board's files share few dates, and a table for every day of every
  // stored year is small.
  void AppendDate(const searchlight::FileDate& date) {
    // Such a month or day would land on another date's slot, as month 13 does on month 0 of the
    // next year, so these dates bypass the table.
    if (date.month > 12 || date.day > 31) {
      AppendPaddedDate(date);
      return;
    }
    // Allocated at the first date, about 1.7 MB. Month 0 and day 0 have slots of their own; year
    // 95, month 7, day 4 is slot (95 * 13 + 7) * 32 + 4 = 39748. The year must stay below 256.
    if (dates_.empty()) dates_.resize(256 * 13 * 32);
    DateText& slot = dates_[(std::size_t{date.year} * 13 + date.month) * 32 + date.day];
    if (slot.length == 0) {
      const std::size_t before = line_.size();
      AppendPaddedDate(date);
      const std::size_t length = line_.size() - before;
      // The date is already in line_ here. A text too long for the slot is just not kept, and is
      // formatted again next time.
      if (length == 0 || length > sizeof slot.text) return;
      line_.copy(slot.text, length, before);
      slot.length = static_cast<std::uint8_t>(length);
      return;
    }
    line_.append(slot.text, slot.length);
  }

  void AppendPaddedDate(const searchlight::FileDate& date) {
    const std::string text = FormatDate("MM-dd-yy", date.day, date.month, date.year);
    if (text.size() < 12) line_.append(12 - text.size(), ' ');
    line_ += text;
  }

  // Blanks (codes up to 32) trimmed from both ends, as TrimText does.
  static std::string_view Trimmed(std::string_view text) {
    // The cut comes before the trimming, so blanks left at the cut go too. The casts below matter
    // where char is signed: bytes above 127 would otherwise compare as negative and be trimmed as
    // blanks.
    text = text.substr(0, std::min(text.size(), kMaxTextLength));
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= 32) text.remove_suffix(1);
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= 32) text.remove_prefix(1);
    return text;
  }

  void WriteExtended(const searchlight::FileRecord& file) {
    const std::string_view first = Trimmed(file.extendedLine1());
    const std::string_view second = Trimmed(file.extendedLine2());
    if (!reformat_) {
      for (const std::string_view text : {first, second}) {
        if (text.empty()) continue;
        out_.Write("   ");
        out_.WriteLine(text);
      }
      return;
    }
    // Joined in a buffer kept by the renderer, and wrapped over views of it.
    joined_.assign(first);
    joined_ += ' ';
    joined_.append(second);
    std::string_view working(joined_.data(), std::min(joined_.size(), kMaxTextLength));
    // Two empty lines join to the single blank between them, and then nothing is written.
    if (working == " ") return;
    static constexpr std::string_view kIndent = "                                      ";
    static_assert(kIndent.size() == 38);
    std::string_view piece;
    do {
      // The remainder is written back into working, which drives the loop. Pieces of 40 after the
      // indent of 38 stay within kWidth and line up with the description column.
      WrapTextView(working, 40, piece, working);
      out_.Write(kIndent);
      out_.WriteLine(piece);
    } while (!working.empty());
  }

  platform::ListingStream& out_;
  const bool showExtended_;
  const bool reformat_;
  std::string line_;
  std::string joined_;
  struct DateText {
    std::uint8_t length = 0;  // 0: not made yet
    char text[15] = {};
  };
  std::vector<DateText> dates_;
};

}  // namespace

// Exactly 999 still counts as kilobytes, while 1000 becomes about 0.98 megabytes and is shown with
// one decimal. Below 1 the value is turned into bytes, so 0.5 gives 512 and zero gives "0
// byte(s)".
TotalText MakeTotalText(double totalKb) {
  if (totalKb > 999.0) return {TrimLeading(FixedToText(totalKb / 1024.0, 4, 1)), "megabyte(s)"};
  if (totalKb < 1.0) return {TrimLeading(FixedToText(totalKb * 1024.0, 4, 0)), "byte(s)"};
  return {TrimLeading(FixedToText(totalKb, 4, 0)), "kilobyte(s)"};
}

std::unique_ptr<ListingRenderer> MakeTextRenderer(platform::ListingStream& out,
                                                  const ListingOptions& options) {
  return std::make_unique<TextRenderer>(out, options);
}

std::unique_ptr<ListingRenderer> MakeRenderer(ListingFormat format, platform::ListingStream& out,
                                              const ListingOptions& options,
                                              const DocumentContext& context) {
  switch (format) {
    case ListingFormat::Json:
      return MakeJsonRenderer(out, options, context);
    case ListingFormat::Html:
      return MakeHtmlRenderer(out, options, context);
    // Text leaves the switch, as would a value outside the enumeration, so a renderer is returned
    // in either case. The context is used by the other two formats only.
    case ListingFormat::Text:
      break;
  }
  return MakeTextRenderer(out, options);
}

}  // namespace vortel::listing
