// Whole listings of a five-area board: the preamble and header file, section
// headers, file lines, extended descriptions, the totals with their unit
// rule, the access-level limit and the search filter.
#include <gtest/gtest.h>

#include <cstdio>

#include "e2e/expected.h"

namespace vortel::e2e {
namespace {

using fixtures::ProcessResult;
using fixtures::RunVortel;
using fixtures::TempDir;

constexpr const char* kNow = "2026-12-22 21:05:00";
constexpr const char* kCompiledOn = "Tuesday, December 22, 2026 at 9:05 pm";

// GAMES (level 10, in a sub-folder), EMPTY (level -5, no files), SYSOP
// (level 256, no catalogue at all), UTILS (level 255) and BIGFILES.
std::vector<Area> FiveAreaBoard() {
  FileSpec doom{.fileName = "DOOM1.ZIP",
                .description = "Doom shareware episode one",
                .fileSize = 4000,
                .year = 93,
                .month = 12,
                .day = 10,
                .extendedLine1 = "  id Software's 3-D action game.  ",
                .extendedLine2 = "Episode one: Knee-Deep in the Dead",
                .plus = true};
  FileSpec wolf{.fileName = "WOLF3D12.ZIP",
                .description = "Wolfenstein 3-D v1.2",
                .fileSize = 3992,
                .year = 92,
                .month = 6,
                .day = 5,
                .extendedLine2 = "Registered version available",
                .star = true};
  FileSpec chess{.fileName = "CHESS.ARJ",
                 .fileSize = 0,
                 .year = 126,
                 .month = 1,
                 .day = 9,
                 .extendedLine1 = " \t ",
                 .plus = true,
                 .star = true};
  FileSpec pkzip{.fileName = "PKZ204G.EXE",
                 .description = "PKZip 2.04g archiver",
                 .fileSize = 1,
                 .year = 94,
                 .month = 2,
                 .day = 1,
                 .extendedLine1 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefghi"};
  FileSpec list{.fileName = "LIST92.ZIP",
                .description = "Vernon Buerg's LIST",
                .fileSize = 6,
                .year = 99,
                .month = 12,
                .day = 31};
  FileSpec warp{.fileName = "OS2WARP.ZIP",
                .description = "OS/2 Warp demo",
                .fileSize = 7993,
                .year = 100,
                .month = 1,
                .day = 1,
                .extendedLine1 = "Demo of IBM's OS/2 Warp 3.",
                .extendedLine2 = "Needs 8 MB RAM."};
  // No name and no description: never listed, never counted.
  FileSpec blank{.fileSize = 8, .year = 100, .month = 1, .day = 2, .extendedLine1 = "hidden"};
  return {
      {{"GAMES", "AREAS/GAMES/", "Games and Amusements", 10}, {doom, wolf, chess}},
      {{"EMPTY", "AREAS/", "Nothing here yet", -5}, {}},
      {{"SYSOP", "PRIVATE/", "Sysop Only", 256}, {}, false},
      {{"UTILS", "", "Utilities", 255}, {pkzip, list}},
      {{"BIGFILES", "AREAS/", "Large files", 0}, {warp, blank}},
  };
}

// Carriage return and line feed, a line feed alone, an empty line, a
// carriage return alone, a line cut at 255 and a Ctrl-Z.
const std::string kHeaderFile = std::string("  The Quobba BBS  \r\n") + "Files for everyone\n" +
                                "\r\n" + "Old style line\r" + std::string(300, '=') + "\r\n" +
                                "Last header line\x1A" + "not shown\r\n";
const std::vector<std::string> kHeaderLines = {
    "  The Quobba BBS  ", "Files for everyone",  "",
    "Old style line",     std::string(255, '='), "Last header line"};

// File lines: name padded to 12, mark, size right-aligned in 9, "K", date
// right-aligned in 12, three blanks, description.
const std::string kDoom =
    "DOOM1.ZIP   "
    "+"
    "    500.0"
    "K"
    "    12-10-93"
    "   "
    "Doom shareware episode one";
const std::string kWolf =
    "WOLF3D12.ZIP"
    "*"
    "    499.0"
    "K"
    "     6-05-92"
    "   "
    "Wolfenstein 3-D v1.2";
const std::string kChess =
    "CHESS.ARJ   "
    "+"
    "      0.0"
    "K"
    "     1-09-26"
    "   ";
const std::string kPkzip =
    "PKZ204G.EXE "
    " "
    "      0.1"
    "K"
    "     2-01-94"
    "   "
    "PKZip 2.04g archiver";
const std::string kList =
    "LIST92.ZIP  "
    " "
    "      0.8"
    "K"
    "    12-31-99"
    "   "
    "Vernon Buerg's LIST";
const std::string kWarp =
    "OS2WARP.ZIP "
    " "
    "    999.1"
    "K"
    "     1-01-00"
    "   "
    "OS/2 Warp demo";

enum class Extended { None, AsStored, Rewrapped };

std::vector<std::string> Lines(Extended mode, std::vector<std::string> stored,
                               std::vector<std::string> rewrapped) {
  if (mode == Extended::AsStored) {
    for (auto& line : stored) line = "   " + line;
    return stored;
  }
  if (mode == Extended::Rewrapped) {
    for (auto& line : rewrapped) line = UnderDescription(line);
    return rewrapped;
  }
  return {};
}

Expected Top() {
  Expected e;
  e.Preamble(kCompiledOn).Lines(kHeaderLines);
  return e;
}

void AddGames(Expected& e, Extended mode) {
  e.Section("GAMES", "Games and Amusements")
      .Line(kDoom)
      .Lines(Lines(mode, {"id Software's 3-D action game.", "Episode one: Knee-Deep in the Dead"},
                   {"id Software's 3-D action game. Episode", "one: Knee-Deep in the Dead"}))
      .Line(kWolf)
      // An empty first line leaves the joining blank in front.
      .Lines(Lines(mode, {"Registered version available"}, {" Registered version available"}))
      .Line(kChess)
      .DirectoryTotals("3", "999 kilobyte(s)");
}

void AddUtils(Expected& e, Extended mode) {
  e.Section("UTILS", "Utilities")
      .Line(kPkzip)
      // A run without a blank is cut at 40; the joining blank stays on the rest.
      .Lines(Lines(mode, {"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefghi"},
                   {"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd", "efghi "}))
      .Line(kList)
      .DirectoryTotals("2", "896 byte(s)");
}

void AddBigFiles(Expected& e, Extended mode) {
  e.Section("BIGFILES", "Large files")
      .Line(kWarp)
      .Lines(Lines(mode, {"Demo of IBM's OS/2 Warp 3.", "Needs 8 MB RAM."},
                   {"Demo of IBM's OS/2 Warp 3. Needs 8 MB", "RAM."}))
      .DirectoryTotals("1", "1.0 megabyte(s)");
}

class FiveAreaBoardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VORTEL_REQUIRE_FAKETIME();
    WriteBoard(board_, FiveAreaBoard());
    board_.Write("VORTEL.HDR", kHeaderFile);
  }
  ProcessResult Run(const std::vector<std::string>& args) {
    return RunVortel(args, AtTime(board_, kNow));
  }
  TempDir board_;
};

TEST_F(FiveAreaBoardTest, WholeListingWithEachExtendedMode) {
  struct Case {
    std::vector<std::string> args;
    Extended mode;
    std::string warning = "";
  };
  for (const Case& c :
       {Case{{}, Extended::None},
        Case{{"/XR"},
             Extended::None,
             "vortel: /XR is read as the R of /ER, which does nothing without /E\r\n"},
        Case{{"/E"}, Extended::AsStored}, Case{{"/er"}, Extended::Rewrapped}}) {
    SCOPED_TRACE(c.args.empty() ? "no options" : c.args[0]);
    Expected e = Top();
    AddGames(e, c.mode);
    AddUtils(e, c.mode);
    AddBigFiles(e, c.mode);
    e.Closing("6", "2.0 megabyte(s)");
    ProcessResult r = Run(c.args);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, c.warning + std::string(kProgress));
    EXPECT_EQ(r.out, e.Text());
  }
}

