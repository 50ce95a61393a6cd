// Runs that stop part-way: a damaged or short file catalogue, a listing
// that cannot be written, a listing that would overwrite a file the run
// reads, and a run killed while its listing is written.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <thread>

#include "e2e/expected.h"
#include "fixtures/expected_console.h"

namespace vortel::e2e {
namespace {

using fixtures::DataFileImage;
using fixtures::ProcessResult;
using fixtures::RunVortel;
using fixtures::TempDir;

// The clock given to the run, and below it the same minute as the listing prints it; change the
// two together.
constexpr const char* kNow = "2026-12-22 21:05:00";
constexpr const char* kCompiledOn = "Tuesday, December 22, 2026 at 9:05 pm";

// fileSize counts eighths of a kilobyte: 16 is listed as 2.0K and 8 as 1.0K. The year 126 is
// listed as 26.
const FileSpec kReadme{.fileName = "README.TXT",
                       .description = "Read me first",
                       .fileSize = 16,
                       .year = 126,
                       .month = 12,
                       .day = 1};
const FileSpec kAlpha{.fileName = "ALPHA.ZIP",
                      .description = "First",
                      .fileSize = 8,
                      .year = 126,
                      .month = 12,
                      .day = 20};
// Dated ten days before ALPHA, so ALPHA comes first both by name and from newest to oldest. One
// expected text can therefore serve the tree cases and the /D case.
const FileSpec kBeta{.fileName = "BETA.ZIP",
                     .description = "Second",
                     .fileSize = 8,
                     .year = 126,
                     .month = 12,
                     .day = 10};

// One literal for each column: the name padded to 12, a blank, the size right-aligned in 9, its
// unit, the date, a gap and the description. The pieces join into one string without a line end.
const std::string kReadmeLine =
    "README.TXT  "
    " "
    "      2.0"
    "K"
    "    12-01-26"
    "   "
    "Read me first";
const std::string kAlphaLine =
    "ALPHA.ZIP   "
    " "
    "      1.0"
    "K"
    "    12-20-26"
    "   "
    "First";
const std::string kBetaLine =
    "BETA.ZIP    "
    " "
    "      1.0"
    "K"
    "    12-10-26"
    "   "
    "Second";

// LOOPY's catalogue: ALPHA is record 1, BETA record 2, linked as given.
std::string LoopyCatalogue(std::int32_t root, std::int32_t chainHead,
                           std::pair<std::int32_t, std::int32_t> alphaLinks,
                           std::pair<std::int32_t, std::int32_t> betaLinks, std::int32_t alphaNext,
                           std::int32_t betaNext) {
  DataFileImage image;
  image.recordLength = 256;
  // The links go in as given, negative or circular ones too. The tree and the date chain are
  // separate, so a test can damage one and keep the other whole.
  image.treeRoot = root;
  image.dateChainHead = chainHead;
  image.records.push_back(
      fixtures::FileRecordBytes(kAlpha, alphaLinks.first, alphaLinks.second, alphaNext));
  image.records.push_back(
      fixtures::FileRecordBytes(kBeta, betaLinks.first, betaLinks.second, betaNext));
  return image.Bytes();
}

// The false for LOOPY leaves its catalogue unwritten, so the caller must write LOOPY.SL2 or the
// run finds none. FIRST is sound, which gives each stop some listing before it.
void WriteTwoAreaBoard(const TempDir& board) {
  WriteBoard(board, {{{"FIRST", "", "Fine area", 0}, {kReadme}},
                     {{"LOOPY", "", "Damaged area", 0}, {}, false}});
}

// What any run over this board prints before it reaches LOOPY. It is returned by value, so each
// test can go on building its own copy.
Expected FirstArea() {
  Expected e;
  e.Preamble(kCompiledOn)
      .Section("FIRST", "Fine area")
      .Line(kReadmeLine)
      .DirectoryTotals("1", "2 kilobyte(s)");
  return e;
}

TEST(Stops, DamagedCatalogueEndsTheListingWithOneLine) {
  // The expected text holds the compile time, so this test depends on the clock that AtTime sets.
  VORTEL_REQUIRE_FAKETIME();
  Expected both = FirstArea();
  // No totals follow the two lines: the damage is met before the area is finished.
  both.Section("LOOPY", "Damaged area").Line(kAlphaLine).Line(kBetaLine);
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string catalogue;
    std::string listedBefore;
  };
  // Where the damage lies decides how much is listed. In the first case ALPHA leads right to BETA,
  // and only BETA's link returns to 1, so both lines are out. A bad left link is met before the
  // first file is listed, so not even LOOPY's heading appears. In the /D case the tree is sound
  // and the date chain runs 1, 2, 1.
  const Case cases[] = {
      {"tree whose right links loop", {}, LoopyCatalogue(1, 1, {0, 2}, {0, 1}, 2, 0), both.Text()},
      {"tree whose left link returns to the root",
       {},
       LoopyCatalogue(1, 1, {2, 0}, {1, 0}, 2, 0),
       FirstArea().Text()},
      {"negative tree link", {}, LoopyCatalogue(1, 1, {-2, 0}, {0, 0}, 2, 0), FirstArea().Text()},
      {"date chain back to its start",
       {"/D"},
       LoopyCatalogue(1, 1, {0, 2}, {0, 0}, 2, 1),
       both.Text()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir board;
    WriteTwoAreaBoard(board);
    board.Write("LOOPY.SL2", c.catalogue);
    ProcessResult r = RunVortel(c.args, AtTime(board, kNow));
    EXPECT_EQ(r.exitCode, 1);
    // Must be an ASSERT: once it holds, the output is at least as long as listedBefore, and the
    // cut below cannot throw.
    ASSERT_EQ(r.out.substr(0, c.listedBefore.size()), c.listedBefore);
    // Then one line naming the file, and nothing after it; the listing is
    // no terminal, so the console is told the same line.
    const std::string rest = r.out.substr(c.listedBefore.size());
    EXPECT_EQ(rest.rfind("LOOPY.SL2", 0), 0u) << rest;
    EXPECT_EQ(rest.find("\r\n"), rest.size() - 2) << "one line: " << rest;
    // The console gets the progress message and then the very bytes that ended the listing.
    EXPECT_EQ(r.err, std::string(kProgress) + rest);
  }
}

TEST(Stops, ShortCatalogueReportsRuntimeError100AfterTheListingSoFar) {
  VORTEL_REQUIRE_FAKETIME();
  TempDir board;
  WriteTwoAreaBoard(board);
  // The links are sound here, so the missing byte is the only damage, and it lies in BETA, the
  // last record.
  const std::string whole = LoopyCatalogue(1, 1, {0, 2}, {0, 0}, 2, 0);
  board.Write("LOOPY.SL2", whole.substr(0, whole.size() - 1));  // BETA one byte short
  ProcessResult r = RunVortel({}, AtTime(board, kNow));
  EXPECT_EQ(r.exitCode, 100);
  Expected e = FirstArea();
  // ALPHA's line is expected although the file is short: what was read before the failing record
  // still reaches the listing.
  e.Section("LOOPY", "Damaged area").Line(kAlphaLine);
  const std::string listed = e.Text();
  ASSERT_EQ(r.out.substr(0, listed.size()), listed);
  const std::string report = r.out.substr(listed.size());
  EXPECT_EQ(report.rfind("Runtime error 100 ", 0), 0u) << report;
  ASSERT_GE(report.size(), 3u);
  EXPECT_EQ(report.substr(report.size() - 3), ".\r\n");
  EXPECT_EQ(report.find("\r\n"), report.size() - 2) << "one line: " << report;
  // Unlike a damaged catalogue, a run-time error adds its explanation in words on the console; the
  // listing gets the report alone.
  EXPECT_EQ(r.err, std::string(kProgress) + report + fixtures::ExpectedStopWords(report));
}

// Linux's /dev/full accepts the open and fails writes with "no space left", so no disk has to be
// filled.
TEST(Stops, FullDiskIsRuntimeError101) {
  // A listing that fits the write buffer fails when it is closed; a longer
  // one at the first test after the buffer is written out.
  std::vector<FileSpec> many;
  for (int i = 0; i < 2000; ++i) many.push_back({"F" + std::to_string(i) + ".ZIP", "A file", 8});
  for (std::size_t count : {std::size_t{1}, many.size()}) {
    SCOPED_TRACE(count);
    TempDir board;
    WriteBoard(board, {{{"FILES", "", "Files", 0},
                        std::vector<FileSpec>(many.begin(), many.begin() + count)}});
    // The clock is left alone, as nothing of this listing can be read back. Standard output then
    // holds the error report and nothing else.
    ProcessResult r = RunVortel({"*/dev/full"}, {.workDir = board.path()});
    EXPECT_EQ(r.exitCode, 101);
    EXPECT_EQ(r.err, std::string(kProgress) + r.out +
                         "vortel: /dev/full: No space left on device; make room and run again\r\n");
    EXPECT_EQ(r.out.rfind("Runtime error 101 ", 0), 0u) << r.out;
    ASSERT_GE(r.out.size(), 3u);
    EXPECT_EQ(r.out.substr(r.out.size() - 3), ".\r\n");
    EXPECT_EQ(r.out.find("\r\n"), r.out.size() - 2) << "one line: " << r.out;
  }
}

// Every file below folder, by its path there, with its bytes (a symbolic
// link by what it points to).
std::map<std::string, std::string> Snapshot(const TempDir& folder) {
  namespace fs = std::filesystem;
  // A map sorts by path, so two snapshots compare equal whatever order the folder is walked in.
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder.path())) {
    // Works on the text of the path alone. A relative path computed through the file system would
    // resolve symbolic links and could file a link under its target's name.
    const std::string relative = entry.path().lexically_relative(folder.path()).string();
    // This test has to come before the one for regular files, which follows links: a link would
    // otherwise be stored as its target's bytes, and a link replaced by a plain copy would go
    // unnoticed.
    if (entry.is_symlink()) {
      files[relative] = "-> " + fs::read_symlink(entry.path()).string();
    } else if (entry.is_regular_file()) {
      files[relative] = fixtures::ReadFileBytes(entry.path().string());
    } else {
      // Folders get an entry too, so one that is made or removed counts as a change.
      files[relative] = "(folder)";
    }
  }
  return files;
}

