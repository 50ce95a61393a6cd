// What the console says around a run the DOS rules read as typed: a
// warning for each parameter that does nothing or is read otherwise, and a
// line in words after each run-time error's report. The listing and the
// exit code are those of the DOS rules, warning or not.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "e2e/expected.h"
#include "fixtures/expected_console.h"

namespace vortel::e2e {
namespace {

using fixtures::ProcessResult;
using fixtures::RunVortel;
using fixtures::TempDir;

// The clock each run in these tests is given, through AtTime, which also sets TZ to UTC.
// kCompiledOn is the same moment as the listing's first line spells it, weekday included, so the
// two have to be changed together.
constexpr const char* kNow = "2026-12-22 08:30:00";
constexpr const char* kCompiledOn = "Tuesday, December 22, 2026 at 8:30 am";

// A file's line by columns: the name padded to 12, one column for the mark, the size right-aligned
// in 9, K, the date right-aligned in 12, three blanks, the description. The fixture stores this
// file's size as 8 and the one in kMenu as 16, shown as 1.0 and 2.0, so eight units make a
// kilobyte.
const std::string kTetris =
    "TETRIS.ZIP  "
    " "
    "      1.0"
    "K"
    "     3-05-92"
    "   "
    "The Russian falling-block game";
const std::string kMenu =
    "MENU.TXT    "
    " "
    "      2.0"
    "K"
    "     6-01-93"
    "   "
    "Menu of the week";

// Returned by value, so each listing starts from its own lines. The callers chain on the
// temporary, which is sound because Text() hands back a string of its own before the temporary
// goes.
Expected Top() {
  Expected e;
  e.Preamble(kCompiledOn);
  return e;
}

// A run that selects nothing still prints the preamble and the closing. Its total is in bytes, not
// kilobytes.
std::string Nothing() { return Top().Closing("0", "0 byte(s)").Text(); }

std::string GamesOnly() {
  return Top()
      .Section("GAMES", "Games")
      .Line(kTetris)
      .DirectoryTotals("1", "1 kilobyte(s)")
      .Closing("1", "1 kilobyte(s)")
      .Text();
}

// GAMES stands before FOOD as SetUp writes them, not in name order. The closing adds up the areas:
// 1 + 1 files, 1 + 2 kilobytes.
std::string Everything() {
  return Top()
      .Section("GAMES", "Games")
      .Line(kTetris)
      .DirectoryTotals("1", "1 kilobyte(s)")
      .Section("FOOD", "Food")
      .Line(kMenu)
      .DirectoryTotals("1", "2 kilobyte(s)")
      .Closing("2", "3 kilobyte(s)")
      .Text();
}

// googletest builds the fixture anew for each TEST_F, but the rows of a table inside one test
// share board_. A row that changes the board would need a board of its own, as the run-time error
// tests have.
class ConsoleWordsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The macro skips by returning from the function it stands in, so it must be used directly in
    // SetUp, ahead of the board. googletest then leaves the test's body out.
    VORTEL_REQUIRE_FAKETIME();
    // The access levels 10 and 20 matter to the table below: level 10 lists GAMES alone and level
    // 3 lists neither area. The last three numbers of a file are year, month and day, so 92, 3, 5
    // is listed as 3-05-92.
    WriteBoard(board_,
               {{{"GAMES", "", "Games", 10},
                 {{"TETRIS.ZIP", "The Russian falling-block game", 8, 92, 3, 5}}},
                {{"FOOD", "", "Food", 20}, {{"MENU.TXT", "Menu of the week", 16, 93, 6, 1}}}});
  }
  // AtTime makes this the working folder of the run, so relative names such as www end up inside
  // it.
  TempDir board_;
};

// The rows fill the fields by position, so a new field belongs at the end, with a default, or the
// rows have to change with it.
struct WarningCase {
  const char* name;
  std::vector<std::string> args;
  std::string listing;
  std::string warnings;  // the console's lines after the progress message's
  bool quiet = false;    // no progress message: --quiet was given
};