TEST_F(FiveAreaBoardTest, AccessLevelLimit) {
  // "10A" stops being a number at its third character: the limit is 3.
  Expected upToThree = Top();
  AddBigFiles(upToThree, Extended::None);
  upToThree.Closing("1", "1.0 megabyte(s)");
  // 40000 keeps its low 16 bits, -25536: not even level -5 is listed.
  Expected none = Top();
  none.Closing("0", "0 byte(s)");
  // 256 reaches SYSOP, whose catalogue is missing: the listing ends there.
  Expected stopped = Top();
  AddGames(stopped, Extended::None);
  stopped.Line("Error opening PRIVATE/SYSOP.SL2.....");

  struct Case {
    std::string limit;
    int exitCode;
    std::string listing;
    std::string warning = "";
  };
  for (const Case& c :
       {Case{"10A", 0, upToThree.Text(),
             "vortel: 10A is read as 3; give the access level as a whole number\r\n"},
        Case{"40000", 0, none.Text(),
             "vortel: 40000 is read as -25536; levels above 32767 wrap around\r\n"},
        Case{"256", 1, stopped.Text()}}) {
    SCOPED_TRACE(c.limit);
    ProcessResult r = Run({c.limit});
    EXPECT_EQ(r.exitCode, c.exitCode);
    // The line that ends a stopped listing reaches the console too when the
    // listing goes to no terminal.
    EXPECT_EQ(r.err, c.warning + std::string(kProgress) +
                         (c.exitCode == 1 ? "Error opening PRIVATE/SYSOP.SL2.....\r\n" : ""));
    EXPECT_EQ(r.out, c.listing);
  }
}

