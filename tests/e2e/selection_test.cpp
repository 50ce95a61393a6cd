// Which areas are listed and in what order (+dir, -dir, +@list, -@list),
// and where the listing goes ("*file", header from standard input).
#include <gtest/gtest.h>

#include "e2e/expected.h"

namespace vortel::e2e {
namespace {

using fixtures::ProcessResult;
using fixtures::RunVortel;
using fixtures::TempDir;

// The clock the program is given and the same moment as the listing prints it: no leading zero in
// the hour and the weekday spelled out. Change the two together.
constexpr const char* kNow = "2026-12-22 08:30:00";
constexpr const char* kCompiledOn = "Tuesday, December 22, 2026 at 8:30 am";

// Each row follows from its FileSpec in SetUp. For TETRIS.ZIP, 8 units of 128 bytes are 1024
// bytes, shown as 1.0K, and 92, 3, 5 becomes 3-05-92. The name is padded to 12 characters.
const std::string kTetris =
    "TETRIS.ZIP  "
    " "
    "      1.0"
    "K"
    "     3-05-92"
    "   "
    "The Russian falling-block game";
const std::string kArj =
    "ARJ241.EXE  "
    " "
    "      1.0"
    "K"
    "     3-05-92"
    "   "
    "ARJ archiver";
const std::string kFaq =
    "FAQ.TXT     "
    " "
    "      1.0"
    "K"
    "     3-05-92"
    "   "
    "Board FAQ";

// Three areas in the catalogue order GAMES, UTILS, TEXTS, each with a single file of 1K, so a
// listing's total in kilobytes equals the number of areas listed.
class SelectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VORTEL_REQUIRE_FAKETIME();
    WriteBoard(board_,
               {{{"GAMES", "", "Games", 0},
                 {{"TETRIS.ZIP", "The Russian falling-block game", 8, 92, 3, 5}}},
                {{"UTILS", "", "Utilities", 0}, {{"ARJ241.EXE", "ARJ archiver", 8, 92, 3, 5}}},
                {{"TEXTS", "", "Texts", 0}, {{"FAQ.TXT", "Board FAQ", 8, 92, 3, 5}}}});
    // Lines: a match, a name no area has, a blank in front, and a last line
    // without a line end.
    board_.Write("PICK.LST", "TEXTS\r\nNOSUCH\n GAMES\nGAMES");
    // Lower case here, and asked for as skip.lst below, so the case of both the area's name and
    // the list file's name must not matter.
    board_.Write("SKIP.LST", "utils\n");
  }
  TempDir board_;
};

// Builds the whole expected listing for the areas in the order given; a name given twice yields
// two sections. Pass only the three names from SetUp, since another one would add totals without a
// section.
Expected Listing(const std::vector<std::string>& areas) {
  Expected e;
  e.Preamble(kCompiledOn);
  for (const std::string& area : areas) {
    if (area == "GAMES") e.Section("GAMES", "Games").Line(kTetris);
    if (area == "UTILS") e.Section("UTILS", "Utilities").Line(kArj);
    if (area == "TEXTS") e.Section("TEXTS", "Texts").Line(kFaq);
    e.DirectoryTotals("1", "1 kilobyte(s)");
  }
  const std::string count = std::to_string(areas.size());
  // Two areas give "2" and "2 kilobyte(s)", but an empty listing counts its size in bytes.
  e.Closing(count, areas.empty() ? "0 byte(s)" : count + " kilobyte(s)");
  return e;
}

