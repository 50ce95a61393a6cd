#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "listing/renderer.h"
#include "searchlight/record_rules.h"
#include "support/budget.h"
#include "support/settings.h"
#include "support/text.h"

namespace vortel::listing {
namespace {

constexpr char kDarkShade = '\xB2';
constexpr char kMediumShade = '\xB1';
constexpr char kLightShade = '\xB0';
constexpr char kDoubleRule = '\xCD';
constexpr char kTriangle = '\x10';
constexpr std::uint8_t kWidth = 79;

// A file's line, and its extended lines when they are shown, made in the
// buffer they are written to: the listing's stream, or a chunk made on
// another thread. Each thread has one, as the dates made are kept.
class TextEntries {
 public:
  explicit TextEntries(const ListingOptions& options)
      : showExtended_(options.showExtended), reformat_(options.reformatExtended) {}

  template <class Out>
  void Write(Out& out, const searchlight::FileRecord& file, double sizeKb) {
    // Made in place: a listing of millions of lines must not allocate per
    // line. Fields are copied at their full capacity, which the record
    // always holds, and the end moved by their length: fixed-size copies
    // that need no call.
    // Made in the stream's buffer when there is room for any line, as
    // WriteLine would have put it there; in line_ otherwise.
    char* const room = out.Room(sizeof line_ + 2);
    char* const start = room != nullptr ? room : line_;
    char* at = start;
    const std::uint8_t* raw = file.data();
    const std::string_view name = file.fileName();
    namespace field = searchlight::file_field;
    static_assert(kNameAt + field::kNameCapacity <= searchlight::kFileRecordSize &&
                  kDescriptionAt + field::kDescriptionCapacity <= searchlight::kFileRecordSize);
    std::memcpy(at, raw + kNameAt, field::kNameCapacity);
    std::memcpy(at + name.size(), kBlanks, field::kNameCapacity);
    at += field::kNameCapacity;
    const std::string_view mark = searchlight::StatusMark(file);
    *at++ = mark.empty() ? ' ' : mark.front();
    at = PutSizeColumn(at, file.fileSize(), sizeKb);
    *at++ = 'K';
    at = PutDate(at, file.fileDate());
    std::memcpy(at, kBlanks, 3);
    at += 3;
    std::memcpy(at, raw + kDescriptionAt, field::kDescriptionCapacity);
    at += file.description().size();
    if (room != nullptr) {
      *at++ = '\r';
      *at++ = '\n';
      out.Commit(WrittenWithin(room, at, sizeof line_ + 2));
    } else {
      out.WriteLine(std::string_view(line_, WrittenWithin(line_, at, sizeof line_)));
    }
    if (showExtended_) WriteExtended(out, file);
  }

 private:
  // Where the characters of the record's name and description start, after
  // their length byte.
  static constexpr std::size_t kNameAt = searchlight::file_field::kName + 1;
  static constexpr std::size_t kDescriptionAt = searchlight::file_field::kDescription + 1;
  static constexpr char kBlanks[] = "                ";

  // A text of at most 255 characters, padded on the left to width.
  static char* PutPadded(char* at, std::string_view text, std::size_t width) {
    if (text.size() < width) {
      std::memset(at, ' ', width - text.size());
      at += width - text.size();
    }
    std::memcpy(at, text.data(), text.size());
    return at + text.size();
  }

  // The date as FormatDate("MM-dd-yy") padded to 12, made once per date: a
  // board's files share few dates. A table of a stored year's days is made
  // when the year is first met, so a maker on each of many threads costs
  // only the years its files have.
  char* PutDate(char* at, const searchlight::FileDate& date) {
    if (date.month > 12 || date.day > 31) return PutPaddedDate(at, date);
    std::unique_ptr<DateText[]>& year = dates_[date.year];
    if (year == nullptr) year = std::make_unique<DateText[]>(std::size_t{13} * 32);
    DateText& slot = year[std::size_t{date.month} * 32 + date.day];
    if (slot.length == 0) {
      char* end = PutPaddedDate(at, date);
      const auto length = static_cast<std::size_t>(end - at);
      if (length != 0 && length <= sizeof slot.text) {
        std::memcpy(slot.text, at, length);
        slot.length = static_cast<std::uint8_t>(length);
      }
      return end;
    }
    std::memcpy(at, slot.text, sizeof slot.text);
    return at + slot.length;
  }

