// Boards with something wrong, each run three ways: --keep-going (the
// listing goes on past an area that cannot be read), --audit (the board
// against its disk, one finding a line) and --audit --json. The outputs
// are laid out by hand from the rules.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "e2e/expected.h"
#include "fixtures/listing_schema.h"

namespace vortel::e2e {
namespace {

using fixtures::DataFileImage;
using fixtures::ProcessResult;
using fixtures::RunVortel;
using fixtures::TempDir;

// Runs the vortel program on small boards built in temporary folders and compares its exit code,
// listing, console text and audit with text written out by hand. Cases() pairs a function that
// writes a board with the results expected of it, and the three DamagedBoard tests run that
// function on a fresh TempDir before they start the program. AuditText and AuditJson wrap a case's
// findings and totals in the header, totals and closing lines. The TEST blocks after them cover
// single points: a clean board, the selection, escaped names, the notices for areas passed over,
// write errors and cleaning up.
constexpr const char* kNow = "2026-12-22 21:05:00";
// The same moment as kNow, as the listing's preamble spells it: 21:05 becomes 9:05 pm. Change one
// of the three constants and the other two must follow.
constexpr const char* kCompiledOn = "Tuesday, December 22, 2026 at 9:05 pm";
// Again the moment of kNow, now as the JSON's "generated" value. The offset +00:00 means the
// expected text takes the program's clock to be in UTC.
constexpr const char* kGenerated = "2026-12-22T21:05:00+00:00";

// 1,024 and 2,048 bytes in the catalogue.
const FileSpec kOne{.fileName = "ONE.ZIP",
                    .description = "First",
                    .fileSize = 8,
                    .year = 126,
                    .month = 12,
                    .day = 20};
// The size counts units of 128 bytes, so 16 gives 16 * 128 = 2,048 bytes, shown as 2.0K. The year
// counts from 1900, so 126 is 2026 and the line ends its date in 26.
const FileSpec kTwo{.fileName = "TWO.TXT",
                    .description = "Second",
                    .fileSize = 16,
                    .year = 126,
                    .month = 12,
                    .day = 10};
const FileSpec kAlpha{.fileName = "ALPHA.ZIP",
                      .description = "Alpha",
                      .fileSize = 8,
                      .year = 126,
                      .month = 12,
                      .day = 21};
const FileSpec kBeta{.fileName = "BETA.ZIP",
                     .description = "Beta",
                     .fileSize = 8,
                     .year = 126,
                     .month = 12,
                     .day = 11};

// One string a column: the name padded to 12, a mark (blank here), the size right-aligned in 9,
// "K", the date right-aligned in 12, three blanks, the description. Keep the widths when a value
// changes, as the listing is compared byte for byte.
const std::string kOneLine =
    "ONE.ZIP     "
    " "
    "      1.0"
    "K"
    "    12-20-26"
    "   "
    "First";
const std::string kTwoLine =
    "TWO.TXT     "
    " "
    "      2.0"
    "K"
    "    12-10-26"
    "   "
    "Second";
const std::string kAlphaLine =
    "ALPHA.ZIP   "
    " "
    "      1.0"
    "K"
    "    12-21-26"
    "   "
    "Alpha";
const std::string kBetaLine =
    "BETA.ZIP    "
    " "
    "      1.0"
    "K"
    "    12-11-26"
    "   "
    "Beta";

// An area's path that climbs far enough to leave any board's folder, as
// the board writes it, as a finding's field writes it, and in JSON.
constexpr const char* kUpToEtc = "..\\..\\..\\..\\..\\..\\..\\..\\..\\..\\etc\\";
// Each backslash of the path becomes the four characters \x5C in a finding. The source doubles the
// backslash so that the compiler does not take \x5C for an escape of its own.
constexpr const char* kUpToEtcField =
    "..\\x5C..\\x5C..\\x5C..\\x5C..\\x5C..\\x5C..\\x5C..\\x5C..\\x5C..\\x5Cetc\\x5C";
// The message is escaped as for a finding first and as JSON after that, so the backslash of \x5C
// is doubled: one backslash of the path ends as the five characters \\x5C.
constexpr const char* kUpToEtcJson =
    "..\\\\x5C..\\\\x5C..\\\\x5C..\\\\x5C..\\\\x5C..\\\\x5C..\\\\x5C..\\\\x5C..\\\\x5C.."
    "\\\\x5Cetc\\\\x5C";

// The wording for a single area. With two or more both noun and verb change, as
// PagesSayTheListingIsIncomplete expects: "2 areas could not be read and were passed over".
const std::string kPassedOverOne = "vortel: 1 area could not be read and was passed over\r\n";
// Kept without a line end because the same sentence serves as a listing line, a console line, a
// finding and a JSON message, and each of these adds its own ending.
const std::string kLoop =
    "b/B.SL2 is damaged: its tree reaches record 1 a second time (a loop or a shared subtree).";

// B's catalogue: ALPHA, record 1, is the root; BETA, its right, links back to it.
std::string LoopingCatalogue() {
  // Records count from 1, so the 2 in ALPHA's record leads to BETA and the 1 in BETA's leads back
  // to ALPHA. A walk from the root lists ALPHA, then BETA, and meets record 1 again, which is the
  // record number kLoop names.
  DataFileImage image;
  image.recordLength = 256;
  image.treeRoot = 1;
  image.records.push_back(fixtures::FileRecordBytes(kAlpha, 0, 2, 0));
  image.records.push_back(fixtures::FileRecordBytes(kBeta, 0, 1, 0));
  return image.Bytes();
}

// The audit's text: the header line, the findings, the totals of the seven
// kinds (damaged, missing, size, duplicate, orphan, link, unknown); totals
// not given are 0.
std::string AuditText(const std::vector<std::string>& findings, std::vector<int> totals) {
  std::string text = "finding\tarea\tfile\tdetail\n";
  for (const std::string& line : findings) text += line + "\n";
  const char* kinds[] = {"damaged", "missing", "size", "duplicate", "orphan", "link", "unknown"};
  // Most cases give five totals; the resize fills link and unknown with 0, so the loop below can
  // read seven. The vector is a copy, so the case's own list keeps its length. {0, 1} would give
  // "missing" a 1 and the other six kinds a 0.
  totals.resize(7, 0);
  for (int k = 0; k < 7; ++k)
    text += std::string("total\t\t") + kinds[k] + "\t" + std::to_string(totals[k]) + "\n";
  return text;
}

// The same report as JSON. The findings come in as finished JSON objects and are only joined and
// indented here, and the totals are in the order AuditText uses, since they are picked by index.
std::string AuditJson(const std::vector<std::string>& findings, std::vector<int> totals) {
  std::string text =
      std::string(
          "{\n  \"schemaVersion\": 1,\n  \"generator\": \"VORTEL 3.1\",\n  \"generated\": \"") +
      kGenerated + "\",\n  \"commandTail\": \"\",\n  \"findings\": [";
  // The comma goes in front of each finding but the first, so none trails after the last.
  for (std::size_t i = 0; i < findings.size(); ++i)
    text += (i == 0 ? "\n    " : ",\n    ") + findings[i];
  // With no findings the array closes on the line it opened, as []; otherwise the bracket gets a
  // line of its own.
  text += findings.empty() ? "]" : "\n  ]";
  totals.resize(7, 0);
  text +=
      ",\n  \"totals\": {\"damaged\": " + std::to_string(totals[0]) +
      ", \"missing\": " + std::to_string(totals[1]) + ", \"size\": " + std::to_string(totals[2]) +
      ", \"duplicate\": " + std::to_string(totals[3]) +
      ", \"orphan\": " + std::to_string(totals[4]) + ", \"link\": " + std::to_string(totals[5]) +
      ", \"unknown\": " + std::to_string(totals[6]) + "}";
  // Taken from the totals, not from the findings, so a case whose totals do not match its findings
  // gives a document that contradicts itself.
  bool clean = true;
  for (int n : totals) clean = clean && n == 0;
  return text + ",\n  \"clean\": " + (clean ? "true" : "false") + "\n}\n";
}

// One board and what the program should make of it. The same findings are given twice, as text
// lines and as JSON objects, in the same order; totals serves both forms. keepGoingExit is 1 where
// an area was passed over and 0 where the listing is whole, even if the audit has findings.
struct BoardCase {
  const char* name;
  std::function<void(const TempDir&)> write;
  int keepGoingExit;
  std::string listing;  // --keep-going
  std::string console;  // --keep-going, after the progress message
  std::vector<std::string> findings, jsonFindings;
  std::vector<int> totals;
};

std::vector<BoardCase> Cases() {
  // A fine area: ONE.ZIP, on disk at its size.
  auto fineA = [](const TempDir& board) { board.Write("a/one.zip", std::string(1024, 'x')); };
  const Expected areaA =
      Expected().Section("A", "Area A").Line(kOneLine).DirectoryTotals("1", "1 kilobyte(s)");
  // Puts a listing together: preamble, sections, an optional message line, closing totals. The
  // message comes after all the sections, so this fits a board whose unreadable area is the last
  // one; DamagedCatalogue, where it is the first, builds its listing by hand.
  auto text = [](std::initializer_list<Expected> parts, const std::string& message,
                 std::string_view count, std::string_view total) {
    std::string listing = Expected().Preamble(kCompiledOn).Text();
    for (const Expected& part : parts) listing += part.Text();
    if (!message.empty()) listing += LineText(message);
    return listing + ClosingText(count, total);
  };
  // ListingFileIsReplacedWhenTheRunEnds takes the first entry by its index and needs a board with
  // an area passed over, so MissingCatalogue has to stay in front.
  return {
      {"MissingCatalogue",
       [&](const TempDir& board) {
         // The false after B's empty file list leaves the catalogue b/B.SL2 unwritten, which is
         // what makes opening it fail.
         WriteBoard(board,
                    {{{"A", "a/", "Area A", 0}, {kOne}}, {{"B", "b/", "Area B", 0}, {}, false}});
         // The disk has one.zip and the catalogue ONE.ZIP. As neither a missing file nor an orphan
         // is expected, names must be matched without regard to letter case.
         fineA(board);
       },
       1,
       text({areaA}, "Error opening b/B.SL2.....", "1", "1 kilobyte(s)"),
       "Error opening b/B.SL2.....\r\n" + kPassedOverOne,
       {"damaged\tB\t\tError opening b/B.SL2....."},
       {R"({"finding": "damaged", "area": "B", "message": "Error opening b/B.SL2.....", "number": 1})"},
       {1, 0, 0, 0, 0}},
      {"DamagedCatalogue",
       [&](const TempDir& board) {
         WriteBoard(board,
                    {{{"B", "b/", "Area B", 0}, {}, false}, {{"A", "a/", "Area A", 0}, {kOne}}});
         // Takes the place of the catalogue that false left out above. B comes before A here, so
         // the listing must go on after the damage to reach A.
         board.Write("b/B.SL2", LoopingCatalogue());
         board.Write("b/alpha.zip", std::string(1024, 'a'));
         // 1,000 bytes still need 8 units of 128, the size BETA has in the catalogue, so no size
         // finding is due. Nor are the two files orphans: the expected audit holds the damage
         // alone.
         board.Write("b/BETA.ZIP", std::string(1000, 'b'));
         fineA(board);
       },
       // What B listed before its loop counts; its totals block is not written.
       1,
       [&] {
         // B's section ends in the loop message with no totals block. ALPHA, BETA and ONE.ZIP at
         // 1,024 bytes each make the closing 3 files and 3 kilobytes.
         std::string listing = Expected()
                                   .Preamble(kCompiledOn)
                                   .Section("B", "Area B")
                                   .Line(kAlphaLine)
                                   .Line(kBetaLine)
                                   .Line(kLoop)
                                   .Text();
         return listing + areaA.Text() + ClosingText("3", "3 kilobyte(s)");
       }(),
       kLoop + "\r\n" + kPassedOverOne,
       {"damaged\tB\t\t" + kLoop},
       {R"({"finding": "damaged", "area": "B", "message": ")" + kLoop + R"(", "number": 1})"},
       {1, 0, 0, 0, 0}},
      {"MissingFiles",
       [&](const TempDir& board) {
         // TWO.TXT is listed but not put on disk. The plain listing does not mind: it counts 1,024
         // + 2,048 bytes as 3 kilobytes and exits with 0, and only the audit tells of the gap.
         WriteBoard(board, {{{"A", "a/", "Area A", 0}, {kOne, kTwo}}});
         fineA(board);
       },
       0,
       text({Expected()
                 .Section("A", "Area A")
                 .Line(kOneLine)
                 .Line(kTwoLine)
                 .DirectoryTotals("2", "3 kilobyte(s)")},
            "", "2", "3 kilobyte(s)"),
       "",
       {"missing\tA\tTWO.TXT\t"},
       {R"({"finding": "missing", "area": "A", "file": "TWO.TXT"})"},
       {0, 1, 0, 0, 0}},
      {"Orphans",
       [&](const TempDir& board) {
         WriteBoard(board, {{{"A", "a/", "Area A", 0}, {kOne}}});
         fineA(board);
         // The catalogue itself and a folder are no orphans.
         board.Write("a/zz-new.dat", "new");
         // Written after zz-new.dat but expected before it, so the order of the findings must not
         // depend on the order in which the files were made. An empty file counts as an orphan
         // too.
         board.Write("a/Extra.TXT", "");
         std::filesystem::create_directories(board / "a/sub");
       },
       0,
       text({areaA}, "", "1", "1 kilobyte(s)"),
       "",
       {"orphan\tA\tExtra.TXT\t", "orphan\tA\tzz-new.dat\t"},
       {R"({"finding": "orphan", "area": "A", "file": "Extra.TXT"})",
        R"({"finding": "orphan", "area": "A", "file": "zz-new.dat"})"},
       {0, 0, 0, 0, 2}},
      {"SizeMismatch",
       [&](const TempDir& board) {
         // fineA is not called here: where letter case counts on disk, its one.zip would stand
         // beside ONE.ZIP as a second file.
         WriteBoard(board, {{{"A", "a/", "Area A", 0}, {kOne, kTwo}}});
         // 897 bytes lie within ONE's last 128-byte unit; 1,920 are a unit short of TWO's.
         board.Write("a/ONE.ZIP", std::string(897, 'x'));
         // 1,920 bytes are 15 units and the catalogue says 16. ONE's 897 bytes are one more than 7
         // units (896), so they round up to the 8 it is listed with.
         board.Write("a/two.txt", std::string(1920, 'x'));
       },
       0,
       text({Expected()
                 .Section("A", "Area A")
                 .Line(kOneLine)
                 .Line(kTwoLine)
                 .DirectoryTotals("2", "3 kilobyte(s)")},
            "", "2", "3 kilobyte(s)"),
       "",
       {"size\tA\tTWO.TXT\tcatalogue 2048 bytes, disk 1920 bytes"},
       {R"({"finding": "size", "area": "A", "file": "TWO.TXT", "catalogueBytes": 2048, "diskBytes": 1920})"},
       {0, 0, 1, 0, 0}},
      {"Duplicates",
       [&](const TempDir& board) {
         // The second entry is the finding, and it names the area of the first. The listing still
         // counts both, hence 2 files and 2 kilobytes although the disk holds one.
         WriteBoard(board, {{{"A", "a/", "Area A", 0}, {kOne, kOne}}});
         fineA(board);
       },
       0,
       text({Expected()
                 .Section("A", "Area A")
                 .Line(kOneLine)
                 .Line(kOneLine)
                 .DirectoryTotals("2", "2 kilobyte(s)")},
            "", "2", "2 kilobyte(s)"),
       "",
       {"duplicate\tA\tONE.ZIP\talso listed in A"},
       {R"({"finding": "duplicate", "area": "A", "file": "ONE.ZIP", "firstArea": "A"})"},
       {0, 0, 0, 1, 0}},
      {"FolderSharedByTwoAreas",
       [&](const TempDir& board) {
         // Only B lists TWO.TXT, yet it must not become an orphan of A: a file in a shared folder
         // is an orphan only if none of the areas that use the folder lists it. ONE.ZIP is in
         // both, so it is told as a duplicate at B, the later one.
         WriteBoard(board,
                    {{{"A", "f/", "Area A", 0}, {kOne}}, {{"B", "f/", "Area B", 0}, {kTwo, kOne}}});
         board.Write("f/one.zip", std::string(1024, 'x'));
         board.Write("f/two.txt", std::string(2048, 'x'));
         board.Write("f/orphan.txt", "");
       },
       0,
       text({areaA, Expected()
                        .Section("B", "Area B")
                        .Line(kTwoLine)
                        .Line(kOneLine)
                        .DirectoryTotals("2", "3 kilobyte(s)")},
            "", "3", "4 kilobyte(s)"),
       "",
       // A folder's orphans are told with the first area that keeps its files there.
       {"orphan\tA\torphan.txt\t", "duplicate\tB\tONE.ZIP\talso listed in A"},
       {R"({"finding": "orphan", "area": "A", "file": "orphan.txt"})",
        R"({"finding": "duplicate", "area": "B", "file": "ONE.ZIP", "firstArea": "A"})"},
       {0, 0, 0, 1, 1}},
      // A link is followed only into the board: TWO.TXT and away.lnk lead
      // out of it and are told as links, never sized; near.lnk leads to a
      // file of the board and is an orphan like any file.
      {"LinksOutOfTheBoard",
       [&](const TempDir& board) {
         WriteBoard(board, {{{"A", "a/", "Area A", 0}, {kOne, kTwo}}});
         fineA(board);
         std::filesystem::create_symlink("/etc/passwd", board / "a/TWO.TXT");
         std::filesystem::create_symlink("/etc/passwd", board / "a/away.lnk");
         // The target is relative and resolves from a/, to the board's own one.zip. In the
         // expected order the listed TWO.TXT comes first, then the orphan, then the link that is
         // not listed, so near.lnk stands before away.lnk.
         std::filesystem::create_symlink("one.zip", board / "a/near.lnk");
       },
       0,
       text({Expected()
                 .Section("A", "Area A")
                 .Line(kOneLine)
                 .Line(kTwoLine)
                 .DirectoryTotals("2", "3 kilobyte(s)")},
            "", "2", "3 kilobyte(s)"),
       "",
       {"link\tA\tTWO.TXT\tleads out of the board, to /etc/passwd; not followed",
        "orphan\tA\tnear.lnk\t",
        "link\tA\taway.lnk\tnot listed; leads out of the board, to /etc/passwd; not followed"},
       {R"({"finding": "link", "area": "A", "file": "TWO.TXT", "target": "/etc/passwd"})",
        R"({"finding": "orphan", "area": "A", "file": "near.lnk"})",
        R"({"finding": "link", "area": "A", "file": "away.lnk", "target": "/etc/passwd"})"},
       {0, 0, 0, 0, 1, 2, 0}},
      // An area's folder that is a link out of the board is not read: no
      // file of /etc is an orphan, even with the catalogue missing.
      {"AreaFolderLinkedOutOfTheBoard",
       [&](const TempDir& board) {
         // The link is made first because creating it fails once b exists. The false for B below
         // also keeps a catalogue from being written through the link into /etc.
         std::filesystem::create_directory_symlink("/etc", board / "b");
         WriteBoard(board,
                    {{{"A", "a/", "Area A", 0}, {kOne}}, {{"B", "b/", "Area B", 0}, {}, false}});
         fineA(board);
       },
       1,
       text({areaA}, "Error opening b/B.SL2.....", "1", "1 kilobyte(s)"),
       "Error opening b/B.SL2.....\r\n" + kPassedOverOne,
       {"damaged\tB\t\tError opening b/B.SL2....."},
       {R"({"finding": "damaged", "area": "B", "message": "Error opening b/B.SL2.....", "number": 1})"},
       {1, 0, 0, 0, 0}},
      // The same by a path that climbs out of the board's folder.
      {"AreaFolderUpOutOfTheBoard",
       [&](const TempDir& board) {
         // The listing and the console show the path with its backslashes as they are; in the
         // findings they are escaped, hence the three spellings of kUpToEtc.
         WriteBoard(board, {{{"A", "a/", "Area A", 0}, {kOne}},
                            {{"B", kUpToEtc, "Area B", 0}, {}, false}});
         fineA(board);
       },
       1,
       text({areaA}, "Error opening " + std::string(kUpToEtc) + "B.SL2.....", "1", "1 kilobyte(s)"),
       "Error opening " + std::string(kUpToEtc) + "B.SL2.....\r\n" + kPassedOverOne,
       {"damaged\tB\t\tError opening " + std::string(kUpToEtcField) + "B.SL2....."},
       {R"({"finding": "damaged", "area": "B", "message": "Error opening )" +
        std::string(kUpToEtcJson) + R"(B.SL2.....", "number": 1})"},
       {1, 0, 0, 0, 0}},
      // The same by a path from the root.
      {"AreaFolderFromTheRoot",
       [&](const TempDir& board) {
         WriteBoard(board,
                    {{{"A", "a/", "Area A", 0}, {kOne}}, {{"B", "/etc/", "Area B", 0}, {}, false}});
         fineA(board);
       },
       1,
       text({areaA}, "Error opening /etc/B.SL2.....", "1", "1 kilobyte(s)"),
       "Error opening /etc/B.SL2.....\r\n" + kPassedOverOne,
       {"damaged\tB\t\tError opening /etc/B.SL2....."},
       {R"({"finding": "damaged", "area": "B", "message": "Error opening /etc/B.SL2.....", "number": 1})"},
       {1, 0, 0, 0, 0}},
      // A catalogue that is read, in a folder out of the board: whether its
      // files are on disk is unknown, not missing.
      {"CatalogueInAFolderOutOfTheBoard",
       [&](const TempDir& board) {
         // Static, so that the folder is still there when the program runs: a local one would be
         // removed as this function returns and leave the link pointing at nothing. The three
         // tests of this case therefore share it when they run in one process.
         static const TempDir outside;
         // The file is there at just the size TWO.TXT is listed with, so a program that looked
         // through the link would report nothing at all.
         outside.Write("two.txt", std::string(2048, 'x'));
         // Has to come before WriteBoard, which writes B's catalogue through the link into the
         // outside folder. Afterwards b would be a real folder and making the link would fail.
         std::filesystem::create_directory_symlink(outside.path(), board / "b");
         WriteBoard(board,
                    {{{"A", "a/", "Area A", 0}, {kOne}}, {{"B", "b/", "Area B", 0}, {kTwo}}});
         fineA(board);
       },
       0,
       text(
           {areaA,
            Expected().Section("B", "Area B").Line(kTwoLine).DirectoryTotals("1", "2 kilobyte(s)")},
           "", "2", "3 kilobyte(s)"),
       "",
       {"unknown\tB\tTWO.TXT\tits folder lies outside the board"},
       {R"({"finding": "unknown", "area": "B", "file": "TWO.TXT", "reason": "its folder lies outside the board"})"},
       {0, 0, 0, 0, 0, 0, 1}},
  };
}