// Each warning, one line in the order met; the listing and the exit code
// are the DOS rules' own.
TEST_F(ConsoleWordsTest, EachIgnoredParameterIsToldAndTheListingStaysAsTheRulesSay) {
  // Ends a warning about an unknown area when no near name is suggested. It carries the line end,
  // so nothing may be added after it.
  const std::string kAreas = "; vortel --areas lists the areas\r\n";
  // Ends the warning for -h, -V and -help, which are read as leaving out areas named H, V and
  // HELP. No area has such a name, so those rows still expect the whole listing.
  const std::string kHabit =
      "; for the help or the version, use vortel --help or vortel --version\r\n";
  // The listing shows how a parameter was read, the warning how that is told. 65546 - 65536 is 10,
  // so that row gets GAMES alone; 10A counts as 3 and gets nothing. After "--", "--json" is an
  // exclusion: its first "-" selects and the rest, -JSON, is the name. In the row InTheOrderMet
  // the mistyped +GAMESS adds nothing, while +GAMES still selects its area.
  const WarningCase cases[] = {
      {"SlashFlagOfNoOption",
       {"/X"},
       Everything(),
       "vortel: /X matches no option; the flags are /E, /ER, /D, /DM and /DW\r\n"},
      {"FlagWithoutItsSlash",
       {"DW"},
       Everything(),
       "vortel: DW matches no option; did you mean /DW?\r\n"},
      {"WordOfNoOption",
       {"foo"},
       Everything(),
       "vortel: foo matches no option; vortel --help lists them\r\n"},
      {"SlashFlagWithMore", {"/em"}, Everything(), "vortel: /em is read as /E\r\n"},
      {"SearchOfTwoWords",
       {"=russian falling"},
       GamesOnly(),
       "vortel: =RUSSIAN FALLING searches for RUSSIAN; quote nothing after the first word, or use "
       "--search=TEXT\r\n"},
      {"AccessLevelNotAWholeNumber",
       {"10A"},
       Nothing(),
       "vortel: 10A is read as 3; give the access level as a whole number\r\n"},
      {"AccessLevelThatWraps",
       {"65546"},
       GamesOnly(),
       "vortel: 65546 is read as 10; levels above 32767 wrap around\r\n"},
      {"InclusionOfATypo",
       {"+GAMESS"},
       Nothing(),
       "vortel: no area named GAMESS; did you mean GAMES?\r\n"},
      {"InclusionOfNoArea", {"+ZZZZZZ"}, Nothing(), "vortel: no area named ZZZZZZ" + kAreas},
      {"ExclusionOfATypo",
       {"-fod"},
       Everything(),
       "vortel: no area named FOD to leave out; did you mean FOOD?\r\n"},
      {"InclusionOfAnAreaLeftOut",
       {"+GAMES", "-GAMES"},
       Nothing(),
       "vortel: no area named GAMES; it was left out, and every - goes before every +\r\n"},
      {"DashHFirst", {"-h"}, Everything(), "vortel: no area named H to leave out" + kHabit},
      {"DashVFirst", {"-V"}, Everything(), "vortel: no area named V to leave out" + kHabit},
      {"DashHelpFirst",
       {"-help"},
       Everything(),
       "vortel: no area named HELP to leave out" + kHabit},
      // A "-" inside a search text is a selection too, but not told.
      {"DashInsideASearch", {"=NO-SUCH"}, Nothing(), ""},
      {"InTheOrderMet",
       {"/X", "+GAMESS", "DW", "+GAMES"},
       GamesOnly(),
       "vortel: /X matches no option; the flags are /E, /ER, /D, /DM and /DW\r\n"
       "vortel: DW matches no option; did you mean /DW?\r\n"
       "vortel: no area named GAMESS; did you mean GAMES?\r\n"},
      {"QuietKeepsTheWarnings",
       {"--quiet", "/X"},
       Everything(),
       "vortel: /X matches no option; the flags are /E, /ER, /D, /DM and /DW\r\n",
       true},
      {"NoWarnings", {"--no-warnings", "/X", "+GAMESS", "10A", "-h"}, Nothing(), ""},
      {"SearchWithBlanks", {"--search", "russian falling"}, GamesOnly(), ""},
      {"SearchWinsOverEquals", {"=MENU", "--search=tetris"}, GamesOnly(), ""},
      {"CutShortOptionName", {"--qui", "+GAMES"}, GamesOnly(), "", true},
      {"DoubleDashEndsTheOptions",
       {"--", "--json"},
       Everything(),
       "vortel: no area named -JSON to leave out" + kAreas},
  };
  for (const WarningCase& c : cases) {
    // Names the row in a failure message, since the rows share the same checks.
    SCOPED_TRACE(c.name);
    const ProcessResult r = RunVortel(c.args, AtTime(board_, kNow));
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, c.listing);
    // Warnings of the parameters come before the progress message, those
    // of the selection after it.
    std::string err = r.err;
    // The progress message is cut out and what stands around it is joined, so a row need not say
    // on which side its warnings fall. With quiet set the text is compared whole, and a progress
    // message printed anyway would fail the row.
    if (!c.quiet) {
      const std::size_t at = err.find(kProgress);
      // Has to be an ASSERT: erase at npos would throw. It ends the whole test, so later rows are
      // not run.
      ASSERT_NE(at, std::string::npos) << err;
      // Removes one occurrence; a message printed twice would stay behind and fail the comparison.
      err.erase(at, kProgress.size());
    }
    EXPECT_EQ(err, c.warnings);
  }
}