  static char* PutPaddedDate(char* at, const searchlight::FileDate& date) {
    return PutPadded(at, FormatDate("MM-dd-yy", date.day, date.month, date.year), 12);
  }

  template <class Out>
  void WriteExtended(Out& out, const searchlight::FileRecord& file) {
    const searchlight::ExtendedLines lines(file);
    if (!reformat_) {
      for (const std::string_view text : lines) WriteIndented(out, "   ", text);
      return;
    }
    // The working text is the two trimmed lines and a blank, an empty line
    // kept, as the DOS program wrapped it: not the documents' join, which
    // leaves an empty line out. Joined in a buffer kept here, and wrapped
    // over views of it.
    const std::string_view first = lines.First();
    const std::string_view second = lines.Second();
    char* joined = PutText(joined_, first);
    *joined++ = ' ';
    joined = PutText(joined, second);
    std::string_view working(joined_,
                             std::min(static_cast<std::size_t>(joined - joined_), kMaxTextLength));
    if (working == " ") return;
    static constexpr std::string_view kIndent = "                                      ";
    static_assert(kIndent.size() == 38);
    std::string_view piece;
    do {
      WrapTextView(working, 40, piece, working);
      WriteIndented(out, kIndent, piece);
    } while (!working.empty());
  }

  // indent and text as one line, made in the stream's buffer when it fits.
  template <class Out>
  static void WriteIndented(Out& out, std::string_view indent, std::string_view text) {
    const std::size_t budget = indent.size() + text.size() + 2;
    char* const room = out.Room(budget);
    if (room == nullptr) {
      out.Write(indent);
      out.WriteLine(text);
      return;
    }
    char* at = PutText(PutText(room, indent), text);
    *at++ = '\r';
    *at++ = '\n';
    out.Commit(WrittenWithin(room, at, budget));
  }

  const bool showExtended_;
  const bool reformat_;
  // The longest line the fields can make, with room for the copies at full
  // capacity: 12 + 1 + 255 + 1 + 255 + 3 + 40 + 40.
  char line_[640];
  // Two trimmed texts and the blank between them.
  char joined_[2 * kMaxTextLength + 1];
  struct DateText {
    std::uint8_t length = 0;  // 0: not made yet
    char text[15] = {};
  };
  std::array<std::unique_ptr<DateText[]>, 256> dates_;
};

class TextEntryMaker final : public EntryMaker {
 public:
  explicit TextEntryMaker(const ListingOptions& options) : entries_(options) {}
  bool Make(const searchlight::FileRecord& file, double sizeKb, ChunkBuffer& out) override {
    entries_.Write(out, file, sizeKb);
    return true;
  }

 private:
  TextEntries entries_;
};

class TextRenderer final : public ListingRenderer {
 public:
  TextRenderer(platform::ListingStream& out, const ListingOptions& options)
      : out_(out), options_(options), entries_(options) {}

  void Preamble(const ClockReading& clock) override {
    out_.WriteLine(CompiledOnLine(clock));
    out_.WriteLine("");
    out_.WriteLine("");
  }

  void HeaderLine(std::string_view line) override { out_.WriteLine(line); }