// Holds no state of its own: each test writes its board anew from the parameter, so no run sees
// files that another one left.
class DamagedBoard : public ::testing::TestWithParam<BoardCase> {};

TEST_P(DamagedBoard, KeepGoingListsTheRest) {
  VORTEL_REQUIRE_FAKETIME();
  const BoardCase& c = GetParam();
  TempDir board;
  c.write(board);
  const ProcessResult r = RunVortel({"--keep-going"}, AtTime(board, kNow));
  EXPECT_EQ(r.exitCode, c.keepGoingExit);
  EXPECT_EQ(r.out, c.listing);
  // The progress message comes first, then the error of the area passed over and the count. Cases
  // with a readable catalogue in each area have an empty console, so only the progress message
  // remains.
  EXPECT_EQ(r.err, std::string(kProgress) + c.console);
}

TEST_P(DamagedBoard, AuditTellsEachFinding) {
  VORTEL_REQUIRE_FAKETIME();
  const BoardCase& c = GetParam();
  TempDir board;
  c.write(board);
  const ProcessResult r = RunVortel({"--audit", "--quiet"}, AtTime(board, kNow));
  // Each board in Cases has at least one finding, and a finding of any kind gives 10, also where
  // --keep-going alone exits with 0, as for Orphans.
  EXPECT_EQ(r.exitCode, 10);
  EXPECT_EQ(r.out, AuditText(c.findings, c.totals));
}