TEST_F(FiveAreaBoardTest, SearchIgnoresLetterCase) {
  // Found only in lower-case letters of a description.
  Expected shareware = Top();
  shareware.Section("GAMES", "Games and Amusements")
      .Line(kDoom)
      .DirectoryTotals("1", "500 kilobyte(s)")
      .Closing("1", "500 kilobyte(s)");
  // In names, and in "PKZip" of a description; CHESS.ARJ has neither.
  Expected zip = Top();
  zip.Section("GAMES", "Games and Amusements")
      .Line(kDoom)
      .Line(kWolf)
      .DirectoryTotals("2", "999 kilobyte(s)")
      .Section("UTILS", "Utilities")
      .Line(kPkzip)
      .Line(kList)
      .DirectoryTotals("2", "896 byte(s)")
      .Section("BIGFILES", "Large files")
      .Line(kWarp)
      .DirectoryTotals("1", "1.0 megabyte(s)")
      .Closing("5", "2.0 megabyte(s)");
  // Extended descriptions are not searched.
  Expected nothing = Top();
  nothing.Closing("0", "0 byte(s)");

  struct Case {
    std::string search;
    std::string listing;
  };
  for (const Case& c : {Case{"=shareware", shareware.Text()}, Case{"=zip", zip.Text()},
                        Case{"=knee-deep", nothing.Text()}}) {
    SCOPED_TRACE(c.search);
    ProcessResult r = Run({c.search});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, kProgress);
    EXPECT_EQ(r.out, c.listing);
  }
}

// 600 files of 1.0K in each of two areas: more than the write buffer holds.
TEST(LongListing, CountsWithThousandsAndTotalsInMegabytes) {
  VORTEL_REQUIRE_FAKETIME();
  TempDir board;
  std::vector<Area> areas = {{{"AREA1", "", "First half", 0}, {}},
                             {{"AREA2", "", "Second half", 0}, {}}};
  Expected e;
  e.Preamble(kCompiledOn);
  for (int a = 0; a < 2; ++a) {
    e.Section(areas[a].directory.name, areas[a].directory.description);
    for (int i = 1; i <= 600; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "F%04d.ZIP", a * 600 + i);
      areas[a].files.push_back({name, "A file", 8});  // dated 1 January 1992
      e.Line(std::string(name) +
             "   "
             " "
             "      1.0"
             "K"
             "     1-01-92"
             "   "
             "A file");
    }
    e.DirectoryTotals("600", "600 kilobyte(s)");
  }
  e.Closing("1,200", "1.2 megabyte(s)");
  WriteBoard(board, areas);
  ProcessResult r = RunVortel({}, AtTime(board, kNow));
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err, kProgress);
  EXPECT_EQ(r.out, e.Text());
}

}  // namespace
}  // namespace vortel::e2e