  void SectionHeader(const searchlight::DirectoryEntry& directory) override {
    out_.WriteLine(CenterText(directory.name, kWidth));
    std::string banner = {kDarkShade,  kDarkShade,  kMediumShade, kMediumShade,
                          kLightShade, kLightShade, ' '};
    banner += directory.description;
    banner += {' ', kLightShade, kLightShade, kMediumShade, kMediumShade, kDarkShade, kDarkShade};
    out_.WriteLine(CenterText(banner, kWidth));
    out_.WriteLine("");
    out_.WriteLine(" Filename   St   Size      Date       Description");
    out_.WriteLine(CharString(kDoubleRule, kWidth));
  }

  void FileEntry(const searchlight::FileRecord& file, double sizeKb) override {
    entries_.Write(out_, file, sizeKb);
  }

  void DirectoryTotals(std::int32_t fileCount, double totalKb) override {
    out_.WriteLine("");
    out_.WriteLine(TotalsLine({kTriangle, ' '}, "Directory", fileCount, totalKb));
    out_.WriteLine("");
    out_.WriteLine("");
  }

  void GrandTotal(std::int32_t fileCount, double totalKb) override {
    out_.WriteLine(
        TotalsLine({kDoubleRule, kDoubleRule, kTriangle, ' '}, "Listing", fileCount, totalKb));
    out_.WriteLine("");
    out_.WriteLine("");
    const std::string maker = {'>', kDarkShade, kDarkShade, '>'};
    const std::string makerEnd = {'<', kDarkShade, kDarkShade, '<'};
    out_.WriteLine(CenterText(maker + " Quobba Software " + makerEnd, kWidth));
    out_.WriteLine(
        CenterText(std::string("Home of Quobba Software - ") + settings::kMakerBbsNumber, kWidth));
    out_.WriteLine(CenterText("1200 - 38,400 Baud", kWidth));
    out_.WriteLine("");
    out_.WriteLine(CenterText(settings::kCreatedUsingLine, kWidth));
    out_.WriteLine(CenterText(settings::kClosingNotice, kWidth));
  }

  void MessageLine(std::string_view line) override { out_.WriteLine(line); }

  std::unique_ptr<EntryMaker> MakeEntryMaker() const override {
    return std::make_unique<TextEntryMaker>(options_);
  }
  void EntriesMadeElsewhere(std::string_view entries) override { out_.Write(entries); }

 private:
  // "<lead>Directory contains 1,234 file(s) totaling 5.6 megabyte(s)".
  static std::string TotalsLine(std::string line, std::string_view what, std::int32_t fileCount,
                                double totalKb) {
    const TotalText total = MakeTotalText(totalKb);
    line += what;
    line += " contains ";
    line += GroupedNumber(fileCount);
    line += " file(s) totaling ";
    line += total.number;
    line += ' ';
    line += total.unit;
    return line;
  }

  platform::ListingStream& out_;
  const ListingOptions options_;
  TextEntries entries_;
};

}  // namespace

TotalText MakeTotalText(double totalKb) {
  if (totalKb > 999.0) return {TrimLeading(FixedToText(totalKb / 1024.0, 4, 1)), "megabyte(s)"};
  if (totalKb < 1.0) return {TrimLeading(FixedToText(totalKb * 1024.0, 4, 0)), "byte(s)"};
  return {TrimLeading(FixedToText(totalKb, 4, 0)), "kilobyte(s)"};
}

std::string CompiledDate(const ClockReading& clock) {
  std::string date(DayNames[clock.dayOfWeek % 7]);
  date += ", ";
  date += MonthNames[(clock.month >= 1 && clock.month <= 12) ? clock.month : 0];
  date += " ";
  date += std::to_string(clock.day);
  date += ", ";
  date += std::to_string(clock.year);
  return date;
}

std::string CompiledOnLine(const ClockReading& clock) {
  return "Compiled on " + CompiledDate(clock) + " at " +
         TrimText(CurrentTimeText("HH:mm te", clock)) + ".";
}

std::unique_ptr<ListingRenderer> MakeTextRenderer(platform::ListingStream& out,
                                                  const ListingOptions& options) {
  return std::make_unique<TextRenderer>(out, options);
}

}  // namespace vortel::listing