TEST_P(DamagedBoard, AuditAsJsonFitsTheSchema) {
  VORTEL_REQUIRE_FAKETIME();
  const BoardCase& c = GetParam();
  TempDir board;
  c.write(board);
  fixtures::ProcessOptions options = AtTime(board, kNow);
  // The output goes to a file because the schema check reads one. It lies in the board's top
  // folder, which is no area's folder in these cases, so the audit does not report its own output
  // as an orphan.
  options.stdoutPath = board / "audit.json";
  const ProcessResult r = RunVortel({"--audit", "--json", "--quiet"}, options);
  EXPECT_EQ(r.exitCode, 10);
  EXPECT_EQ(fixtures::ReadFileBytes(board / "audit.json"), AuditJson(c.jsonFindings, c.totals));
  EXPECT_EQ(fixtures::SchemaMisfit(board / "audit.json", fixtures::JsonForm::Audit), "");
}

// The case names become part of the test names, so they must be unique and hold nothing but
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Boards, DamagedBoard, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Audit, CleanBoardExitsZero) {
  VORTEL_REQUIRE_FAKETIME();
  TempDir board;
  WriteBoard(board, {{{"A", "a/", "Area A", 0}, {kOne}}});
  // 1,000 bytes lie between 897 and 1,024, the range that fills 8 units, so a clean board need not
  // match the catalogue to the byte.
  board.Write("a/one.zip", std::string(1000, 'x'));
  const ProcessResult r = RunVortel({"--audit", "--quiet"}, AtTime(board, kNow));
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, AuditText({}, {0, 0, 0, 0, 0}));
  EXPECT_EQ(r.err, "");
}

