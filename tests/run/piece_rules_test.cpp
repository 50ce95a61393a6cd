// Each walk order a long area is listed in pieces by, with a marked record
// at the first, a middle and the last place of every piece, by name, by
// date and with a search: the pieces list what the walk as one lists, and
// they ran. Also the defects a piece once had: marked records lost from a
// chain, and a chain listed past a broken link.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "fixtures/memory_host.h"
#include "fixtures/sl2_writer.h"
#include "run/run_context.h"
#include "searchlight/records.h"

namespace vortel::fixtures {
namespace {

constexpr int kFiles = 300;
constexpr std::size_t kPieceRecords = 16;
constexpr platform::WalkThreads kAsOne{.workers = 0};
// From two records on, so that area B, of one, is listed as one.
constexpr platform::WalkThreads kInPieces{.workers = 2, .from = 2, .pieceRecords = kPieceRecords};

FileSpec File(int i) {
  FileSpec f;
  f.fileName = "F" + std::to_string(1000 + i) + ".ZIP";
  f.description = i % 3 == 0 ? "Holds a NEEDLE" : "File number " + std::to_string(i);
  f.fileSize = 8 * i;
  // Dates rise with the record: the date chain steps back from the last.
  f.year = static_cast<std::uint8_t>(80 + i / 12);
  f.month = static_cast<std::uint8_t>(1 + i % 12);
  f.day = 1;
  if (i % 4 == 0) f.extendedLine1 = "Extended text " + std::to_string(i);
  return f;
}

std::vector<FileSpec> Files() {
  std::vector<FileSpec> files;
  for (int i = 1; i <= kFiles; ++i) files.push_back(File(i));
  return files;
}

std::int32_t Field(const DataFileImage& image, std::int32_t n, std::size_t field) {
  return searchlight::bytes::I32(image.records[static_cast<std::size_t>(n - 1)].data() + field);
}

// The records in name order (an in-order walk) and in date order.
std::vector<std::int32_t> NameOrder(const DataFileImage& image) {
  std::vector<std::int32_t> order;
  std::vector<std::int32_t> pending;
  std::int32_t n = image.treeRoot;
  while (n != 0 || !pending.empty()) {
    while (n != 0) {
      pending.push_back(n);
      n = Field(image, n, searchlight::file_field::kLeft);
    }
    n = pending.back();
    pending.pop_back();
    order.push_back(n);
    n = Field(image, n, searchlight::file_field::kRight);
  }
  return order;
}
std::vector<std::int32_t> DateOrder(const DataFileImage& image) {
  std::vector<std::int32_t> order;
  for (std::int32_t n = image.dateChainHead; n > 0;
       n = Field(image, n, searchlight::file_field::kNextByDate)) {
    order.push_back(n);
  }
  return order;
}

// Records in the date chain in the order they came: each to the one before.
DataFileImage SteppingBack(DataFileImage image) {
  image.dateChainHead = kFiles;
  for (std::int32_t n = 1; n <= kFiles; ++n)
    SetNextByDate(image.records[static_cast<std::size_t>(n - 1)], n - 1);
  return image;
}
// A date chain that jumps about the file: every seventh record in turn.
DataFileImage Scattered(DataFileImage image) {
  std::vector<std::int32_t> order;
  for (int start = 0; start < 7; ++start) {
    for (int n = kFiles - start; n >= 1; n -= 7) order.push_back(n);
  }
  image.dateChainHead = order.front();
  for (std::size_t i = 0; i < order.size(); ++i) {
    SetNextByDate(image.records[static_cast<std::size_t>(order[i] - 1)],
                  i + 1 < order.size() ? order[i + 1] : 0);
  }
  return image;
}

struct WalkOrderCase {
  const char* name;
  std::function<DataFileImage()> make;
  bool byDate;
  std::uint64_t pieces;  // the pieces the area is listed in
};

std::vector<WalkOrderCase> WalkOrders() {
  // 300 records: a balanced tree cut five levels down has 32 subtrees;
  // runs of 16 records make 19 pieces.
  return {
      {"TreeSplit", [] { return MakeFileCatalogue(Files()); }, false, 32},
      {"LeftChainInRuns", [] { return MakeFileCatalogue(Files(), TreeShape::LeftChain); }, false,
       19},
      {"RightChainInRuns", [] { return MakeFileCatalogue(Files(), TreeShape::RightChain); }, false,
       19},
      {"DateChainSteppingBack", [] { return SteppingBack(MakeFileCatalogue(Files())); }, true, 19},
      {"DateChainScattered", [] { return Scattered(MakeFileCatalogue(Files())); }, true, 19},
  };
}

struct PlaceCase {
  const char* name;
  std::size_t within;  // the place in each piece of kPieceRecords
};
struct SearchCase {
  const char* name;
  std::vector<std::string> args;
};

struct Outcome {
  int exitCode = 0;
  std::string listing;
  std::string report;
  std::uint64_t pieces = 0;
  std::uint64_t madeHere = 0;  // of them, by the run's own thread
};

Outcome RunBoard(const std::string& catalogue, const std::string& tail,
                 const platform::WalkThreads& walk) {
  MemoryFileSystem files;
  files.mappings = true;
  files.AddFile("FILEDIR.SL2",
                MakeDirectoryCatalogue({{"A", "", "Area A", 0}, {"B", "", "Area B", 0}}).Bytes());
  files.AddFile("A.SL2", catalogue);
  files.AddFile("B.SL2", MakeFileCatalogue({{"LAST.ZIP", "After the long area", 8}}).Bytes());
  platform::FixedClock clock(FixedTestMoment());
  CaptureConsole console;
  Outcome outcome;
  {
    RunContext ctx(platform::Host{files, clock, console, walk});
    ctx.commandTail = tail;
    outcome.exitCode = RunProgram(ctx);
    outcome.pieces = ctx.pieces.PiecesListed();
    if (const PieceWalkers* threads = ctx.pieces.Threads()) outcome.madeHere = threads->MadeHere();
  }
  EXPECT_EQ(files.OpenHandles(), 0u);
  outcome.listing = files.standardOutput;
  outcome.report = console.report;
  return outcome;
}

// The files of area A the listing holds.
int EntriesOfAreaA(const std::string& listing) {
  int entries = 0;
  for (std::size_t at = listing.find("\r\nF1"); at != std::string::npos;
       at = listing.find("\r\nF1", at + 1)) {
    ++entries;
  }
  return entries;
}

class PiecesJudgeAsTheWalkAsOne
    : public ::testing::TestWithParam<std::tuple<WalkOrderCase, PlaceCase, SearchCase>> {};

TEST_P(PiecesJudgeAsTheWalkAsOne, WithMarkedRecords) {
  const auto& [order, place, search] = GetParam();
  DataFileImage image = order.make();
  const std::vector<std::int32_t> listed = order.byDate ? DateOrder(image) : NameOrder(image);
  ASSERT_EQ(listed.size(), static_cast<std::size_t>(kFiles));
  int marked = 0;
  for (std::size_t i = place.within; i < listed.size(); i += kPieceRecords) {
    image.records[static_cast<std::size_t>(listed[i] - 1)][searchlight::file_field::kMark] =
        searchlight::kSkippedRecordMark;
    ++marked;
  }
  std::string tail = order.byDate ? " /D" : "";
  for (const std::string& arg : search.args) tail += " " + arg;
  const std::string catalogue = image.Bytes();
  const Outcome one = RunBoard(catalogue, tail, kAsOne);
  const Outcome pieces = RunBoard(catalogue, tail, kInPieces);
  EXPECT_EQ(one.exitCode, 0) << one.report;
  EXPECT_EQ(pieces.exitCode, one.exitCode);
  EXPECT_EQ(pieces.listing, one.listing);
  EXPECT_EQ(pieces.report, one.report);
  EXPECT_EQ(one.pieces, 0u);
  EXPECT_EQ(pieces.pieces, order.pieces);
  // By name a marked record is listed like any other; by date it is not.
  if (search.args.empty()) {
    EXPECT_EQ(EntriesOfAreaA(one.listing), order.byDate ? kFiles - marked : kFiles);
  }
}

INSTANTIATE_TEST_SUITE_P(WalkOrders, PiecesJudgeAsTheWalkAsOne,
                         ::testing::Combine(::testing::ValuesIn(WalkOrders()),
                                            ::testing::Values(PlaceCase{"First", 0},
                                                              PlaceCase{"Middle",
                                                                        kPieceRecords / 2},
                                                              PlaceCase{"Last", kPieceRecords - 1}),
                                            ::testing::Values(SearchCase{"AllFiles", {}},
                                                              SearchCase{"Search", {"=NEEDLE"}})),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  std::get<1>(info.param).name + std::get<2>(info.param).name;
                         });

// With one thread beside it the run's thread makes pieces too, while the
// oldest is not made: the same listing, in the same pieces, whoever made
// them.
class OneThreadBesideTheRunsOwn : public ::testing::TestWithParam<WalkOrderCase> {};

TEST_P(OneThreadBesideTheRunsOwn, ListsAsTheWalkAsOne) {
  const WalkOrderCase& order = GetParam();
  constexpr platform::WalkThreads kOneBeside{
      .workers = 1, .from = 2, .pieceRecords = kPieceRecords};
  const std::string catalogue = order.make().Bytes();
  const std::string tail = order.byDate ? " /D" : "";
  const Outcome one = RunBoard(catalogue, tail, kAsOne);
  const Outcome beside = RunBoard(catalogue, tail, kOneBeside);
  EXPECT_EQ(beside.exitCode, one.exitCode);
  EXPECT_EQ(beside.listing, one.listing);
  EXPECT_EQ(beside.report, one.report);
  EXPECT_EQ(beside.pieces, order.pieces);
  EXPECT_LE(beside.madeHere, beside.pieces);
}

INSTANTIATE_TEST_SUITE_P(WalkOrders, OneThreadBesideTheRunsOwn, ::testing::ValuesIn(WalkOrders()),
                         [](const auto& info) { return std::string(info.param.name); });

// A left chain down from the last record whose record 200 links left to
// record 1: the tree holds 300 down to 200, then 1, and no more.
TEST(PiecesOfABrokenChain, LeftChainLinkedPastItsRecordsListsOnlyWhatTheTreeReaches) {
  DataFileImage image = MakeFileCatalogue(Files(), TreeShape::LeftChain);
  ASSERT_EQ(image.treeRoot, kFiles);
  SetLinks(image.records[199], 1, 0);
  const std::string catalogue = image.Bytes();
  const Outcome one = RunBoard(catalogue, "", kAsOne);
  const Outcome pieces = RunBoard(catalogue, "", kInPieces);
  EXPECT_EQ(EntriesOfAreaA(one.listing), kFiles - 200 + 2);
  EXPECT_EQ(pieces.exitCode, one.exitCode);
  EXPECT_EQ(pieces.listing, one.listing);
}

}  // namespace
}  // namespace vortel::fixtures