// At 8 eighths this file is 1 kilobyte, which with README's 2 gives the total of 3 in the listing
// that is replaced whole.
const FileSpec kGame{.fileName = "DOOM.ZIP",
                     .description = "Doom",
                     .fileSize = 8,
                     .year = 126,
                     .month = 12,
                     .day = 5};
const std::string kGameLine =
    "DOOM.ZIP    "
    " "
    "      1.0"
    "K"
    "    12-05-26"
    "   "
    "Doom";

// FIRST in the board's folder, GAMES in files/, and a list file naming it.
void WriteBoardWithAFolder(const TempDir& board) {
  // GAMES keeps its catalogue at files/GAMES.SL2, so the cases below can name an input through a
  // folder, a drive or another letter case.
  WriteBoard(board, {{{"FIRST", "", "Fine area", 0}, {kReadme}},
                     {{"GAMES", "files/", "Games", 0}, {kGame}}});
  // Read as the header without being asked for: a plain run that names this file as its target
  // must already be refused.
  board.Write("VORTEL.HDR", "Welcome\r\n");
  board.Write("AREAS.LST", "GAMES\r\n");
  board.Write("FILES.TXT", "The listing of yesterday\r\n");
}

// FIRST, GAMES and two areas the run does not list: SYSOP above every
// access level, UPLOADS above level 15.
void WriteBoardWithHiddenAreas(const TempDir& b) {
  // Called on a folder that already holds the other board: the directory catalogue is written anew
  // with four areas, while the header, the list file and FILES.TXT stay.
  WriteBoard(b, {{{"FIRST", "", "Fine area", 0}, {kReadme}},
                 {{"GAMES", "files/", "Games", 0}, {kGame}},
                 {{"SYSOP", "files/sysop/", "Sysop only", 300}, {kGame}},
                 {{"UPLOADS", "files/", "New uploads", 20}, {kGame}}});
}

