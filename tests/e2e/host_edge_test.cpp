// What this host adds around the DOS program: --help, --quiet, warnings for
// what was asked for and not found, --areas, arguments typed in UTF-8 and the
// listing's code.
#include <gtest/gtest.h>

#include "e2e/expected.h"
#include "fixtures/expected_help.h"

namespace vortel::e2e {
namespace {

using fixtures::ProcessOptions;
using fixtures::ProcessResult;
using fixtures::RunVortel;
using fixtures::TempDir;

// The clock that runs made through At() or AtTime() are given. It goes with kCompiledOn: change
// one and the other must follow, or the preamble of the expected listings no longer matches.
constexpr const char* kNow = "2026-12-22 08:30:00";
// The instant of kNow as the preamble prints it, with the weekday spelt out and the hour on a
// twelve-hour clock without a leading zero, so 08:30:00 becomes "8:30 am".
constexpr const char* kCompiledOn = "Tuesday, December 22, 2026 at 8:30 am";

// One listing line, cut at its columns: the name padded to 12, one blank, the size in 9 and its K,
// the date in 12, three blanks, the description. The board gives the size as 8 and the line shows
// 1.0K, so a unit is 128 bytes (8 * 128 = 1024); the 92, 3, 5 given there come out as 3-05-92.
const std::string kTetris =
    "TETRIS.ZIP  "
    " "
    "      1.0"
    "K"
    "     3-05-92"
    "   "
    "The Russian falling-block game";
// "Café menu", stored in code page 437 (é is byte 0x82).
const std::string kMenu =
    "MENU.TXT    "
    " "
    "      2.0"
    "K"
    "     6-01-93"
    "   "
    "Caf\x82 menu";

// Two areas of one file each, so that a listing tells by its contents which area was picked or
// which search matched. googletest builds a new fixture object for each test, so a file that one
// test writes into board_ is not there for the next.
class HostEdgeTest : public ::testing::Test {
 protected:
  // The expected listings carry the date of kNow and can match only where the program's clock can
  // be set, hence the requirement ahead of the rest.
  void SetUp() override {
    VORTEL_REQUIRE_FAKETIME();
    // The sizes 8 and 16 give whole kilobytes, 1 and 2, which the totals below rely on. "\x82" is
    // followed by a blank, which ends the hex escape; a letter from a to f or a digit there would
    // be taken into it.
    WriteBoard(board_,
               {{{"GAMES", "", "Games", 10},
                 {{"TETRIS.ZIP", "The Russian falling-block game", 8, 92, 3, 5}}},
                {{"FOOD", "", "Food & Drink", 20}, {{"MENU.TXT", "Caf\x82 menu", 16, 93, 6, 1}}}});
  }
  // Options for a run inside board_ at kNow. The entries of env have the form NAME=value, and a
  // test that depends on the locale has to pass them itself.
  ProcessOptions At(const std::vector<std::string>& env = {}) const {
    return AtTime(board_, kNow, env);
  }
  TempDir board_;
};

// The listing of GAMES without its closing part: the caller adds Closing() before Text(). The
// builder is returned by value, so what one test appends does not reach another.
Expected GamesOnly() {
  Expected e;
  e.Preamble(kCompiledOn)
      .Section("GAMES", "Games")
      .Line(kTetris)
      .DirectoryTotals("1", "1 kilobyte(s)");
  return e;
}

// Unlike GamesOnly() this one is finished, closing totals included, and is ready for Text(). It
// serves both for +FOOD and for searches that only the menu's description satisfies.
Expected FoodOnly() {
  Expected e;
  e.Preamble(kCompiledOn)
      .Section("FOOD", "Food & Drink")
      .Line(kMenu)
      .DirectoryTotals("1", "2 kilobyte(s)")
      .Closing("1", "2 kilobyte(s)");
  return e;
}

// The listing when no area or file is selected: preamble and closing with no section between. The
// zero total is worded in bytes, not in kilobytes.
Expected Nothing() {
  Expected e;
  e.Preamble(kCompiledOn).Closing("0", "0 byte(s)");
  return e;
}

TEST(HostHelp, LongHelpIsTheDosScreenThenTheUnixPart) {
  // The DOS part is taken from the fixture's lines and the host's part is written out here, so an
  // option or exit code added to the help has to be added to this text as well. Lines end in a
  // bare \n, unlike the \r\n of the console messages.
  std::string want;
  for (const std::string& line : fixtures::ExpectedHelpLines()) want += line + "\n";
  want +=
      "\n"
      "Usage: vortel [--OPTION]... [access] [=text] [+dir] [-dir] [+@list] [-@list]\n"
      "              [!header] [*output] [/E|/ER] [/D|/DM|/DW]\n"
      "       vortel '?'\n"
      "\n"
      "Options of this host, taken out before the DOS command line is formed:\n"
      "  --areas                 print the areas: name, access level, description\n"
      "  --audit                 report the board against its disk, not the listing\n"
      "  --board=PATH            read the board from PATH, its folder or an archive\n"
      "  --boards=LIST           list every board named in file LIST (- reads stdin)\n"
      "  --encoding=NAME         write the text listing in utf-8 or in cp437\n"
      "  --help                  show this help and stop\n"
      "  --html                  write the listing as one web page (UTF-8)\n"
      "  --json                  write the listing as a JSON document (UTF-8)\n"
      "  --json-lines            write the listing as JSON, one record a line\n"
      "  --keep-going            go on past an area that cannot be read\n"
      "  --link-base=URL         make files on disk links to URL + their path\n"
      "  --no-disk               do not look for the files on this host's disk\n"
      "  --no-wait               with --site, stop when another run writes DIR\n"
      "  --no-warnings           no warnings about parameters that do nothing\n"
      "  --out-dir=DIR           a collection's text listings: DIR/NAME.TXT each\n"
      "  --page-size=N           at most N files on a page of a site (1000)\n"
      "  --quiet                 no progress message and no screen clearing\n"
      "  --search=TEXT           list the files that hold TEXT, blanks and all (as =)\n"
      "  --since=WHEN            by date, files since a date (2026-12-01) or N days\n"
      "  --site=DIR              write web pages in DIR (a collection: one search)\n"
      "  --threads=N             list long areas on N threads (1: one walk)\n"
      "  --title=TEXT            the web pages' title and heading\n"
      "  --version               print the name and version and stop\n"
      "A name may be cut short while it names one option (--qui is --quiet), and\n"
      "--NAME VALUE is --NAME=VALUE. \"--\" ends the options: the arguments after\n"
      "it are the DOS command line, as they are.\n"
      "\n"
      "Environment:\n"
      "  VORTEL_DRIVE_<letter>   the host folder that holds DOS drive <letter>:\n"
      "  LC_ALL, LC_CTYPE, LANG  UTF-8: arguments and names read as UTF-8\n"
      "\n"
      "Exit codes:\n"
      "  0                       the listing is complete, or what was asked was shown\n"
      "  1                       FILEDIR.SL2 or a catalogue cannot be opened or is\n"
      "                          damaged, the listing would overwrite a file the run\n"
      "                          reads, or the command line cannot be taken\n"
      "  2, 3, 4, 5              a file cannot be opened or created (DOS error number)\n"
      "  6                       the listing was to go to a closed standard output\n"
      "  10                      --audit: the board and its disk differ (findings)\n"
      "  19 to 24                --board: no libarchive (19), not an archive (20),\n"
      "                          damaged (21), encrypted (22), too large (23),\n"
      "                          unsafe names or links (24)\n"
      "  100                     a read ended early (a file cut short)\n"
      "  101                     a write was not completed (disk full)\n"
      "  203                     out of memory\n"
      "With --keep-going, the code of the first area passed over; the rest is listed.\n"
      "\n"
      "See vortel(1).\n";
  // An empty folder, with no FILEDIR.SL2: the help has to come, with exit code 0, without a board
  // being opened.
  TempDir empty;
  const ProcessResult r = RunVortel({"--help"}, {.workDir = empty.path()});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, want);
  EXPECT_EQ(r.err, "");
}

TEST(HostHelp, BadLongOptionsSayWhyOnOneLine) {
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  // --js begins two names and is refused, while --json in the case before it is accepted as an
  // option although it also begins --json-lines: a name given in full wins over the longer one.
  const Case cases[] = {
      {{"--nosuch"}, "vortel: unknown option --nosuch (vortel --help lists the options)\r\n"},
      {{"--encoding=latin1"}, "vortel: unknown encoding latin1 (utf-8 or cp437)\r\n"},
      {{"--quiet=1"}, "vortel: --quiet takes no value\r\n"},
      {{"--json", "--html"}, "vortel: --json and --html cannot be used together\r\n"},
      {{"--js"}, "vortel: option --js is ambiguous: --json or --json-lines\r\n"},
      {{"--site"}, "vortel: --site needs a value: --site=DIR or --site DIR\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    // There is no board here, so the exact comparison of the console text also shows that the
    // option is refused before the lack of FILEDIR.SL2 is reported.
    TempDir empty;
    const ProcessResult r = RunVortel(c.args, {.workDir = empty.path()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
  }
}

// An empty console here means that the progress message is gone and nothing took its place; the
// listing is compared whole, so --quiet may not change a byte of it.
TEST_F(HostEdgeTest, QuietLeavesOutTheProgressMessageOnly) {
  const ProcessResult r = RunVortel({"--quiet", "+GAMES"}, At());
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, GamesOnly().Closing("1", "1 kilobyte(s)").Text());
}

// What was asked for and not found is told, one line each in the order met;
// the listing and the exit code are those of the run without the warning.
TEST_F(HostEdgeTest, WhatWasAskedForAndNotFoundIsTold) {
  board_.Write("PICK.LST", "GAMES\r\n\r\n   \r\nNOPE\r\n");
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string listing;
    std::string warnings;
  };
  // A name close to an existing one gets a suggestion (GAMESS, GAMES); one with nothing near it is
  // pointed to --areas. An exclusion has its own wording, "to leave out", since the area would not
  // have been listed anyway.
  const Case cases[] = {
      {"a typo",
       {"+GAMESS"},
       Nothing().Text(),
       "vortel: no area named GAMESS; did you mean GAMES?\r\n"},
      {"typed in lower case",
       {"+gamess", "+GAMES"},
       GamesOnly().Closing("1", "1 kilobyte(s)").Text(),
       "vortel: no area named GAMESS; did you mean GAMES?\r\n"},
      {"blank and empty lines say nothing",
       {"+@pick.lst"},
       GamesOnly().Closing("1", "1 kilobyte(s)").Text(),
       "vortel: no area named NOPE (line 4 of PICK.LST); vortel --areas lists the areas\r\n"},
      {"a missing list to leave out",
       {"-@NOSUCH.LST", "+GAMES"},
       GamesOnly().Closing("1", "1 kilobyte(s)").Text(),
       "vortel: cannot open the list file NOSUCH.LST\r\n"},
      {"a missing header",
       {"!NOSUCH.HDR", "+GAMES"},
       GamesOnly().Closing("1", "1 kilobyte(s)").Text(),
       "vortel: cannot open the header file NOSUCH.HDR\r\n"},
      {"the header first, then the areas in order",
       {"+ZZZ", "!NO.HDR", "+AAA"},
       Nothing().Text(),
       "vortel: cannot open the header file NO.HDR\r\n"
       "vortel: no area named ZZZ; vortel --areas lists the areas\r\n"
       "vortel: no area named AAA; vortel --areas lists the areas\r\n"},
      {"a sign at the end names a blank: nothing said", {"+"}, Nothing().Text(), ""},
      {"an exclusion that matches nothing changes nothing but is told",
       {"-NOSUCH", "+GAMES"},
       GamesOnly().Closing("1", "1 kilobyte(s)").Text(),
       "vortel: no area named NOSUCH to leave out; vortel --areas lists the areas\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ProcessResult r = RunVortel(c.args, At());
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, c.listing);
    // The progress message comes first and the warnings follow it, so the two are joined in that
    // order.
    EXPECT_EQ(r.err, std::string(kProgress) + c.warnings);
    // The same run again with --quiet: the progress message goes but the warnings stay, as they
    // are silenced by an option of their own, --no-warnings.
    const ProcessResult quiet = RunVortel(
        [&] {
          // The case is const, so --quiet is added to a copy of its arguments.
          std::vector<std::string> args = c.args;
          args.push_back("--quiet");
          return args;
        }(),
        At());
    EXPECT_EQ(quiet.err, c.warnings);
  }
}

TEST_F(HostEdgeTest, AreasAreListedTabSeparated) {
  const ProcessResult r = RunVortel({"--areas"}, At());
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err, "");
  // The areas come in the board's order, not by name, or FOOD would stand first. The access level
  // is the bare number between two tabs.
  EXPECT_EQ(r.out, "GAMES\t10\tGames\nFOOD\t20\tFood & Drink\n");
}

// A name or description that holds a tab, a line end, a backslash or
// another control would break one area a line: each is escaped, and the
// board's letters from 0x80 up stay the bytes they are.
TEST(HostAreas, ControlsInNamesAndDescriptionsAreEscaped) {
  TempDir board;
  // The three records cover the short escapes (\t, \r, \n and the doubled backslash), the controls
  // that have none, and a letter from 0x80 up. The levels 0 and 255 are printed as plain numbers.
  WriteBoard(board, {{{"A\tB", "", "tab\there", 0}, {}, false},
                     {{"LINE\rCR", "", "line\nfeed \\ back", 10}, {}, false},
                     {{"ESC", "", "\x1B[2J\x7F\x01 caf\x82", 255}, {}, false}});
  // The list of areas carries no date, so this run needs neither the set clock nor the fixture
  // that requires it.
  const ProcessResult r = RunVortel({"--areas"}, {.workDir = board.path()});
  EXPECT_EQ(r.exitCode, 0);
  // The tabs that remain are the two separators, so cutting a line at its tabs gives three fields
  // whatever the names hold. The backslash is doubled so that a backslash stored on the board
  // cannot be mistaken for the start of an escape.
  EXPECT_EQ(r.out,
            "A\\tB\t0\ttab\\there\n"
            "LINE\\rCR\t10\tline\\nfeed \\\\ back\n"
            "ESC\t255\t\\x1B[2J\\x7F\\x01 caf\x82\n");
}

TEST(HostAreas, MissingCatalogueIsTheUsualStop) {
  // Without FILEDIR.SL2 the option fails as a listing would, with exit code 1, and leaves standard
  // output empty, so a script cannot take the failure for a board without areas.
  TempDir empty;
  const ProcessResult r = RunVortel({"--areas"}, {.workDir = empty.path()});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "");
}