// The selection holds: an area left out is not audited, and one above the
// access level neither.
TEST(Audit, KeepsToTheSelection) {
  VORTEL_REQUIRE_FAKETIME();
  TempDir board;
  // TWO.TXT is on disk in neither B nor C, so auditing either would add a missing finding and turn
  // the exit code into 10. B is left out by -B, C by its level of 300.
  WriteBoard(board, {{{"A", "a/", "Area A", 0}, {kOne}},
                     {{"B", "b/", "Area B", 0}, {kTwo}},
                     {{"C", "c/", "Area C", 300}, {kTwo}}});
  board.Write("a/one.zip", std::string(1024, 'x'));
  const ProcessResult r = RunVortel({"--audit", "--quiet", "-B"}, AtTime(board, kNow));
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, AuditText({}, {0, 0, 0, 0, 0}));
}

// Names from the disk are written so that each finding stays one line.
TEST(Audit, OrphanNamesWithControlsAndOtherBytesAreEscaped) {
  VORTEL_REQUIRE_FAKETIME();
  TempDir board;
  WriteBoard(board, {{{"A", "a/", "Area A", 0}, {}}});
  board.Write("a/tab\there", "");
  // A letter in valid UTF-8, which stays as it is. The lone byte E9 in the next name is not valid
  // UTF-8 and is written as \xE9.
  board.Write("a/caf\xC3\xA9", "");
  board.Write("a/raw\xE9", "");
  // C2 9B is valid UTF-8 but stands for a control character, so both bytes are escaped. The
  // literal is split because the compiler would read the 2 as a further digit of \x9B.
  board.Write(
      "a/csi\xC2\x9B"
      "2J",
      "");
  const ProcessResult r = RunVortel({"--audit", "--quiet"}, AtTime(board, kNow));
  EXPECT_EQ(r.exitCode, 10);
  // The tab in the last name must become \x09, since a bare one would start a new column of the
  // finding.
  EXPECT_EQ(r.out, AuditText({"orphan\tA\tcaf\xC3\xA9\t", "orphan\tA\tcsi\\xC2\\x9B2J\t",
                              "orphan\tA\traw\\xE9\t", "orphan\tA\ttab\\x09here\t"},
                             {0, 0, 0, 0, 4}));
}