// Each case reaches one input by a different route and expects the same refusal, with the folder
// unchanged. Areas that are not listed count as well, so their catalogues are protected although
// the run prints nothing from them.
TEST(Stops, ListingThatWouldOverwriteAnInputStopsBeforeTouchingIt) {
  // A name so long that the folder cannot hold the temporary file's name
  // made from it: the listing is still written beside its target, under a
  // shortened name, and checked first against every file the run may read.
  const std::string longName(250, 'L');
  struct Case {
    const char* what;
    std::vector<std::string> args;  // the program's, or a shell script's with $0 the program
    const char* input;              // the input the console line names
    // A plain function pointer, so the lambdas below cannot capture anything; the long name is
    // handed to them as the second argument.
    void (*prepare)(const TempDir&, const std::string&);
    // If set, args must hold exactly "-c" and the script, and env is not passed on.
    bool throughShell = false;
    // Standard output a board's file: the run stops at that file's open,
    // before the progress message.
    bool stopsAtItsOpen = false;
    std::vector<std::string> env = {};
  };
  // The shell opens its redirections before the program starts. The scripts use >> and 1<> because
  // a plain > would empty the catalogue before the program could refuse. The input field has the
  // name as the console prints it, which can differ in letter case or spelling from the argument.
  const Case cases[] = {
      {"the directory catalogue", {"*FILEDIR.SL2"}, "FILEDIR.SL2", nullptr},
      {"the directory catalogue by ./", {"*./FILEDIR.SL2"}, "FILEDIR.SL2", nullptr},
      {"the directory catalogue by a folder and ..",
       {"*files/../FILEDIR.SL2"},
       "FILEDIR.SL2",
       nullptr},
      {"a symbolic link to the directory catalogue",
       {"*LINK.SL2"},
       "FILEDIR.SL2",
       [](const TempDir& b, const std::string&) {
         // The link's target is relative and so resolves inside the board's folder. A failed
         // ASSERT in these functions leaves only the function, not the test.
         ASSERT_EQ(::symlink("FILEDIR.SL2", (b / "LINK.SL2").c_str()), 0);
       }},
      {"a hard link to the directory catalogue",
       {"*HARD.SL2"},
       "FILEDIR.SL2",
       [](const TempDir& b, const std::string&) {
         // A hard link has no target to follow: the two names share nothing but the file itself,
         // so comparing paths cannot find the match.
         ASSERT_EQ(::link((b / "FILEDIR.SL2").c_str(), (b / "HARD.SL2").c_str()), 0);
       }},
      {"a file catalogue", {"*files/GAMES.SL2"}, "files/GAMES.SL2", nullptr},
      {"the header file", {"*VORTEL.HDR"}, "VORTEL.HDR", nullptr},
      {"a list file", {"*AREAS.LST", "+@AREAS.LST"}, "AREAS.LST", nullptr},
      {"a file catalogue by a link to a long name",
       {"*LONG.TXT"},
       "files/GAMES.SL2",
       [](const TempDir& b, const std::string& name) {
         ASSERT_EQ(::link((b / "files/GAMES.SL2").c_str(), (b / name).c_str()), 0);
         // The 250-character name is too long for the command tail, so the argument is a short
         // link to it. That name is in turn a hard link to the input, and the refusal must see
         // through both.
         ASSERT_EQ(::symlink(name.c_str(), (b / "LONG.TXT").c_str()), 0);
       }},
      {"the header file by a link to a long name",
       {"*LONG.TXT"},
       "VORTEL.HDR",
       [](const TempDir& b, const std::string& name) {
         ASSERT_EQ(::link((b / "VORTEL.HDR").c_str(), (b / name).c_str()), 0);
         ASSERT_EQ(::symlink(name.c_str(), (b / "LONG.TXT").c_str()), 0);
       }},
      {"a list file by a link to a long name",
       {"*LONG.TXT", "+@AREAS.LST"},
       "AREAS.LST",
       [](const TempDir& b, const std::string& name) {
         // The list file is an input only because "+@AREAS.LST" asks for it; the link then makes
         // it the target too.
         ASSERT_EQ(::link((b / "AREAS.LST").c_str(), (b / name).c_str()), 0);
         ASSERT_EQ(::symlink(name.c_str(), (b / "LONG.TXT").c_str()), 0);
       }},
      // On a UTF-8 host the list file is opened by its UTF-8 name ("É" is
      // byte 0x90 of the code page), so that spelling is checked too.
      {"a list file named in UTF-8 on the host, by a link to a long name",
       {"*LONG.TXT", "+@LIST\xc3\x89.LST"},
       "LIST\x90.LST",
       [](const TempDir& b, const std::string& name) {
         // Written under the UTF-8 name only, so the run can find it by no other spelling, while
         // the expected console line keeps the single byte 0x90.
         b.Write("LIST\xc3\x89.LST", "GAMES\r\n");
         ASSERT_EQ(::link((b / "LIST\xc3\x89.LST").c_str(), (b / name).c_str()), 0);
         ASSERT_EQ(::symlink(name.c_str(), (b / "LONG.TXT").c_str()), 0);
       },
       false,
       false,
       {"LANG=C.UTF-8"}},
      {"standard output appended to the directory catalogue",
       {"-c", "exec \"$0\" >>FILEDIR.SL2"},
       "FILEDIR.SL2",
       nullptr,
       true,
       true},
      {"standard output, which takes the reports, appended to the directory catalogue",
       {"-c", "exec \"$0\" '*OUT.TXT' >>FILEDIR.SL2"},
       "FILEDIR.SL2",
       nullptr,
       true,
       true},
      {"the header read from standard input",
       {"-c", "exec \"$0\" '!' '*FILES.TXT' <FILES.TXT"},
       "standard input",
       nullptr,
       true},
      {"a list read from standard input",
       {"-c", "exec \"$0\" '*FILES.TXT' '+@-' <FILES.TXT"},
       "standard input",
       nullptr,
       true},
      {"the catalogue of an area not selected",
       {"+FIRST", "*files/GAMES.SL2"},
       "files/GAMES.SL2",
       nullptr},
      {"the catalogue of an area left out",
       {"-GAMES", "*files/GAMES.SL2"},
       "files/GAMES.SL2",
       nullptr},
      {"the catalogue of an area a list file does not name",
       {"+@FIRST.LST", "*files/GAMES.SL2"},
       "files/GAMES.SL2",
       [](const TempDir& b, const std::string&) { b.Write("FIRST.LST", "FIRST\r\n"); }},
      {"the catalogue of an area above every access level",
       {"*files/sysop/SYSOP.SL2"},
       "files/sysop/SYSOP.SL2",
       [](const TempDir& b, const std::string&) { WriteBoardWithHiddenAreas(b); }},
      {"the catalogue of an area above the access level asked for",
       {"15", "*files/UPLOADS.SL2"},
       "files/UPLOADS.SL2",
       [](const TempDir& b, const std::string&) { WriteBoardWithHiddenAreas(b); }},
      {"a catalogue kept in lower case, named in upper case",
       {"*files/GAMES.SL2"},
       "files/GAMES.SL2",
       [](const TempDir& b, const std::string&) {
         // Leaves only the lower-case name on disk. The upper-case argument must still be
         // recognised as the catalogue instead of becoming a new file beside it.
         ASSERT_EQ(::rename((b / "files/GAMES.SL2").c_str(), (b / "files/games.sl2").c_str()), 0);
       }},
      {"a catalogue named in another letter case, its folder too",
       {"*FILES/games.sl2"},
       "files/GAMES.SL2",
       nullptr},
      {"the place of a missing catalogue, its area not selected",
       {"+FIRST", "*files/games.sl2"},
       "files/GAMES.SL2",
       [](const TempDir& b, const std::string&) {
         // With the catalogue gone there is no file to compare with, so the name alone must give
         // the match, in spite of its letter case. A listing made there would show up as a new
         // entry in the snapshot.
         ASSERT_EQ(::unlink((b / "files/GAMES.SL2").c_str()), 0);
       }},
      {"a catalogue named by its drive",
       {"*C:\\FILES\\GAMES.SL2"},
       "files/GAMES.SL2",
       nullptr,
       false,
       false,
       {"VORTEL_DRIVE_C=."}},
      {"standard output for the areas, opened on a catalogue",
       {"-c", "exec \"$0\" --areas 1<>files/GAMES.SL2"},
       "files/GAMES.SL2",
       nullptr,
       true,
       true},
      {"a site page read as the header",
       {"--site=site", "!site/index.html"},
       "site/index.html",
       [](const TempDir& b, const std::string&) {
         // Builds the site beforehand, so that index.html exists as a page of the site when the
         // tested run names it as its header.
         ASSERT_EQ(fixtures::RunVortel({"--site=site"}, {.workDir = b.path()}).exitCode, 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir board;
    WriteBoardWithAFolder(board);
    // Has to run before the snapshot, or the links and files it makes would count as changes by
    // the run.
    if (c.prepare != nullptr) c.prepare(board, longName);
    const auto before = Snapshot(board);
    // After "-c" and the script, sh takes the next word as $0, so the scripts can start the
    // program without knowing its path. Their exec replaces the shell, and the exit code is the
    // program's own.
    const ProcessResult r =
        c.throughShell ? fixtures::RunProcess("/bin/sh", {c.args[0], c.args[1], VORTEL_BINARY},
                                              {.workDir = board.path()})
                       : RunVortel(c.args, {.workDir = board.path(), .env = c.env});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    // Without stopsAtItsOpen the progress message comes first, as the run has already begun when
    // it checks the target.
    EXPECT_EQ(r.err, std::string(c.stopsAtItsOpen ? "" : kProgress) +
                         "vortel: the listing would overwrite " + c.input +
                         ", which this run reads\r\n");
    EXPECT_EQ(Snapshot(board), before) << "a file changed, or one was left behind";
  }
}

// The path is built with an explicit length of 12, the 11 characters of the name and the NUL,
// since a constructor without a length would stop at the NUL. The escape sequences after it show
// that the message is passed on unaltered.
TEST(Stops, NameHoldingANulIsNeverOpened) {
  VORTEL_REQUIRE_FAKETIME();
  // The host's calls would end the name at the NUL and open the host's
  // password file; the name is refused whole, and files and pipes are told
  // it byte for byte.
  const std::string path = std::string("/etc/passwd\0", 12) + "\x1b]0;OWNED\a\x1b[2J";
  TempDir board;
  WriteBoard(board,
             {{{"FIRST", "", "Fine area", 0}, {kReadme}}, {{"X", path, "Trap", 0}, {}, false}});
  ProcessResult r = RunVortel({}, AtTime(board, kNow));
  // A catalogue's name is the area's path, the area's name and ".SL2". Joining std::strings keeps
  // the NUL, so the comparison covers the bytes after it.
  const std::string message = "Error opening " + path + "X.SL2.....\r\n";
  EXPECT_EQ(r.exitCode, 1);
  // The area before it is listed in full, and no heading for X appears, because the open fails
  // first.
  EXPECT_EQ(r.out, FirstArea().Text() + message);
  EXPECT_EQ(r.err, std::string(kProgress) + message);
}

TEST(Stops, ListingFileIsReplacedWholeAndLinksStayLinks) {
  VORTEL_REQUIRE_FAKETIME();
  Expected e = FirstArea();
  // GAMES adds one file of 1 kilobyte to FIRST's one of 2, hence 2 files and 3 kilobytes at the
  // close.
  e.Section("GAMES", "Games").Line(kGameLine).DirectoryTotals("1", "1 kilobyte(s)");
  e.Closing("2", "3 kilobyte(s)");
  std::string listing = e.Text();
  // The header sits after the dated line and its two empty lines.
  const std::string top = "Compiled on " + std::string(kCompiledOn) + ".\r\n\r\n\r\n";
  // The header's text goes in at the length of the preamble's opening, so that string must match
  // what Preamble produces or the insertion lands in the wrong place.
  listing.insert(top.size(), "Welcome\r\n");
  const std::string old = "The listing of yesterday\r\n";
  struct Case {
    const char* what;
    const char* target;                        // what follows the "*"
    // Keys are paths as Snapshot writes them. The first key is also the file whose permissions are
    // checked, so it must name the real file, not a link to it.
    std::map<std::string, std::string> after;  // files whose bytes change, by their new bytes
    void (*prepare)(const TempDir&);
    mode_t mode;  // of the file that ends up holding the listing
  };
  // A temporary name adds 15 characters, a dot in front and ".vortel-" with six more behind. That
  // makes 265, over the 255 bytes that common Linux file systems allow for a name.
  const std::string longName(250, 'N');
  // A new file gets 0644, which is 0666 less the umask of 022. The umask cannot produce 0604, so
  // that mode can only come from the file being replaced.
  const Case cases[] = {
      {"a new file", "NEW.TXT", {{"NEW.TXT", listing}}, nullptr, 0644},
      {"a name too long to make the temporary file's name from",
       "LONG.TXT",
       {{longName, listing}},
       [](const TempDir& b) {
         // The name is spelled out again because a lambda that becomes a function pointer cannot
         // capture longName.
         b.Write(std::string(250, 'N'), "The listing of yesterday\r\n");
         ASSERT_EQ(::symlink(std::string(250, 'N').c_str(), (b / "LONG.TXT").c_str()), 0);
       },
       0644},
      {"an existing file named in another letter case",
       "files.txt",
       {{"FILES.TXT", listing}},
       nullptr,
       0644},
      {"an existing file, its permissions kept",
       "FILES.TXT",
       {{"FILES.TXT", listing}},
       [](const TempDir& b) { ASSERT_EQ(::chmod((b / "FILES.TXT").c_str(), 0604), 0); },
       0604},
      {"a symbolic link to the last listing",
       "LATEST.TXT",
       {{"FILES.TXT", listing}},
       [](const TempDir& b) { ASSERT_EQ(::symlink("FILES.TXT", (b / "LATEST.TXT").c_str()), 0); },
       0644},
      {"a symbolic link to a file not made yet",
       "LATEST.TXT",
       {{"files/NEW.TXT", listing}},
       [](const TempDir& b) {
         // The link dangles until the run: the listing must appear at the place it points to, and
         // the link itself must remain.
         ASSERT_EQ(::symlink("files/NEW.TXT", (b / "LATEST.TXT").c_str()), 0);
       },
       0644},
      {"a file with a second name, which keeps the old bytes",
       "FILES.TXT",
       {{"FILES.TXT", listing}},
       [](const TempDir& b) {
         // OLD.TXT is missing from the expected changes, so it must keep the old bytes. Writing
         // into the existing file would change both names; putting a new file in its place changes
         // one.
         ASSERT_EQ(::link((b / "FILES.TXT").c_str(), (b / "OLD.TXT").c_str()), 0);
       },
       0644},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir board;
    WriteBoardWithAFolder(board);
    if (c.prepare != nullptr) c.prepare(board);
    // Starts from the real folder and alters only the listed files, so a link turned into a plain
    // file or a temporary file left behind fails the comparison as well.
    auto expected = Snapshot(board);
    for (const auto& [name, bytes] : c.after) expected[name] = bytes;
    ::umask(022);
    ProcessResult r = RunVortel({std::string("*") + c.target}, AtTime(board, kNow));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, kProgress);
    EXPECT_EQ(Snapshot(board), expected);
    struct stat st {};
    ASSERT_EQ(::stat((board / c.after.begin()->first).c_str(), &st), 0);
    // The mask drops the file type bits and keeps the permissions together with the set-id and
    // sticky bits.
    EXPECT_EQ(st.st_mode & 07777, c.mode);
  }
}

// Closes the console output of each stopped run below, also of the one where FILES.TXT did not
// exist before.
const char* const kLeftAsItWas = "vortel: the listing file FILES.TXT was left as it was\r\n";

TEST(Stops, StoppedRunKeepsTheLastWholeListing) {
  VORTEL_REQUIRE_FAKETIME();
  // Sound as it stands; the cases cut a byte from it or stop the run by a file size limit instead.
  const std::string whole = LoopyCatalogue(1, 1, {0, 2}, {0, 0}, 2, 0);
  std::vector<FileSpec> many;
  for (int i = 0; i < 3000; ++i) many.push_back({"F" + std::to_string(i) + ".ZIP", "A file", 8});
  struct Case {
    const char* what;
    std::string loopy;   // LOOPY's catalogue; "" leaves it missing
    const char* script;  // run by sh, with $0 the program
    int exitCode;
    const char* stopLine;      // how the console's line for the stop starts
    bool hadListing = true;    // FILES.TXT there before the run
    std::size_t files = 3000;  // in FIRST: enough to fill the write buffer
  };
  // In a POSIX sh, ulimit -f counts blocks of 512 bytes: 8 allows 4096 bytes, which 3000 files
  // exceed in the middle of the run. With a limit of 1 and a single file, the listing stays in the
  // write buffer and fails only when it is closed.
  const Case cases[] = {
      {"a run-time error", whole.substr(0, whole.size() - 1), "exec \"$0\" '*FILES.TXT'", 100,
       "Runtime error 100 "},
      {"a damaged catalogue", LoopyCatalogue(1, 1, {0, 2}, {0, 1}, 2, 0),
       "exec \"$0\" '*FILES.TXT'", 1, "LOOPY.SL2"},
      {"a missing catalogue", "", "exec \"$0\" '*FILES.TXT'", 1, "Error opening LOOPY.SL2....."},
      {"a listing past the file size limit", whole, "ulimit -f 8 && exec \"$0\" '*FILES.TXT'", 101,
       "Runtime error 101 "},
      {"a new listing, which is not made", whole.substr(0, whole.size() - 1),
       "exec \"$0\" '*FILES.TXT'", 100, "Runtime error 100 ", false},
      {"a short listing whose last bytes do not fit at its close", whole,
       "ulimit -f 1 && exec \"$0\" '*FILES.TXT'", 101, "Runtime error 101 closing the listing.",
       true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir board;
    WriteBoard(board, {{{"FIRST", "", "Fine area", 0},
                        std::vector<FileSpec>(many.begin(), many.begin() + c.files)},
                       {{"LOOPY", "", "Damaged area", 0}, {}, false}});
    // An empty string writes no file at all, which is the missing catalogue and not an empty one.
    if (!c.loopy.empty()) board.Write("LOOPY.SL2", c.loopy);
    if (c.hadListing) board.Write("FILES.TXT", "The listing of yesterday\r\n");
    const auto before = Snapshot(board);
    const ProcessResult r =
        fixtures::RunProcess("/bin/sh", {"-c", c.script, VORTEL_BINARY}, AtTime(board, kNow));
    // Writing past a file size limit raises SIGXFSZ, which kills a process by default. A zero here
    // shows that the run survived it and could report the error itself.
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exitCode, c.exitCode);
    EXPECT_EQ(Snapshot(board), before) << "the old listing kept, no temporary file left";
    // The stop's own line, for a run-time error its line in words, then the
    // word about the listing file.
    const std::string stop = r.err.substr(std::min(r.err.size(), std::string(kProgress).size()));
    // The cut above is limited to the length of the output, so a run that printed too little fails
    // in these checks rather than by an exception.
    EXPECT_EQ(r.err.rfind(kProgress, 0), 0u) << r.err;
    EXPECT_EQ(stop.rfind(c.stopLine, 0), 0u) << stop;
    // Without a line end, find gives npos, and adding 2 would wrap round to 1 and cut at a
    // meaningless place.
    ASSERT_NE(stop.find("\r\n"), std::string::npos) << stop;
    std::string after = stop.substr(stop.find("\r\n") + 2);
    // Exit codes from 100 up are run-time errors, which have one more line in words to remove; a
    // stop with code 1 goes straight on to the word about the listing file.
    if (c.exitCode >= 100) {
      EXPECT_EQ(after.rfind("vortel: ", 0), 0u) << after;
      after = after.substr(std::min(after.size(), after.find("\r\n") + 2));
    }
    EXPECT_EQ(after, kLeftAsItWas);
  }
}

// What a failed build leaves in the site folder must not keep the next build from writing there.
TEST(Stops, FailedSiteBuildLeavesAnIndexTheNextBuildReplaces) {
  TempDir board;
  WriteBoardWithAFolder(board);
  // A catalogue gone stops the build after its first area.
  const std::string games = fixtures::ReadFileBytes(board / "files/GAMES.SL2");
  ASSERT_EQ(::unlink((board / "files/GAMES.SL2").c_str()), 0);
  const ProcessResult failed = RunVortel({"--site=site"}, {.workDir = board.path()});
  EXPECT_EQ(failed.exitCode, 1);
  // The catalogue returns with the same bytes, so the only difference from a first build is what
  // the failed one left in site.
  board.Write("files/GAMES.SL2", games);
  const ProcessResult next = RunVortel({"--site=site"}, {.workDir = board.path()});
  EXPECT_EQ(next.exitCode, 0) << next.err;
  EXPECT_EQ(next.err, kProgress);
  // An area's title in the page shows that the second build wrote a real index, beyond merely
  // exiting with 0.
  EXPECT_NE(fixtures::ReadFileBytes(board / "site/index.html").find("Fine area"),
            std::string::npos);
}

// The files of folder whose names begin with prefix.
std::vector<std::string> Named(const TempDir& folder, const std::string& prefix) {
  // Names are relative to the folder, so a prefix without a slash also matches only at the top
  // level: anything below files/ begins with "files/".
  std::vector<std::string> names;
  for (const auto& [name, bytes] : Snapshot(folder)) {
    if (name.rfind(prefix, 0) == 0) names.push_back(name);
  }
  return names;
}

// Each case waits until the temporary file exists and sends the signal only then, so the kill
// falls inside the writing of the listing.
TEST(Stops, RunKilledWhileListingLeavesTheLastListingWhole) {
  // The header comes from standard input, which is held open: the run waits
  // there, its listing begun, until it is killed.
  struct Case {
    const char* what;
    int signal;
    bool temporaryLeft;  // only a kill that cannot be caught leaves it
    // Ignored when the run starts, as a caller that wants a failed write
    // told does: it stays so, and the run goes on to the end.
    bool ignored = false;
  };
  // SIGKILL cannot be caught, so the program has no chance to tidy up. The others here can be, and
  // must leave no temporary file behind.
  const Case cases[] = {
      {"SIGKILL", SIGKILL, true},
      {"SIGHUP", SIGHUP, false},
      {"SIGINT", SIGINT, false},
      {"SIGQUIT", SIGQUIT, false},
      {"SIGTERM", SIGTERM, false},
      {"SIGUSR1", SIGUSR1, false},
      {"SIGUSR2", SIGUSR2, false},
      {"SIGALRM", SIGALRM, false},
      {"SIGVTALRM", SIGVTALRM, false},
      {"SIGPROF", SIGPROF, false},
      {"SIGXCPU", SIGXCPU, false},
      {"SIGPIPE", SIGPIPE, false},
      {"SIGPIPE ignored", SIGPIPE, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir board;
    WriteBoardWithAFolder(board);
    const std::string old = fixtures::ReadFileBytes(board / "FILES.TXT");
    int in[2];
    ASSERT_EQ(::pipe(in), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child closes its copy of the pipe's write end. While any copy is open, a reader never
    // sees the end of the input, and the ignored case needs the parent's close to end the header.
    if (child == 0) {
      // As a shell would start it: every signal at its default.
      for (const Case& each : cases) ::signal(each.signal, SIG_DFL);
      // An ignored signal stays ignored across exec, so this reaches the program. It must follow
      // the loop above, which would set it back to the default.
      if (c.ignored) ::signal(c.signal, SIG_IGN);
      ::dup2(in[0], STDIN_FILENO);
      ::close(in[1]);
      int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, STDOUT_FILENO);
      ::dup2(null, STDERR_FILENO);
      // _exit leaves without running the exit handlers or flushing the output buffers that the
      // child copied from the test process.
      if (::chdir(board.path().c_str()) != 0) ::_exit(127);
      ::execl(VORTEL_BINARY, VORTEL_BINARY, "!", "*FILES.TXT", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(in[0]);
    // Thirteen bytes, with neither a line end nor a NUL. The pipe stays open after them, so the
    // run goes on waiting for the rest of the header.
    ASSERT_EQ(::write(in[1], "Half a header", 13), 13);
    std::vector<std::string> temporary;
    // Looks every 5 milliseconds, up to 1000 times, so a run that never begins its listing fails
    // after about 5 seconds instead of hanging the test.
    for (int i = 0; i < 1000 && temporary.empty(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      temporary = Named(board, ".FILES.TXT.vortel-");
    }
    ASSERT_EQ(temporary.size(), 1u) << "the listing is written beside its target";
    // The last six characters vary from run to run, so only the length, 24 in all, is compared.
    EXPECT_EQ(temporary[0].size(), std::string(".FILES.TXT.vortel-XXXXXX").size());
    ::kill(child, c.signal);
    if (c.ignored) {
      // Gives the signal time to do its harm, if it does any, before the input ends and the run
      // finishes normally.
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      ::close(in[1]);  // the header ends, and so does the run
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // Closed only after the child has ended; closing it earlier would end the header, and the run
    // might finish by itself before the signal took effect.
    if (!c.ignored) ::close(in[1]);
    if (c.ignored) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
      // The run went on to its end, so a new listing, which opens with this text, has taken the
      // place of the old one.
      EXPECT_EQ(fixtures::ReadFileBytes(board / "FILES.TXT").rfind("Compiled on ", 0), 0u);
    } else {
      // Tidying up must not hide the cause: the process still has to die by the signal it was
      // sent, so that its caller can see it.
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status;
      EXPECT_EQ(fixtures::ReadFileBytes(board / "FILES.TXT"), old);
    }
    // Safe to count now, since waitpid has returned and the program can no longer make or remove
    // files.
    EXPECT_EQ(Named(board, ".FILES.TXT.vortel-").size(), c.temporaryLeft ? 1u : 0u);
  }
}

// Thirty areas of forty files, ten to a page: some 160 files staged at once.
void WriteBoardOfManyPages(const TempDir& board) {
  std::vector<fixtures::BoardArea> areas;
  for (int a = 0; a < 30; ++a) {
    fixtures::BoardArea area{{"AREA" + std::to_string(a), "", "Area " + std::to_string(a)}, {}};
    for (int f = 0; f < 40; ++f) {
      area.files.push_back(
          {"F" + std::to_string(f) + ".ZIP", "File " + std::to_string(f), f, 126, 12, 1});
    }
    areas.push_back(area);
  }
  fixtures::WriteBoard(board, areas);
}

const std::vector<std::string> kManyPagesSite = {"--site=site", "--page-size=10"};

// The site's files, folders and their bytes.
std::map<std::string, std::string> SiteIn(const TempDir& board) {
  std::map<std::string, std::string> site;
  for (auto& [name, bytes] : Snapshot(board)) {
    if (name.rfind("site", 0) == 0) site.emplace(name, std::move(bytes));
  }
  return site;
}

// What a run leaves of its own below the board: files written beside
// their places, and the search index's folder before it is named.
std::vector<std::string> TemporariesIn(const TempDir& board) {
  std::vector<std::string> names;
  for (const auto& [name, bytes] : SiteIn(board)) {
    const std::string base = std::filesystem::path(name).filename().string();
    if ((base[0] == '.' && base.find(".vortel-") != std::string::npos) ||
        name.find(".search-new") != std::string::npos) {
      names.push_back(name);
    }
  }
  return names;
}

// Waits for child to stop or end: its status, or -1 when it does neither
// within half a minute (it is then killed).
int WaitForChild(pid_t child, int options) {
  for (int i = 0; i < 3000; ++i) {
    int status = 0;
    if (::waitpid(child, &status, options | WNOHANG) == child) return status;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  return -1;
}

TEST(Stops, SignalledSiteBuildLeavesThePublishedSiteAndNoTemporary) {
  if (fixtures::FakeTimeLibrary().empty()) GTEST_SKIP() << "libfaketime is not installed";
  // The site that a whole build makes, to compare the others with.
  TempDir reference;
  WriteBoardOfManyPages(reference);
  ASSERT_EQ(RunVortel(kManyPagesSite, AtTime(reference, kNow)).exitCode, 0);
  const auto whole = SiteIn(reference);
  // More than a handful: the run had 100 files staged when signalled.
  constexpr int kStagedWhenSignalled = 100;
  // The run stops itself at that point, for the test to signal it there.
  std::vector<std::string> environment = {"VORTEL_TEST_STOP_AFTER_TEMPORARIES=" +
                                          std::to_string(kStagedWhenSignalled)};
  for (char** e = environ; *e != nullptr; ++e) environment.emplace_back(*e);
  std::vector<char*> envp;
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  struct Case {
    const char* what;
    int signal;
    bool rebuild;  // a published site is there before
  };
  const Case cases[] = {
      {"SIGTERM, rebuild", SIGTERM, true},    {"SIGINT, rebuild", SIGINT, true},
      {"SIGHUP, rebuild", SIGHUP, true},      {"SIGQUIT, rebuild", SIGQUIT, true},
      {"SIGPIPE, rebuild", SIGPIPE, true},    {"SIGTERM, first build", SIGTERM, false},
      {"SIGINT, first build", SIGINT, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    WriteBoardOfManyPages(dir);
    if (c.rebuild) {
      ASSERT_EQ(RunVortel(kManyPagesSite, AtTime(dir, kNow)).exitCode, 0);
    }
    auto before = SiteIn(dir);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // As a shell would start it: every signal at its default.
      for (const Case& each : cases) ::signal(each.signal, SIG_DFL);
      int null = ::open("/dev/null", O_RDWR);
      ::dup2(null, STDIN_FILENO);
      ::dup2(null, STDOUT_FILENO);
      ::dup2(null, STDERR_FILENO);
      if (::chdir(dir.path().c_str()) != 0) ::_exit(127);
      ::execle(VORTEL_BINARY, VORTEL_BINARY, kManyPagesSite[0].c_str(), kManyPagesSite[1].c_str(),
               static_cast<char*>(nullptr), envp.data());
      ::_exit(127);
    }
    const int stopped = WaitForChild(child, WUNTRACED);
    ASSERT_TRUE(stopped != -1 && WIFSTOPPED(stopped)) << stopped;
    EXPECT_GE(TemporariesIn(dir).size(), std::size_t{kStagedWhenSignalled});
    ::kill(child, c.signal);
    ::kill(child, SIGCONT);
    const int status = WaitForChild(child, 0);
    EXPECT_TRUE(status != -1 && WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status;
    EXPECT_EQ(TemporariesIn(dir), std::vector<std::string>{});
    // A first build leaves the lock it took, and the folder that holds it.
    if (!c.rebuild) {
      before["site"] = "(folder)";
      before["site/vortel.lock"] = whole.at("site/vortel.lock");
    }
    EXPECT_EQ(SiteIn(dir), before) << "the published site changed";
    const ProcessResult next = RunVortel(kManyPagesSite, AtTime(dir, kNow));
    EXPECT_EQ(next.exitCode, 0) << next.err;
    EXPECT_EQ(SiteIn(dir), whole);
  }
}

// A site's page staged over an upload was not held against the uploads, as
// every other output is: an area kept in the site's own folder lists the
// page's name.
TEST(Stops, SitePageThatWouldTakeAnUploadsPlaceStopsTheBuild) {
  TempDir board;
  const FileSpec page{.fileName = "GAMES.HTML", .description = "A page", .fileSize = 1};
  WriteBoard(board, {{{"GAMES", "site/games/", "Games", 0}, {page}}});
  const ProcessResult r = RunVortel({"--site=site"}, {.workDir = board.path()});
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_EQ(r.err, std::string(kProgress) +
                       "vortel: the listing would overwrite site/games/GAMES.HTML, an "
                       "upload the board's catalogues list\r\n");
  EXPECT_EQ(fixtures::NamesIn(board / "site/games"), std::vector<std::string>{"GAMES.SL2"});
}

}  // namespace
}  // namespace vortel::e2e