// On a UTF-8 host "é" typed is the board's byte 0x82; without a UTF-8 locale
// the argument is the bytes typed, which no description holds.
TEST_F(HostEdgeTest, Utf8ArgumentsMeanTheBoardsLetters) {
  struct Case {
    const char* what;
    std::string locale;
    std::vector<std::string> args;
    std::string listing;
  };
  // The stored text is "Caf", 0x82, " menu". C3 A9 becomes 0x82 only under a UTF-8 locale, and
  // then matches. A lone 0x82 is not valid UTF-8, so it is passed on unchanged and matches as it
  // is. With the euro sign the é is not converted either: an argument is converted whole or not at
  // all. The letters a to z match in either case.
  const Case cases[] = {
      {"UTF-8 locale", "LANG=C.UTF-8", {"=caf\xC3\xA9"}, FoodOnly().Text()},
      {"chosen by LC_ALL", "LC_ALL=en_US.UTF-8", {"=CAF\xC3\xA9"}, FoodOnly().Text()},
      {"no UTF-8 locale", "LANG=C", {"=caf\xC3\xA9"}, Nothing().Text()},
      // The euro sign is not in code page 437: the whole argument stays bytes.
      {"a character the code page lacks",
       "LANG=C.UTF-8",
       {"=caf\xC3\xA9\xE2\x82\xAC"},
       Nothing().Text()},
      {"not valid UTF-8 stays bytes", "LANG=C.UTF-8", {"=caf\x82"}, FoodOnly().Text()},
      {"a search with blanks, UTF-8 locale",
       "LANG=C.UTF-8",
       {"--search", "caf\xC3\xA9 m"},
       FoodOnly().Text()},
      {"a search with blanks, no UTF-8 locale",
       "LANG=C",
       {"--search=caf\xC3\xA9 m"},
       Nothing().Text()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // LC_ALL and LC_CTYPE outrank LANG, so both are emptied first, or the locale of the machine
    // running the tests would decide. The case's own entry stands last because one case sets
    // LC_ALL again and has to override the empty one.
    const ProcessResult r = RunVortel(c.args, At({"LC_ALL=", "LC_CTYPE=", c.locale}));
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, kProgress);
    EXPECT_EQ(r.out, c.listing);
  }
}