TEST(KeepGoing, JsonNamesTheAreasPassedOver) {
  VORTEL_REQUIRE_FAKETIME();
  TempDir board;
  WriteBoard(board, {{{"A", "a/", "Area A", 0}, {kOne}}, {{"B", "b/", "Area B", 0}, {}, false}});
  // Both forms write to the same out.json, so the second run must replace what the first one left.
  for (const char* form : {"--json", "--json-lines"}) {
    fixtures::ProcessOptions options = AtTime(board, kNow);
    options.stdoutPath = board / "out.json";
    const ProcessResult r = RunVortel({"--keep-going", "--quiet", "--no-disk", form}, options);
    EXPECT_EQ(r.exitCode, 1) << form;
    const std::string doc = fixtures::ReadFileBytes(board / "out.json");
    const std::string skipped =
        R"({"area": "B", "message": "Error opening b/B.SL2.....", "number": 1})";
    if (std::string(form) == "--json") {
      // Looks for the end of the document only: "complete" and "skipped" are its last members. The
      // part before is left to the schema check.
      EXPECT_NE(
          doc.find(",\n  \"complete\": false,\n  \"skipped\": [\n    " + skipped + "\n  ]\n}\n"),
          std::string::npos)
          << doc;
    } else {
      // With --json-lines the same facts sit in the closing "end" record. Its totals are those of
      // A alone: 1 file, 8 * 128 = 1,024 bytes, 1 kilobyte.
      EXPECT_NE(
          doc.find(
              R"({"type": "end", "count": 1, "totalKb": 1, "totalBytes": 1024, "complete": false, "skipped": [)" +
              skipped + "]}\n"),
          std::string::npos)
          << doc;
    }
    EXPECT_EQ(fixtures::SchemaMisfit(board / "out.json", std::string(form) == "--json-lines"), "")
        << form;
  }
}