// "--site DIR" is "--site=DIR": the pages go to DIR, the listing nowhere else.
TEST_F(ConsoleWordsTest, SiteFolderAsTheNextArgument) {
  // If www were not taken as the folder's name, it would be a word of no option and get a warning.
  // The exact comparison of r.err below rules that out.
  const ProcessResult r = RunVortel({"--site", "www", "+GAMES"}, AtTime(board_, kNow));
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, kProgress);
  EXPECT_TRUE(fixtures::PathExists(board_ / "www/index.html"));
  // The area's folder and page carry its name in lower case.
  EXPECT_NE(fixtures::ReadFileBytes(board_ / "www/games/games.html").find("TETRIS.ZIP"),
            std::string::npos);
}

// Filled by position like WarningCase. The last field has a default, so that only the rows about
// pages need to set it.
struct StopCase {
  const char* name;
  std::vector<std::string> args;
  // Runs on the finished board just before the program. It returns void because the ASSERT macros
  // need that; a failed one leaves the lambda alone, and the row goes on with its failure
  // recorded.
  std::function<void(const TempDir&)> prepare;
  int exitCode;
  std::string report;                  // "Runtime error N place.", unchanged
  std::string words;                   // the line after it
  bool reportOnStandardOutput = true;  // a text listing's report; a page's is the console's alone
};