// The 127 characters of the command tail count the code page's characters.
TEST_F(HostEdgeTest, TailLimitCountsCharactersNotBytes) {
  // The tail is a blank, the equals sign and the letters: 1 + 1 + 126 = 128 characters, one over
  // the limit.
  std::string search = "=";
  for (int i = 0; i < 126; ++i) search += "\xC3\xA9";  // " =" and 126 letters: 128
  const ProcessResult tooLong = RunVortel({search}, At({"LC_ALL=", "LANG=C.UTF-8"}));
  EXPECT_EQ(tooLong.exitCode, 1);
  EXPECT_EQ(tooLong.err, "vortel: the command line is longer than 127 characters\r\n");
  // Two bytes are one é in UTF-8, so 125 letters stay and the tail is 127 characters. It would
  // still be 252 bytes, so this run can succeed only if characters are counted.
  search.resize(search.size() - 2);  // 127
  const ProcessResult fits = RunVortel({search}, At({"LC_ALL=", "LANG=C.UTF-8"}));
  EXPECT_EQ(fits.exitCode, 0);
  // The search was accepted and ran; no description holds 125 letters é in a row, so nothing is
  // listed.
  EXPECT_EQ(fits.out, Nothing().Text());
}

// Names go back to the host in UTF-8; a board copied to Linux may carry the
// raw code page spelling instead, which is tried next.
TEST_F(HostEdgeTest, NamesTypedInUtf8FindBothSpellings) {
  for (const std::string& stored : {std::string("caf\xC3\xA9.hdr"), std::string("caf\x82.hdr")}) {
    SCOPED_TRACE(stored);
    // A new board for each spelling, so that only one of the two header files exists and the run
    // cannot succeed by finding the other.
    TempDir board;
    WriteBoard(board, {{{"GAMES", "", "Games", 10},
                        {{"TETRIS.ZIP", "The Russian falling-block game", 8, 92, 3, 5}}}});
    // Only the name changes its spelling. The header's text is in code page 437 both times and
    // reaches the listing byte for byte.
    board.Write(stored, "Bienvenue au caf\x82\r\n");
    const ProcessResult r = RunVortel({"!caf\xC3\xA9.hdr", "*list\xC3\xA9.txt"},
                                      AtTime(board, kNow, {"LC_ALL=", "LANG=C.UTF-8"}));
    EXPECT_EQ(r.exitCode, 0);
    // Nothing after the progress message: a header that was not found would have added its warning
    // here.
    EXPECT_EQ(r.err, kProgress);
    Expected e;
    e.Preamble(kCompiledOn)
        .Line("Bienvenue au caf\x82")
        .Section("GAMES", "Games")
        .Line(kTetris)
        .DirectoryTotals("1", "1 kilobyte(s)")
        .Closing("1", "1 kilobyte(s)");
    // The listing is created under the name as typed.
    EXPECT_EQ(fixtures::ReadFileBytes(board / "list\xC3\xA9.txt"), e.Text());
  }
}

