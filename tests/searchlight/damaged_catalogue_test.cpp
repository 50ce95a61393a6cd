// Damaged FILEDIR.SL2 and file catalogues, run whole in-process on a board in
// memory: each ends with error 100, the one-line damage message and exit
// code 1, or a complete listing, and never crashes or hangs.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "e2e/expected.h"
#include "fixtures/expected_console.h"
#include "fixtures/memory_host.h"
#include "fixtures/sanitized.h"
#include "fixtures/sl2_writer.h"
#include "run/run_context.h"

namespace vortel::fixtures {
namespace {

using e2e::ClosingText;
using e2e::LineText;
using e2e::SectionText;
using e2e::TotalsText;

// Listing pieces, laid out by hand from the listing's rules.
const std::string kPreamble = e2e::PreambleText("Tuesday, December 22, 2026 at 9:05 pm");

// Directory A lists one file; B is the one that gets damaged.
const std::string kSectionA = SectionText("A", "Area A") +
                              LineText("ONE.ZIP          200.0K     6-05-92   First") +
                              TotalsText("1", "200 kilobyte(s)");
const std::string kTwo = LineText("TWO.TXT            1.0K    12-20-26   Second");
const std::string kThree = LineText("THREE.TXT          2.0K    12-21-26   Third");
const std::string kSectionBHead = SectionText("B", "Area B");
const std::string kProgress(e2e::kProgress);

std::vector<DirectorySpec> Directories() {
  return {{"A", "", "Area A", 0}, {"B", "", "Area B", 0}};
}
// In name order TWO (record 1) then THREE (record 2, the root's right);
// by date THREE then TWO.
DataFileImage CatalogueB(std::uint16_t recordLength = 256) {
  return MakeFileCatalogue(
      {{"TWO.TXT", "Second", 8, 26, 12, 20}, {"THREE.TXT", "Third", 16, 26, 12, 21}},
      TreeShape::Balanced, recordLength);
}

struct Board {
  DataFileImage filedir = MakeDirectoryCatalogue(Directories());
  DataFileImage b = CatalogueB();
  std::string filedirBytes;       // when set, used instead of filedir
  std::string bBytes;             // when set, used instead of b
  std::uint64_t bSparseSize = 0;  // when set, b's bytes then zeros up to this size
};

struct Outcome {
  int exitCode;
  std::string listing, console, report;
};

// How the catalogues are read: through a mapping of the whole file, the
// same with the tree walked by name in pieces on threads (every catalogue
// cut, into pieces of a record), or block by block.
enum class ReadPath { Mapped, InPieces, Read };

Outcome RunBoard(const Board& board, const std::vector<std::string>& args,
                 ReadPath path = ReadPath::Read) {
  MemoryFileSystem files;
  files.mappings = path != ReadPath::Read;
  files.AddFile("FILEDIR.SL2",
                board.filedirBytes.empty() ? board.filedir.Bytes() : board.filedirBytes);
  files.AddFile("A.SL2", MakeFileCatalogue({{"ONE.ZIP", "First", 1600, 92, 6, 5}}).Bytes());
  std::string b = board.bBytes.empty() ? board.b.Bytes() : board.bBytes;
  if (board.bSparseSize != 0) {
    files.AddSparseFile("B.SL2", std::move(b), board.bSparseSize);
  } else {
    files.AddFile("B.SL2", std::move(b));
  }
  platform::FixedClock clock(FixedTestMoment());
  CaptureConsole console;
  const platform::WalkThreads walk =
      path == ReadPath::InPieces ? platform::WalkThreads{.workers = 2, .from = 1, .pieceRecords = 1}
                                 : platform::WalkThreads{};
  const int exitCode = Main({files, clock, console, walk}, args);
  EXPECT_EQ(files.OpenHandles(), 0u);
  return {exitCode, files.standardOutput, console.console, console.report};
}

std::string Truncated(const DataFileImage& image, std::size_t size) {
  return image.Bytes().substr(0, size);
}

// 4 KiB written of a catalogue that claims 64 GiB, whose one record (record
// 1, the root) links to itself.
void SparseSelfLoop(Board& b, std::uint16_t recordLength, bool leftLink) {
  DataFileImage image;
  image.recordLength = recordLength;
  image.treeRoot = 1;
  std::vector<std::uint8_t> record =
      recordLength >= 256 ? FileRecordBytes({"LOOP.ZIP", "Loops", 8, 26, 12, 20}, 0, 0, 0)
                          : std::vector<std::uint8_t>(recordLength, 0);
  record.resize(recordLength);
  SetLinks(record, leftLink ? 1 : 0, leftLink ? 0 : 1);
  image.records.push_back(record);
  b.bBytes = image.Bytes();
  b.bBytes.resize(4096, '\0');
  b.bSparseSize = std::uint64_t{64} << 30;
}

// The record whose position is 4 GiB past record 2's with 256-byte records.
constexpr std::int32_t kRecordAt4GiBPastRecord2 = 16777218;

struct DamageCase {
  const char* name;
  std::function<void(Board&)> damage;
  std::vector<std::string> args;
  int exitCode;
  std::string listing;
  std::string report;   // the run-time error report on standard output
  std::string console;  // after the progress message, if the listing was begun
};

const std::string kBDamaged = "B.SL2 is damaged: ";
std::string TreeReachesAgain(int n) {
  return "its tree reaches record " + std::to_string(n) +
         " a second time (a loop or a shared subtree).";
}
std::string ChainReachesAgain(int n) {
  return "its date chain reaches record " + std::to_string(n) + " a second time (a loop).";
}

std::string TooShortForLinks(int length, const std::string& walk, int end) {
  return "its records are " + std::to_string(length) + (length == 1 ? " byte" : " bytes") +
         " long, too short for the links of its " + walk + " (" + std::to_string(end) + " bytes).";
}

std::vector<DamageCase> Cases() {
  return {
      // Too short for the header and root block.
      {"FiledirOf140Bytes",
       [](Board& b) { b.filedirBytes = Truncated(b.filedir, 140); },
       {},
       100,
       "",
       "Runtime error 100 reading the root block of FILEDIR.SL2.\r\n",
       ""},
      {"FiledirOf11Bytes",
       [](Board& b) { b.filedirBytes = Truncated(b.filedir, 11); },
       {},
       100,
       "",
       "Runtime error 100 reading the header of FILEDIR.SL2.\r\n",
       ""},
      {"CatalogueOf140Bytes",
       [](Board& b) { b.bBytes = Truncated(b.b, 140); },
       {},
       100,
       kPreamble + kSectionA,
       "Runtime error 100 reading the root block of B.SL2.\r\n",
       kProgress},
      // A record past the end, by one byte and by far.
      {"LastRecordShortByOneByte",
       [](Board& b) { b.bBytes = Truncated(b.b, b.b.Bytes().size() - 1); },
       {},
       100,
       kPreamble + kSectionA + kSectionBHead + kTwo,
       "Runtime error 100 reading record 2 of B.SL2.\r\n",
       kProgress},
      {"DirectoryRecordShortByOneByte",
       [](Board& b) { b.filedirBytes = Truncated(b.filedir, b.filedir.Bytes().size() - 1); },
       {},
       100,
       "",
       "Runtime error 100 reading record 2 of FILEDIR.SL2.\r\n",
       ""},
      {"TreeRootFarPastTheEnd",
       [](Board& b) { b.b.treeRoot = 1000000; },
       {},
       100,
       kPreamble + kSectionA,
       "Runtime error 100 reading record 1000000 of B.SL2.\r\n",
       kProgress},
      {"DateChainFarPastTheEnd",
       [](Board& b) { b.b.dateChainHead = 70000; },
       {"/D"},
       100,
       kPreamble + kSectionA,
       "Runtime error 100 reading record 70000 of B.SL2.\r\n",
       kProgress},
      {"FirstRecordOffsetPastTheEnd",
       [](Board& b) {
         // The header alone changes; the records stay where they were.
         b.bBytes = b.b.Bytes();
         b.bBytes[4] = '\xA0';
         b.bBytes[5] = '\x86';
         b.bBytes[6] = '\x01';  // 100000
       },
       {},
       100,
       kPreamble + kSectionA,
       "Runtime error 100 reading record 1 of B.SL2.\r\n",
       kProgress},
      {"FiledirFirstRecordOffsetPastTheEnd",
       [](Board& b) {
         b.filedirBytes = b.filedir.Bytes();
         b.filedirBytes[6] = '\x10';  // past a megabyte
       },
       {},
       100,
       "",
       "Runtime error 100 reading record 1 of FILEDIR.SL2.\r\n",
       ""},
      // Record lengths: none, too short for the fields, longer than the buffers.
      // A record too short for the walk's links would read every link as
      // 0 and list one record, or none, as the whole file: that is damage.
      {"CatalogueRecordLengthZero",
       [](Board& b) { b.b.recordLength = 0; },
       {},
       1,
       kPreamble + kSectionA + LineText(kBDamaged + TooShortForLinks(0, "tree", 9)),
       "",
       kProgress},
      {"CatalogueRecordLengthOne",
       [](Board& b) { b.b = CatalogueB(1); },
       {},
       1,
       kPreamble + kSectionA + LineText(kBDamaged + TooShortForLinks(1, "tree", 9)),
       "",
       kProgress},
      {"CatalogueRecordsEndInTheRightLink",
       [](Board& b) { b.b = CatalogueB(8); },
       {},
       1,
       kPreamble + kSectionA + LineText(kBDamaged + TooShortForLinks(8, "tree", 9)),
       "",
       kProgress},
      {"CatalogueRecordsEndBeforeTheDateLinkByDate",
       [](Board& b) { b.b = CatalogueB(16); },
       {"/D"},
       1,
       kPreamble + kSectionA + LineText(kBDamaged + TooShortForLinks(16, "date chain", 17)),
       "",
       kProgress},
      {"FiledirRecordLengthZero",
       [](Board& b) { b.filedir.recordLength = 0; },
       {},
       1,
       "",
       "",
       "vortel: FILEDIR.SL2 is damaged: " + TooShortForLinks(0, "tree", 9) + "\r\n"},
      // A path that holds a NUL and terminal commands after it: the name is
      // told whole, byte for byte, where the listing is no terminal.
      {"FiledirPathHoldsANul",
       [](Board& b) {
         b.filedir = MakeDirectoryCatalogue(
             {{"A", "", "Area A", 0}, {"B", std::string("/etc/passwd\0\x1b[2J", 16), "Area B", 0}});
       },
       {},
       1,
       kPreamble + kSectionA + std::string("Error opening /etc/passwd\0\x1b[2JB.SL2.....\r\n", 42),
       "",
       kProgress},
      {"CatalogueRecordsEndBeforeSizeAndDate",
       [](Board& b) { b.b = CatalogueB(71); },
       {},
       0,
       kPreamble + kSectionA + kSectionBHead +
           LineText("TWO.TXT            0.0K     0-00-00   Second") +
           LineText("THREE.TXT          0.0K     0-00-00   Third") + TotalsText("2", "0 byte(s)") +
           ClosingText("3", "200 kilobyte(s)"),
       "",
       kProgress},
      {"DirectoryRecordsEndAfterTheName",
       [](Board& b) { b.filedir = MakeDirectoryCatalogue(Directories(), TreeShape::Balanced, 26); },
       {},
       0,
       kPreamble + SectionText("A", "") + LineText("ONE.ZIP          200.0K     6-05-92   First") +
           TotalsText("1", "200 kilobyte(s)") + SectionText("B", "") + kTwo + kThree +
           TotalsText("2", "3 kilobyte(s)") + ClosingText("3", "203 kilobyte(s)"),
       "",
       kProgress},
      {"RecordsLongerThanTheBuffers",
       [](Board& b) {
         b.filedir = MakeDirectoryCatalogue(Directories(), TreeShape::Balanced, 300);
         b.b = CatalogueB(700);
       },
       {},
       0,
       kPreamble + kSectionA + kSectionBHead + kTwo + kThree + TotalsText("2", "3 kilobyte(s)") +
           ClosingText("3", "203 kilobyte(s)"),
       "",
       kProgress},
      {"LongRecordPastTheEnd",
       [](Board& b) {
         b.b = CatalogueB(700);
         b.bBytes = Truncated(b.b, b.b.Bytes().size() - 1);
       },
       {},
       100,
       kPreamble + kSectionA + kSectionBHead + kTwo,
       "Runtime error 100 reading record 2 of B.SL2.\r\n",
       kProgress},
      // Length bytes above their capacity are cut at it.
      {"LengthBytesAboveCapacity",
       [](Board& b) {
         b.filedir = MakeDirectoryCatalogue(
             {{"A", "", "Area A", 0}, {"B", "", std::string(45, 'd') + "XYZ", 0}});
         b.b = MakeFileCatalogue(
             {{"ABCDEFGHIJKLMNOPQRST", std::string(40, 'x') + "yyyy", 8, 26, 12, 20}});
         b.b.records[0][17] = 255;  // the name's length byte
       },
       {},
       0,
       kPreamble + kSectionA + SectionText("B", std::string(40, 'd')) +
           LineText("ABCDEFGHIJKL       1.0K    12-20-26   " + std::string(40, 'x')) +
           TotalsText("1", "1 kilobyte(s)") + ClosingText("2", "201 kilobyte(s)"),
       "",
       kProgress},
      // Cycles and shared subtrees.
      {"CatalogueRightLinkBackToTheRoot",
       [](Board& b) { SetLinks(b.b.records[1], 0, 1); },
       {},
       1,
       kPreamble + kSectionA + kSectionBHead + kTwo + kThree +
           LineText(kBDamaged + TreeReachesAgain(1)),
       "",
       kProgress},
      {"CatalogueLeftLinksInACircle",
       [](Board& b) {
         SetLinks(b.b.records[0], 2, 0);
         SetLinks(b.b.records[1], 1, 0);
       },
       {},
       1,
       kPreamble + kSectionA + LineText(kBDamaged + TreeReachesAgain(1)),
       "",
       kProgress},
      {"CatalogueSharedSubtreeTooBigForTheFile",
       [](Board& b) { SetLinks(b.b.records[0], 2, 2); },
       {},
       1,
       kPreamble + kSectionA + kSectionBHead + kThree + kTwo +
           LineText(kBDamaged + TreeReachesAgain(2)),
       "",
       kProgress},
      // A subtree reached twice is damage even where the file has room for
      // the repeat.
      {"CatalogueSharedSubtreeWithinTheFile",
       [](Board& b) {
         b.b.records.push_back(FileRecordBytes({"SPARE", "Spare", 8}, 0, 0, 0));
         SetLinks(b.b.records[0], 2, 2);
       },
       {},
       1,
       kPreamble + kSectionA + kSectionBHead + kThree + kTwo +
           LineText(kBDamaged + TreeReachesAgain(2)),
       "",
       kProgress},
      {"FiledirSharedSubtreeTooBigForTheFile",
       [](Board& b) { SetLinks(b.filedir.records[0], 2, 2); },
       {},
       1,
       "",
       "",
       "vortel: FILEDIR.SL2 is damaged: " + TreeReachesAgain(2) + "\r\n"},
      {"FiledirSharedSubtreeWithinTheFile",
       [](Board& b) {
         b.filedir.records.push_back(DirectoryRecordBytes({"C", "", "Area C", 0}, 0, 0));
         SetLinks(b.filedir.records[0], 2, 2);
       },
       {},
       1,
       "",
       "",
       "vortel: FILEDIR.SL2 is damaged: " + TreeReachesAgain(2) + "\r\n"},
      {"FiledirRightLinkBackToTheRoot",
       [](Board& b) { SetLinks(b.filedir.records[1], 0, 1); },
       {},
       1,
       "",
       "",
       "vortel: FILEDIR.SL2 is damaged: " + TreeReachesAgain(1) + "\r\n"},
      {"FiledirLeftLinkToItself",
       [](Board& b) { SetLinks(b.filedir.records[0], 1, 2); },
       {},
       1,
       "",
       "",
       "vortel: FILEDIR.SL2 is damaged: " + TreeReachesAgain(1) + "\r\n"},
      // A date chain that loops while every date qualifies.
      {"DateChainLoop",
       [](Board& b) { SetNextByDate(b.b.records[0], 2); },
       {"/D"},
       1,
       kPreamble + kSectionA + kSectionBHead + kThree + kTwo +
           LineText(kBDamaged + ChainReachesAgain(2)),
       "",
       kProgress},
      {"DateChainLinkToItself",
       [](Board& b) { SetNextByDate(b.b.records[1], 2); },
       {"/D"},
       1,
       kPreamble + kSectionA + kSectionBHead + kThree + LineText(kBDamaged + ChainReachesAgain(2)),
       "",
       kProgress},
      // A walk over a file that claims far more than it holds costs only
      // what it reaches.
      {"SparseHugeCatalogueRightSelfLoop",
       [](Board& b) { SparseSelfLoop(b, 9, false); },
       {},
       1,
       kPreamble + kSectionA + LineText(kBDamaged + TreeReachesAgain(1)),
       "",
       kProgress},
      {"SparseHugeCatalogueLeftSelfLoop",
       [](Board& b) { SparseSelfLoop(b, 9, true); },
       {},
       1,
       kPreamble + kSectionA + LineText(kBDamaged + TreeReachesAgain(1)),
       "",
       kProgress},
      {"SparseHugeCatalogueRightSelfLoopOfFullRecords",
       [](Board& b) { SparseSelfLoop(b, 256, false); },
       {},
       1,
       kPreamble + kSectionA + kSectionBHead +
           LineText("LOOP.ZIP           1.0K    12-20-26   Loops") +
           LineText(kBDamaged + TreeReachesAgain(1)),
       "",
       kProgress},
      // A record 4 GiB further on is past the end, not record 2 again.
      {"LinkPastTheEndThatWouldWrapToRecord2",
       [](Board& b) { SetLinks(b.b.records[1], 0, kRecordAt4GiBPastRecord2); },
       {},
       100,
       kPreamble + kSectionA + kSectionBHead + kTwo + kThree,
       "Runtime error 100 reading record 16777218 of B.SL2.\r\n",
       kProgress},
      {"DateLinkPastTheEndThatWouldWrapToRecord2",
       [](Board& b) { SetNextByDate(b.b.records[1], kRecordAt4GiBPastRecord2); },
       {"/D"},
       100,
       kPreamble + kSectionA + kSectionBHead + kThree,
       "Runtime error 100 reading record 16777218 of B.SL2.\r\n",
       kProgress},
      // Negative links in every link field.
      {"NegativeLeftLink",
       [](Board& b) { SetLinks(b.b.records[0], -1, 2); },
       {},
       1,
       kPreamble + kSectionA + LineText(kBDamaged + "record 1 links to record -1."),
       "",
       kProgress},
      {"NegativeRightLink",
       [](Board& b) { SetLinks(b.b.records[1], 0, -7); },
       {},
       1,
       kPreamble + kSectionA + kSectionBHead + kTwo + kThree +
           LineText(kBDamaged + "record 2 links to record -7."),
       "",
       kProgress},
      {"NegativeTreeRoot",
       [](Board& b) { b.b.treeRoot = INT32_MIN; },
       {},
       1,
       kPreamble + kSectionA + LineText(kBDamaged + "its tree root is record -2147483648."),
       "",
       kProgress},
      {"NegativeNextByDateEndsTheChain",
       [](Board& b) { SetNextByDate(b.b.records[1], -1); },
       {"/D"},
       0,
       kPreamble + kSectionA + kSectionBHead + kThree + TotalsText("1", "2 kilobyte(s)") +
           ClosingText("2", "202 kilobyte(s)"),
       "",
       kProgress},
      {"NegativeDateChainHeadListsNothing",
       [](Board& b) { b.b.dateChainHead = -5; },
       {"/D"},
       0,
       kPreamble + kSectionA + ClosingText("1", "200 kilobyte(s)"),
       "",
       kProgress},
      {"NegativeDirectoryLeftLink",
       [](Board& b) { SetLinks(b.filedir.records[0], -1, 2); },
       {},
       1,
       "",
       "",
       "vortel: FILEDIR.SL2 is damaged: record 1 links to record -1.\r\n"},
      {"NegativeDirectoryRightLink",
       [](Board& b) { SetLinks(b.filedir.records[0], 0, -2); },
       {},
       1,
       "",
       "",
       "vortel: FILEDIR.SL2 is damaged: record 1 links to record -2.\r\n"},
      {"NegativeDirectoryTreeRoot",
       [](Board& b) { b.filedir.treeRoot = -1; },
       {},
       1,
       "",
       "",
       "vortel: FILEDIR.SL2 is damaged: its tree root is record -1.\r\n"},
  };
}

class DamagedCatalogue : public ::testing::TestWithParam<std::tuple<DamageCase, ReadPath>> {};

TEST_P(DamagedCatalogue, EndsAsTheRulesSay) {
  const auto& [c, path] = GetParam();
  Board board;
  c.damage(board);
  const Outcome r = RunBoard(board, c.args, path);
  EXPECT_EQ(r.exitCode, c.exitCode);
  EXPECT_EQ(r.listing, c.listing);
  EXPECT_EQ(r.report, c.report);
  // The line that ends a listing stopped part-way reaches the console too,
  // the listing here being no terminal.
  std::string console = c.console;
  if (c.exitCode == 1 && !c.listing.empty()) {
    const std::size_t lastLine = c.listing.rfind("\r\n", c.listing.size() - 3);
    console += c.listing.substr(lastLine == std::string::npos ? 0 : lastLine + 2);
  }
  // A run-time error is told in words after its report.
  console += fixtures::ExpectedStopWords(c.report);
  EXPECT_EQ(r.console, console);
}

// With --keep-going the run lists the same up to the stop, ends with the
// same code, and when the stop was an area's, tells it in the listing and
// goes on to the grand total: B is the last area, so the closing follows.
TEST_P(DamagedCatalogue, KeepGoingListsTheSameUpToTheStop) {
  const auto& [c, path] = GetParam();
  Board board;
  c.damage(board);
  std::vector<std::string> args = c.args;
  args.insert(args.begin(), "--keep-going");
  const Outcome r = RunBoard(board, args, path);
  EXPECT_EQ(r.exitCode, c.exitCode);
  ASSERT_GE(r.listing.size(), c.listing.size());
  EXPECT_EQ(r.listing.substr(0, c.listing.size()), c.listing);
  if (c.exitCode == 0 || c.listing.empty()) return;
  const std::string rest = r.listing.substr(c.listing.size());
  // A run-time error is told by its report's line, in the listing now.
  const std::string told = c.report.empty() ? std::string() : c.report;
  ASSERT_EQ(rest.compare(0, told.size(), told), 0) << rest;
  EXPECT_NE(rest.find("\xCD\xCD\x10 Listing contains "), std::string::npos) << rest;
  EXPECT_EQ(r.report, "");
}

INSTANTIATE_TEST_SUITE_P(Boards, DamagedCatalogue,
                         ::testing::Combine(::testing::ValuesIn(Cases()),
                                            ::testing::Values(ReadPath::Mapped, ReadPath::InPieces,
                                                              ReadPath::Read)),
                         [](const auto& info) {
                           const ReadPath path = std::get<1>(info.param);
                           return std::string(std::get<0>(info.param).name) +
                                  (path == ReadPath::Mapped     ? "Mapped"
                                   : path == ReadPath::InPieces ? "InPieces"
                                                                : "Read");
                         });

// A million records deep; a tenth of that under the sanitizers, which are
// ten times slower and whose larger frames would overflow a recursive walk
// sooner still.
#ifdef VORTEL_SANITIZED
constexpr std::int32_t kDeep = 100000;
#else
constexpr std::int32_t kDeep = 1000000;
#endif

// A chain of a million records, each the only child of the next: walked
// without recursion, to the end, in both directions.
std::string DeepCatalogue(bool leftChain, std::int32_t count) {
  DataFileImage image;
  image.recordLength = 30;
  image.treeRoot = leftChain ? count : 1;
  std::string bytes = image.Bytes();
  bytes.reserve(bytes.size() + 30u * static_cast<std::size_t>(count));
  for (std::int32_t i = 1; i <= count; ++i) {
    std::vector<std::uint8_t> r(30, 0);
    SetLinks(r, leftChain ? i - 1 : 0, leftChain || i == count ? 0 : i + 1);
    // Only the first and the last record in name order have a name.
    const bool first = i == 1;
    const bool last = i == count;
    if (first || last) {
      const std::string name = first ? "FIRST" : "LAST";
      r[17] = static_cast<std::uint8_t>(name.size());
      std::copy(name.begin(), name.end(), r.begin() + 18);
    }
    bytes.append(r.begin(), r.end());
  }
  return bytes;
}

TEST(DamagedCatalogue, TreesAMillionDeepListInFull) {
  for (auto [leftChain, path] :
       {std::pair{true, ReadPath::Read}, std::pair{false, ReadPath::Read},
        std::pair{true, ReadPath::Mapped}, std::pair{false, ReadPath::Mapped},
        std::pair{true, ReadPath::InPieces}, std::pair{false, ReadPath::InPieces}}) {
    Board board;
    board.bBytes = DeepCatalogue(leftChain, kDeep);
    const Outcome r = RunBoard(board, {}, path);
    EXPECT_EQ(r.exitCode, 0);
    const std::string first = LineText("FIRST              0.0K     0-00-00   ");
    const std::string last = LineText("LAST               0.0K     0-00-00   ");
    // The left chain is listed from its deepest record up to the root, the
    // right chain from the root down.
    EXPECT_EQ(r.listing, kPreamble + kSectionA + kSectionBHead + first + last +
                             TotalsText("2", "0 byte(s)") + ClosingText("3", "200 kilobyte(s)"));
  }
}

TEST(DamagedCatalogue, DirectoryTreeAMillionDeepLoadsInFull) {
  DataFileImage image;
  image.recordLength = 26;
  const std::int32_t count = kDeep;
  image.treeRoot = count;
  std::string bytes = image.Bytes();
  for (std::int32_t i = 1; i <= count; ++i) {
    std::vector<std::uint8_t> r(26, 0);
    SetLinks(r, i - 1, 0);
    bytes.append(r.begin(), r.end());
  }
  // Every directory has the empty name, so each lists the catalogue ".SL2",
  // which is empty: the run opens it a million times and lists nothing.
  MemoryFileSystem files;
  files.AddFile("FILEDIR.SL2", bytes);
  files.AddFile(".SL2", MakeFileCatalogue({}).Bytes());
  platform::FixedClock clock(FixedTestMoment());
  CaptureConsole console;
  EXPECT_EQ(Main({files, clock, console}, {}), 0);
  EXPECT_EQ(files.standardOutput, kPreamble + ClosingText("0", "0 byte(s)"));
}

}  // namespace
}  // namespace vortel::fixtures