// A run that passed over an area went to its end: its listing replaces the
// file named with "*", as a complete one does.
TEST(KeepGoing, ListingFileIsReplacedWhenTheRunEnds) {
  VORTEL_REQUIRE_FAKETIME();
  const BoardCase c = Cases()[0];
  TempDir board;
  c.write(board);
  // The old text lets the comparison tell a replaced file from one left alone or added to.
  board.Write("FILES.TXT", "the listing before\r\n");
  const ProcessResult r = RunVortel({"--keep-going", "*FILES.TXT"}, AtTime(board, kNow));
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(fixtures::ReadFileBytes(board / "FILES.TXT"), c.listing);
}

// The site's index and the web page say how many areas could not be read,
// and name each one.
TEST(KeepGoing, PagesSayTheListingIsIncomplete) {
  VORTEL_REQUIRE_FAKETIME();
  TempDir board;
  // Two unreadable areas instead of one, to check the plural and that both are named, in the order
  // of the board.
  WriteBoard(board, {{{"A", "a/", "Area A", 0}, {kOne}},
                     {{"B", "b/", "Area B", 0}, {}, false},
                     {{"C", "c/", "Area C", 0}, {}, false}});
  const std::string notice =
      "<div class=\"incomplete\" role=\"alert\"><strong>This listing is incomplete: 2 areas could "
      "not "
      "be read.</strong>\n<ul>\n<li>B: Error opening b/B.SL2.....</li>\n<li>C: Error opening "
      "c/C.SL2.....</li>\n</ul></div>\n";
  const ProcessResult site = RunVortel({"--keep-going", "--site=site"}, AtTime(board, kNow));
  EXPECT_EQ(site.exitCode, 1);
  EXPECT_NE(fixtures::ReadFileBytes(board / "site/index.html").find(notice), std::string::npos);
  const ProcessResult page = RunVortel({"--keep-going", "--html"}, AtTime(board, kNow));
  EXPECT_EQ(page.exitCode, 1);
  EXPECT_NE(page.out.find(notice), std::string::npos);
  // Each error is told as its area is reached; the count comes once, after the last.
  EXPECT_EQ(page.err, std::string(kProgress) +
                          "Error opening b/B.SL2.....\r\nError opening c/C.SL2.....\r\n" +
                          "vortel: 2 areas could not be read and were passed over\r\n");
}

