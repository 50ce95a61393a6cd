/*
 * Checks the text renderer by making calls on it and comparing the listing file it leaves with
 * literal strings. Render opens a stream on a file in a temporary folder, hands the renderer to
 * the test's callback, closes the stream and reads the file back; RenderFile does this for a
 * single file entry, with Record building the raw record. The tests go through file lines,
 * extended descriptions, section headers and totals, and MakeTotalText is also called directly for
 * the choice of unit. Expected lines end in a carriage return and line feed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/process.h"
#include "fixtures/sl2_writer.h"
#include "listing/renderer.h"
#include "platform/host.h"
#include "platform/listing_stream.h"
#include "run/options.h"
#include "searchlight/directory_catalogue.h"
#include "searchlight/records.h"
#include "support/settings.h"

namespace vortel::listing {
namespace {

// What the text renderer writes for the calls made on it.
std::string Render(const ListingOptions& options,
                   const std::function<void(ListingRenderer&)>& calls) {
  fixtures::TempDir dir;
  auto files = platform::MakePosixFileSystem();
  platform::ListingStream out(*files);
  EXPECT_EQ(out.Open(dir / "LISTING.TXT").error(), 0);
  std::unique_ptr<ListingRenderer> renderer = MakeTextRenderer(out, options);
  calls(*renderer);
  // The close comes before the read, so the comparison sees the finished file and a failed close
  // is reported too. The callback has to be done with the renderer by then.
  EXPECT_EQ(out.Close().error(), 0);
  return fixtures::ReadFileBytes(dir / "LISTING.TXT");
}

searchlight::FileRecord Record(const fixtures::FileSpec& want) {
  searchlight::FileRecord record;
  const std::vector<std::uint8_t> bytes = fixtures::FileRecordBytes(want, 0, 0, 0);
  // std::copy checks no bounds, so the fixture must not make more bytes than record.raw can take.
  std::copy(bytes.begin(), bytes.end(), record.raw.begin());
  return record;
}

std::string RenderFile(const fixtures::FileSpec& want, const ListingOptions& options = {}) {
  return Render(options, [&](ListingRenderer& r) {
    // The size reaches the renderer twice, as eighths inside the record and as kilobytes here.
    // Dividing by 8.0 keeps the fraction: 1600 becomes 200.0 and 1 becomes 0.125.
    r.FileEntry(Record(want), static_cast<double>(want.fileSize) / 8.0);
  });
}

std::string Blanks(std::size_t n) { return std::string(n, ' '); }

TEST(FileLineTest, PiecesStandInTheirColumns) {
  // The cases pin the edges of each column. Years count from 1900 and show two digits, so 126
  // prints as 26 and 5 as 05. When plus and star are both set, the plus takes the single mark
  // position. An empty name still fills its 12 blanks, and an empty description leaves the three
  // blanks before it in place. 99999999 eighths are 12499999.875, which rounds to ten characters
  // and shifts the date by one.
  struct Case {
    fixtures::FileSpec want;
    std::string line;
  };
  // Name padded to 12, mark, size right-aligned in 9, "K", the date right-
  // aligned in 12, three blanks, the description.
  // clang-format off
  const std::vector<Case> cases = {
      {{.fileName = "DOOM.ZIP", .description = "Doom shareware", .fileSize = 1600,
        .year = 92, .month = 6, .day = 5},
       "DOOM.ZIP    " " " "    200.0" "K" "     6-05-92" "   " "Doom shareware"},
      {{.fileName = "TINY.TXT", .description = "d", .fileSize = 1,
        .year = 92, .month = 6, .day = 5},
       "TINY.TXT    " " " "      0.1" "K" "     6-05-92" "   " "d"},
      {{.fileName = "ABCDEFGH.ZIP", .description = "Twelve", .fileSize = 8,
        .year = 126, .month = 12, .day = 15, .plus = true},
       "ABCDEFGH.ZIP" "+" "      1.0" "K" "    12-15-26" "   " "Twelve"},
      {{.fileName = "BOTH.ZIP", .description = "x", .fileSize = 80,
        .year = 100, .month = 1, .day = 1, .plus = true, .star = true},
       "BOTH.ZIP    " "+" "     10.0" "K" "     1-01-00" "   " "x"},
      {{.fileName = "STAR.ZIP", .description = "x", .fileSize = 12,
        .year = 5, .month = 11, .day = 30, .star = true},
       "STAR.ZIP    " "*" "      1.5" "K" "    11-30-05" "   " "x"},
      {{.fileName = "NODESC.TXT", .fileSize = 0, .year = 99, .month = 10, .day = 9},
       "NODESC.TXT  " " " "      0.0" "K" "    10-09-99" "   "},
      {{.description = "Nameless", .fileSize = 16, .year = 80, .month = 1, .day = 31},
       "            " " " "      2.0" "K" "     1-31-80" "   " "Nameless"},
      // A size wider than its column moves the rest of the line right.
      {{.fileName = "HUGE.ISO", .description = "Big", .fileSize = 99999999,
        .year = 92, .month = 6, .day = 5},
       "HUGE.ISO    " " " "12499999.9" "K" "     6-05-92" "   " "Big"},
      {{.fileName = "MAX.BIN", .description = "Max", .fileSize = 2147483647,
        .year = 92, .month = 6, .day = 5},
       "MAX.BIN     " " " "268435455.9" "K" "     6-05-92" "   " "Max"},
      {{.fileName = "NEG.BIN", .description = "Neg", .fileSize = -3,
        .year = 92, .month = 6, .day = 5},
       "NEG.BIN     " " " "     -0.4" "K" "     6-05-92" "   " "Neg"},
      {{.fileName = "MIN.BIN", .description = "Min", .fileSize = -2147483647 - 1,
        .year = 92, .month = 6, .day = 5},
       "MIN.BIN     " " " "-268435456.0" "K" "     6-05-92" "   " "Min"},
      {{.fileName = "FULL.ZIP", .description = std::string(40, 'D'), .fileSize = 8,
        .year = 92, .month = 6, .day = 5},
       "FULL.ZIP    " " " "      1.0" "K" "     6-05-92" "   " + std::string(40, 'D')},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want.fileName + "/" + std::to_string(c.want.fileSize));
    EXPECT_EQ(RenderFile(c.want), c.line + "\r\n");
  }
}

TEST(FileLineTest, SizeOfEveryEighthRoundsHalvesUp) {
  // The tenths for 0/8 to 7/8. Only 0.25 and 0.75 fall halfway between two tenths, and both go up,
  // to 0.3 and 0.8; rounding halves to even would give 0.2 for the first.
  const std::vector<std::string> tenths = {"0.0", "0.1", "0.3", "0.4", "0.5", "0.6", "0.8", "0.9"};
  for (std::int32_t units = 0; units < 16; ++units) {
    SCOPED_TRACE(units);
    // The whole part comes from integer division and the tenths entry loses its leading zero: 10
    // units give "1" and ".3", so 1.3.
    const std::string size = std::to_string(units / 8) + tenths[units % 8].substr(1);
    const std::string line = RenderFile(
        {.fileName = "F", .description = "d", .fileSize = units, .year = 92, .month = 6, .day = 5});
    EXPECT_EQ(line.substr(13, 10), Blanks(9 - size.size()) + size + "K");
  }
}

TEST(FileLineTest, ExtendedDescriptions) {
  // clang-format off
  const std::string line = "F.ZIP       " " " "      1.0" "K" "     6-05-92" "   " "d\r\n";
  // clang-format on
  const ListingOptions none;
  const ListingOptions asStored{.showExtended = true};
  const ListingOptions rewrapped{.showExtended = true, .reformatExtended = true};
  const ListingOptions reformatOnly{.reformatExtended = true};
  // The description column begins at 38: 12 for the name, 1 for the mark, 9 for the size, 1 for
  // the K, 12 for the date and 3 blanks. Rewrapped lines stand under it, while lines shown as
  // stored get just three blanks.
  const std::string under = Blanks(38);
  const std::string x50(50, 'X');
  struct Case {
    const char* what;
    ListingOptions options;
    std::string first, second;
    std::string after;  // what follows the file's line
  };
  // As stored, each line is trimmed and left out when nothing remains. Rewrapping joins the two
  // lines with a blank and cuts the result into pieces of up to 40 characters. The classic game
  // line has 37, and adding " with" would make 42, so the break falls at the joining blank, which
  // is dropped there. With an empty second line that blank stays at the end of "Short ". Text that
  // is blank throughout gives no line at all.
  const std::vector<Case> cases = {
      {"not asked for", none, "First", "Second", ""},
      {"reformat alone shows nothing", reformatOnly, "First", "Second", ""},
      {"as stored, trimmed", asStored, "  First line \t", "Second",
       "   First line\r\n   Second\r\n"},
      {"as stored, empty first", asStored, "", "Only second", "   Only second\r\n"},
      {"as stored, empty second", asStored, "Only first", "", "   Only first\r\n"},
      {"as stored, blank only", asStored, " \t ", "  ", ""},
      {"rewrapped, both empty", rewrapped, "", "", ""},
      {"rewrapped, blank only", rewrapped, "  ", "\t", ""},
      // The joining blank opens the piece: its text starts at position 40.
      {"rewrapped, empty first", rewrapped, "", "Second line", under + " Second line\r\n"},
      {"rewrapped, empty second", rewrapped, "Short", "", under + "Short \r\n"},
      {"rewrapped at a blank", rewrapped, "Shareware version of the classic game",
       "with all nine levels of episode one",
       under + "Shareware version of the classic game\r\n" + under +
           "with all nine levels of episode one\r\n"},
      {"rewrapped, a run over 40 is cut", rewrapped, x50, "tail",
       under + std::string(40, 'X') + "\r\n" + under + std::string(10, 'X') + " tail\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(RenderFile({.fileName = "F.ZIP",
                          .description = "d",
                          .fileSize = 8,
                          .year = 92,
                          .month = 6,
                          .day = 5,
                          .extendedLine1 = c.first,
                          .extendedLine2 = c.second},
                         c.options),
              line + c.after);
  }
}

TEST(SectionHeaderTest, NameBannerEmptyLineColumnsAndRule) {
  const std::string columns = " Filename   St   Size      Date       Description";
  ASSERT_EQ(columns.size(), 49u);
  // The rule is one byte repeated 79 times, the same width to which the name and banner lines are
  // filled.
  const std::string rule(79, '\xCD');
  const std::string open = "\xB2\xB2\xB1\xB1\xB0\xB0 ";
  const std::string close = " \xB0\xB0\xB1\xB1\xB2\xB2";
  struct Case {
    searchlight::DirectoryEntry entry;
    std::string nameLine, bannerLine;
  };
  // Both lines are centred in 79 columns, and an odd blank goes to the right: "ABCDEFGH" leaves
  // 71, split into 35 and 36. The banner's two ends add 7 characters each, so 40 characters of
  // description make 54 and leave 12 and 13. An empty name or description still gives a full line.
  const std::vector<Case> cases = {
      {{.name = "GAMES", .description = "Games and more"},
       Blanks(37) + "GAMES" + Blanks(37),
       Blanks(25) + open + "Games and more" + close + Blanks(26)},
      {{.name = "ABCDEFGH", .description = std::string(40, 'd')},
       Blanks(35) + "ABCDEFGH" + Blanks(36),
       Blanks(12) + open + std::string(40, 'd') + close + Blanks(13)},
      {{.name = "", .description = ""}, Blanks(79), Blanks(32) + open + close + Blanks(33)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry.name);
    EXPECT_EQ(Render({}, [&](ListingRenderer& r) { r.SectionHeader(c.entry); }),
              c.nameLine + "\r\n" + c.bannerLine + "\r\n\r\n" + columns + "\r\n" + rule + "\r\n");
  }
}

TEST(TotalsTest, UnitRule) {
  struct Case {
    double kilobytes;
    std::string number, unit;
  };
  // Up to 999 the number is whole kilobytes, with halves rounded up, so 2.5 gives 3. Anything
  // above goes to megabytes with one decimal, so 999.125 / 1024 gives 1.0. Below 1 the value is
  // multiplied by 1024 and shown in bytes: 0.875 gives 896. The 1075.0 case fixes the divisor,
  // since dividing by 1000 would round to 1.1 instead of 1.0.
  const std::vector<Case> cases = {
      {999.0, "999", "kilobyte(s)"},  {999.125, "1.0", "megabyte(s)"},
      {1.0, "1", "kilobyte(s)"},      {0.875, "896", "byte(s)"},
      {0.0, "0", "byte(s)"},          {0.125, "128", "byte(s)"},
      {600.0, "600", "kilobyte(s)"},  {1200.0, "1.2", "megabyte(s)"},
      {1.5, "2", "kilobyte(s)"},      {2.5, "3", "kilobyte(s)"},
      {998.5, "999", "kilobyte(s)"},  {1024.0 * 1024.0, "1024.0", "megabyte(s)"},
      {1075.0, "1.0", "megabyte(s)"}, {1126.5, "1.1", "megabyte(s)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kilobytes);
    const TotalText text = MakeTotalText(c.kilobytes);
    EXPECT_EQ(text.number, c.number);
    EXPECT_EQ(text.unit, c.unit);
  }
}

std::string Centred79(const std::string& text) {
  // Halving rounds down, so an odd blank lands on the right, as in the section header. The text
  // must not be longer than 79, because the subtraction is unsigned and would wrap.
  const std::size_t left = (79 - text.size()) / 2;
  return Blanks(left) + text + Blanks(79 - text.size() - left);
}

TEST(TotalsTest, DirectoryAndGrandTotalLines) {
  EXPECT_EQ(Render({}, [](ListingRenderer& r) { r.DirectoryTotals(1234, 999.125); }),
            "\r\n\x10 Directory contains 1,234 file(s) totaling 1.0 megabyte(s)\r\n\r\n\r\n");
  EXPECT_EQ(Render({}, [](ListingRenderer& r) { r.DirectoryTotals(1, 0.875); }),
            "\r\n\x10 Directory contains 1 file(s) totaling 896 byte(s)\r\n\r\n\r\n");

  // The closing block follows the grand total whatever the counts are, so both calls below share
  // it. Its text lines are blank-filled to 79 columns; the two that come from settings go through
  // Centred79, since their lengths can change there.
  const std::string closing =
      "\r\n\r\n" + Blanks(27) + ">\xB2\xB2> Quobba Software <\xB2\xB2<" + Blanks(27) + "\r\n" +
      Centred79(std::string("Home of Quobba Software - ") + settings::kMakerBbsNumber) + "\r\n" +
      Blanks(30) + "1200 - 38,400 Baud" + Blanks(31) + "\r\n" + "\r\n" + Blanks(19) +
      "This listing was created using VORTEL 3.1" + Blanks(19) + "\r\n" +
      Centred79(settings::kClosingNotice) + "\r\n";
  // An empty listing still gets its total line, with zero in bytes. File counts take thousands
  // separators, as 1,000,000 below shows.
  EXPECT_EQ(Render({}, [](ListingRenderer& r) { r.GrandTotal(0, 0.0); }),
            "\xCD\xCD\x10 Listing contains 0 file(s) totaling 0 byte(s)\r\n" + closing);
  EXPECT_EQ(
      Render({}, [](ListingRenderer& r) { r.GrandTotal(1000000, 1200.0); }),
      "\xCD\xCD\x10 Listing contains 1,000,000 file(s) totaling 1.2 megabyte(s)\r\n" + closing);
}

}  // namespace
}  // namespace vortel::listing
