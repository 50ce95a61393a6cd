#include <string>

#include "listing/renderer.h"
#include "run/options.h"
#include "run/settings.h"
#include "support/text.h"

namespace vortel::listing {
namespace {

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
    out_.WriteLine(" Filename   St   Size      Date       Description");
    out_.WriteLine(CharString(kDoubleRule, kWidth));
  }

  void FileEntry(const searchlight::FileRecord& file, double sizeKb) override {
    line_.clear();
    line_ += PadRight(file.fileName(), ' ', 12);
    line_ += file.plusMarkFlag() != 0 ? '+' : (file.starMarkFlag() != 0 ? '*' : ' ');
    line_ += PadLeft(FixedToText(sizeKb, 4, 1), 9);
    line_ += 'K';
    const searchlight::FileDate date = file.fileDate();
    line_ += PadLeft(FormatDate("MM-dd-yy", date.day, date.month, date.year), 12);
    line_ += "   ";
    line_ += file.description();
    out_.WriteLine(line_);
    if (showExtended_) WriteExtended(file);
  }

  void DirectoryTotals(std::int32_t fileCount, double totalKb) override {
    const TotalText total = MakeTotalText(totalKb);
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
  void WriteExtended(const searchlight::FileRecord& file) {
    const std::string first = TrimText(file.extendedLine1());
    const std::string second = TrimText(file.extendedLine2());
    if (!reformat_) {
      for (const std::string* text : {&first, &second}) {
        if (text->empty()) continue;
        out_.Write("   ");
        out_.WriteLine(*text);
      }
      return;
    }
    std::string working = CutText(first + " " + second);
    if (working == " ") return;
    std::string piece;
    const std::string indent = CharString(' ', 38);
    do {
      WrapText(working, 40, false, piece, working);
      out_.Write(indent);
      out_.WriteLine(piece);
    } while (!working.empty());
  }

  platform::ListingStream& out_;
  const bool showExtended_;
  const bool reformat_;
  std::string line_;
};

}  // namespace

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
                                              const ListingOptions& options) {
  switch (format) {
    case ListingFormat::Text:
      break;
  }
  return MakeTextRenderer(out, options);
}

}  // namespace vortel::listing