TEST_F(SelectionTest, InclusionsInOrderAfterAllExclusions) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> listed;
    // What was asked for and not found, told on the console after the
    // progress message; the listing and the exit code stay as they are.
    std::string warnings = "";
  };
  const std::string pickWarnings =
      "vortel: no area named NOSUCH (line 2 of PICK.LST); vortel --areas lists the areas\r\n"
      "vortel: no area named  GAMES (line 3 of PICK.LST); did you mean GAMES?\r\n";
  // With no inclusion, the areas not left out come in catalogue order; with one, only the areas
  // named, in the order asked and repeated if asked twice. An inclusion that finds nothing
  // therefore lists nothing, not everything.
  const Case cases[] = {
      {{}, {"GAMES", "UTILS", "TEXTS"}},
      {{"-GAMES", "-@skip.lst"}, {"TEXTS"}},
      // A name to leave out that matches nothing changes nothing, but is told.
      {{"-@MISSING.LST", "-nosuch"},
       {"GAMES", "UTILS", "TEXTS"},
       "vortel: cannot open the list file MISSING.LST\r\n"
       "vortel: no area named NOSUCH to leave out; vortel --areas lists the areas\r\n"},
      {{"+utils", "+GAMES"}, {"UTILS", "GAMES"}},
      {{"+GAMES", "+GAMES"}, {"GAMES", "GAMES"}},
      {{"+@pick.lst"}, {"TEXTS", "GAMES"}, pickWarnings},
      {{"+@pick.lst", "-texts"},
       {"GAMES"},
       "vortel: no area named TEXTS (line 1 of PICK.LST); it was left out, and every - goes before "
       "every +\r\n" +
           pickWarnings},
      {{"+GAMES", "-GAMES"},
       {},
       "vortel: no area named GAMES; it was left out, and every - goes before every +\r\n"},
      {{"+NOSUCH"}, {}, "vortel: no area named NOSUCH; vortel --areas lists the areas\r\n"},
      {{"+@MISSING.LST"}, {}, "vortel: cannot open the list file MISSING.LST\r\n"},
      // The exclusion inside the inclusion's parameter goes first.
      {{"+TEXTS-GAMES"}, {"TEXTS"}},
      // Here the whole of GAMES+UTILS is the name to leave out.
      {{"-GAMES+UTILS"},
       {"GAMES", "UTILS", "TEXTS"},
       "vortel: no area named GAMES+UTILS to leave out; vortel --areas lists the areas\r\n"},
  };
  for (const Case& c : cases) {
    std::string trace;
    for (const auto& a : c.args) trace += a + " ";
    SCOPED_TRACE(trace);
    ProcessResult r = RunVortel(c.args, AtTime(board_, kNow));
    EXPECT_EQ(r.exitCode, 0);
    // Compared whole, so a warning too many, too few or out of order fails as well.
    EXPECT_EQ(r.err, std::string(kProgress) + c.warnings);
    EXPECT_EQ(r.out, Listing(c.listed).Text());
  }
}

TEST_F(SelectionTest, ListingToANamedFileWithHeaderFromStandardInput) {
  // Far longer than the new listing, so bytes left from the old file would show in the comparison
  // at the end.
  board_.Write("listing.txt", std::string(100000, 'x'));  // emptied first
  auto options = AtTime(board_, kNow);
  options.stdinData = "From standard input\r\nSecond line\n";
  // A bare "!" reads the header from standard input, whose lines may end in CR LF or in LF alone.
  ProcessResult r = RunVortel({"*listing.txt", "!", "+TEXTS"}, options);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, kProgress);
  Expected e;
  e.Preamble(kCompiledOn)
      .Lines({"From standard input", "Second line"})
      .Section("TEXTS", "Texts")
      .Line(kFaq)
      .DirectoryTotals("1", "1 kilobyte(s)")
      .Closing("1", "1 kilobyte(s)");
  EXPECT_EQ(fixtures::ReadFileBytes(board_ / "listing.txt"), e.Text());
}

TEST_F(SelectionTest, LastOutputNameWins) {
  // A bare "*" turns the output back to standard output, and the name given before it must not
  // even be created.
  ProcessResult r = RunVortel({"*first.txt", "*", "+TEXTS"}, AtTime(board_, kNow));
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err, kProgress);
  EXPECT_EQ(r.out, Listing({"TEXTS"}).Text());
  EXPECT_FALSE(fixtures::PathExists(board_ / "first.txt"));
}

TEST_F(SelectionTest, HeaderFileCopiedLineByLine) {
  struct Case {
    const char* what;
    const char* file;  // nullptr: no header file
    std::string bytes;
    std::vector<std::string> lines;
  };
  // A missing header adds no line, yet an empty one adds a blank line. A final line end does not
  // start another line: "one\r\n\r\n" gives "one" and one blank line, not two.
  const Case cases[] = {
      {"missing", nullptr, "", {}},
      {"zero bytes", "VORTEL.HDR", "", {""}},
      {"last line without a line end", "VORTEL.HDR", "one\r\ntwo", {"one", "two"}},
      {"ends with an empty line", "VORTEL.HDR", "one\r\n\r\n", {"one", ""}},
      {"named with !", "board.hdr", "Named\n", {"Named"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new board for each case, so that no VORTEL.HDR from an earlier case is picked up.
    TempDir board;
    WriteBoard(board, {{{"TEXTS", "", "Texts", 0}, {{"FAQ.TXT", "Board FAQ", 8, 92, 3, 5}}}});
    std::vector<std::string> args;
    if (c.file != nullptr) {
      board.Write(c.file, c.bytes);
      // VORTEL.HDR is found without being named; another file must be asked for with "!" and its
      // name.
      if (std::string(c.file) != "VORTEL.HDR") args.push_back(std::string("!") + c.file);
    }
    ProcessResult r = RunVortel(args, AtTime(board, kNow));
    Expected e;
    e.Preamble(kCompiledOn)
        .Lines(c.lines)
        .Section("TEXTS", "Texts")
        .Line(kFaq)
        .DirectoryTotals("1", "1 kilobyte(s)")
        .Closing("1", "1 kilobyte(s)");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, e.Text());
  }
}

}  // namespace
}  // namespace vortel::e2e