// The code page 437 characters of a listing, in UTF-8, written out by hand.
std::string InUtf8(const std::string& cp437) {
  std::string out;
  for (char c : cp437) {
    // Where char is signed, 0x82 is a negative number and would match none of the cases, hence the
    // cast.
    switch (static_cast<unsigned char>(c)) {
      // 0x10 lies below 0x80 but is shown as a character, so it needs a case of its own. Other
      // controls, such as the \r and \n of the line ends, fall to the default and stay as they
      // are.
      case 0x10:
        out += "\xE2\x96\xBA";
        break;  // ►
      case 0x82:
        out += "\xC3\xA9";
        break;  // é
      case 0xB0:
        out += "\xE2\x96\x91";
        break;  // ░
      case 0xB1:
        out += "\xE2\x96\x92";
        break;  // ▒
      case 0xB2:
        out += "\xE2\x96\x93";
        break;  // ▓
      case 0xCD:
        out += "\xE2\x95\x90";
        break;  // ═
      default:
        // A byte from 0x80 up without a case fails the test instead of slipping through
        // unconverted. Text with new letters in the board needs a case added above.
        EXPECT_LT(static_cast<unsigned char>(c), 0x80) << "no hand translation for this byte";
        out += c;
    }
  }
  return out;
}

TEST_F(HostEdgeTest, EncodingChoosesTheListingsCodeForAFile) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string want;
  };
  // An empty want stands for the UTF-8 form, which is worked out in the loop. The first two cases
  // expect the same bytes, as a listing file is in code page 437 unless told otherwise.
  const Case cases[] = {
      {"default", {"+FOOD", "*OUT.TXT"}, FoodOnly().Text()},
      {"cp437", {"+FOOD", "*OUT.TXT", "--encoding=cp437"}, FoodOnly().Text()},
      {"utf-8", {"+FOOD", "*OUT.TXT", "--encoding=utf-8"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // All cases write the same OUT.TXT in one board, so a run has to replace the file whole; a
    // listing added to the previous one would not compare equal.
    const ProcessResult r = RunVortel(c.args, At());
    EXPECT_EQ(r.exitCode, 0);
    const std::string want = c.want.empty() ? InUtf8(FoodOnly().Text()) : c.want;
    EXPECT_EQ(fixtures::ReadFileBytes(board_ / "OUT.TXT"), want);
  }
  // Standard output too.
  const ProcessResult piped = RunVortel({"+FOOD", "--encoding=utf-8"}, At());
  EXPECT_EQ(piped.out, InUtf8(FoodOnly().Text()));
}

}  // namespace
}  // namespace vortel::e2e