// A stop that is no fault of an area's catalogue still ends the run.
TEST(KeepGoing, WriteErrorStillEndsTheRun) {
  VORTEL_REQUIRE_FAKETIME();
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  TempDir board;
  WriteBoard(board, {{{"A", "a/", "Area A", 0}, {kOne}}, {{"B", "b/", "Area B", 0}, {}, false}});
  // Writing to /dev/full fails as on a full disk. The 101 must not become the 1 of an area passed
  // over, though B's catalogue is missing as well.
  const ProcessResult r = RunVortel({"--keep-going", "--quiet", "*/dev/full"}, AtTime(board, kNow));
  EXPECT_EQ(r.exitCode, 101);
}

// The boards above link area folders to places outside them, /etc among
// them; cleaning a test's folder once made /etc unreadable to all but root.
TEST(Audit, CleaningABoardLeavesAFolderItLinksToAsItWas) {
  TempDir outside;
  // Sets a known mode first, so that the check at the end has an exact value to compare with.
  ASSERT_EQ(::chmod(outside.path().c_str(), 0755), 0);
  {
    // The inner block ends the board's life, and with it runs its cleanup, before the outside
    // folder is looked at. That folder is declared earlier and so outlives it.
    TempDir board;
    std::filesystem::create_directory_symlink(outside.path(), board / "b");
  }
  struct stat st {};
  ASSERT_EQ(::stat(outside.path().c_str(), &st), 0);
  // The mask keeps the permission bits with setuid, setgid and sticky and drops the file type,
  // which st_mode also holds.
  EXPECT_EQ(st.st_mode & 07777, 0755u);
}

}  // namespace
}  // namespace vortel::e2e