// Each worded stop: the report as before, then one line that says what
// failed, on which path, why, and what to do.
TEST_F(ConsoleWordsTest, EachRunTimeErrorIsToldInWordsAfterItsReport) {
  // Each row needs one thing to go wrong on an otherwise sound board. /dev/full can be opened but
  // refuses what is written to it for lack of space, so no real disk has to be filled.
  const StopCase cases[] = {
      {"SiteIndexTheRunDidNotMake",
       {"--site", "www"},
       [](const TempDir& board) { board.Write("www/index.html", "<p>my own page</p>\n"); },
       5,
       "Runtime error 5 creating the site index in www.\r\n",
       "vortel: www/index.html is not a page of a vortel site, so it was left alone; remove it or "
       "choose another folder\r\n",
       false},
      {"SiteIndexThatIsALink",
       {"--site=www"},
       [](const TempDir& board) {
         // Written first because symlink makes no folders and needs www to be there. The link's
         // target is relative to the link's own folder, so it leads to this file.
         board.Write("www/elsewhere.html", "");
         ASSERT_EQ(::symlink("elsewhere.html", (board / "www/index.html").c_str()), 0);
       },
       5,
       "Runtime error 5 creating the site index in www.\r\n",
       "vortel: www/index.html is a symbolic link, so it was left alone; remove it or choose "
       "another "
       "folder\r\n",
       false},
      {"ListingInAFolderThatIsMissing",
       {"*nodir/x.txt"},
       [](const TempDir&) {},
       3,
       "Runtime error 3 creating the listing file nodir/x.txt.\r\n",
       "vortel: nodir: no such folder\r\n"},
      {"ListingInAFolderThatIsAFile",
       {"*FILEDIR.SL2/x.txt"},
       [](const TempDir&) {},
       3,
       "Runtime error 3 creating the listing file FILEDIR.SL2/x.txt.\r\n",
       "vortel: FILEDIR.SL2: a part of it is not a folder\r\n"},
      {"ListingThatIsAFolder",
       {"*OUT"},
       [](const TempDir& board) { ASSERT_EQ(::mkdir((board / "OUT").c_str(), 0777), 0); },
       5,
       "Runtime error 5 creating the listing file OUT.\r\n",
       "vortel: OUT: a folder, not a file; name a file\r\n"},
      {"ListingOnAFullDisk",
       {"*/dev/full"},
       [](const TempDir&) {},
       101,
       "Runtime error 101 closing the listing.\r\n",
       "vortel: /dev/full: No space left on device; make room and run again\r\n"},
      // The listing's own last line, then its close fails.
      {"ListingEndedEarlyOnAFullDisk",
       {"*/dev/full"},
       [](const TempDir& board) { ASSERT_EQ(::unlink((board / "GAMES.SL2").c_str()), 0); },
       101,
       "Runtime error 101 writing the listing.\r\n",
       "vortel: /dev/full: No space left on device; make room and run again\r\n"},
      {"CatalogueCutShort",
       {"+GAMES"},
       [](const TempDir& board) {
         const std::string bytes = fixtures::ReadFileBytes(board / "GAMES.SL2");
         // One byte less is enough: the area's single record is no longer complete, and reading
         // record 1 fails.
         board.Write("GAMES.SL2", bytes.substr(0, bytes.size() - 1));
       },
       100,
       "Runtime error 100 reading record 1 of GAMES.SL2.\r\n",
       "vortel: reading record 1 of GAMES.SL2: the file ends before the data it names; it is cut "
       "short or damaged\r\n"},
  };
  for (const StopCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new board for each row, since prepare damages it. The fixture's board_ is not used here;
    // the fixture still supplies the check for libfaketime.
    TempDir board;
    WriteBoard(board, {{{"GAMES", "", "Games", 10},
                        {{"TETRIS.ZIP", "The Russian falling-block game", 8, 92, 3, 5}}}});
    // Must follow WriteBoard, as some rows cut short or delete a file it has made.
    c.prepare(board);
    const ProcessResult r = RunVortel(c.args, AtTime(board, kNow));
    EXPECT_EQ(r.exitCode, c.exitCode);
    // The whole console text is compared, so an extra warning or a second report fails the row.
    EXPECT_EQ(r.err, std::string(kProgress) + c.report + c.words);
    if (c.reportOnStandardOutput) {
      // Guards the subtraction below: the sizes are unsigned, so an output shorter than the report
      // would wrap around and make substr throw.
      ASSERT_GE(r.out.size(), c.report.size());
      // Compares the end of the output, because a listing may already have been begun there before
      // the report.
      EXPECT_EQ(r.out.substr(r.out.size() - c.report.size()), c.report);
    } else {
      EXPECT_EQ(r.out, "");
    }
  }
  // A foreign page is left as it was.
  TempDir board;
  WriteBoard(board, {});
  board.Write("www/index.html", "<p>my own page</p>\n");
  // The result is dropped on purpose: the table's first row checks the exit code and the messages,
  // this run the bytes of the page.
  RunVortel({"--site", "www"}, AtTime(board, kNow));
  EXPECT_EQ(fixtures::ReadFileBytes(board / "www/index.html"), "<p>my own page</p>\n");
}

// An area passed over by --keep-going for a run-time error has its report
// and its line in words too, before the run goes on.
TEST_F(ConsoleWordsTest, RunTimeErrorOfAnAreaPassedOverIsToldInWords) {
  TempDir board;
  // The area to be damaged comes first, so that finding the second one's file shows the run went
  // on past the error.
  WriteBoard(board, {{{"GAMES", "", "Games", 10},
                      {{"TETRIS.ZIP", "The Russian falling-block game", 8, 92, 3, 5}}},
                     {{"FOOD", "", "Food", 20}, {{"MENU.TXT", "Menu of the week", 16, 93, 6, 1}}}});
  const std::string bytes = fixtures::ReadFileBytes(board / "GAMES.SL2");
  board.Write("GAMES.SL2", bytes.substr(0, bytes.size() - 1));
  const ProcessResult r = RunVortel({"--keep-going", "*OUT.TXT"}, AtTime(board, kNow));
  // The run finishes, yet its exit code is that of the error in the area passed over.
  EXPECT_EQ(r.exitCode, 100);
  // The order is fixed: the report and its words where the area fails, and the count of areas
  // passed over last.
  EXPECT_EQ(r.err, std::string(kProgress) +
                       "Runtime error 100 reading record 1 of GAMES.SL2.\r\n"
                       "vortel: reading record 1 of GAMES.SL2: the file ends before the data it "
                       "names; it is cut short or damaged\r\n"
                       "vortel: 1 area could not be read and was passed over\r\n");
  // The listing went to OUT.TXT, so the file of the sound area is looked for there and not in
  // r.out.
  EXPECT_NE(fixtures::ReadFileBytes(board / "OUT.TXT").find("MENU.TXT"), std::string::npos);
}

}  // namespace
}  // namespace vortel::e2e
