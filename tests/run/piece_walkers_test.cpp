// A long area walked in pieces on threads beside the run's own (the
// subtrees of its tree by name, runs of its date chain by date): the
// listing, the report, the console and the exit code are those of the walk
// as one, for a plain catalogue and for each way a piece can find it out of
// the plain, under every option that changes what a file's entry holds.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "fixtures/memory_host.h"
#include "fixtures/sanitized.h"
#include "fixtures/sl2_writer.h"
#include "run/run_context.h"
#include "searchlight/records.h"

namespace vortel::fixtures {
namespace {

constexpr int kFiles = 300;

// Every field a line shows: marks, extended lines long enough to wrap, the
// word searched for in some descriptions, sizes from below none to the
// largest a record holds, so that the totals are large too.
FileSpec File(int i) {
  FileSpec f;
  f.fileName = "F" + std::to_string(1000 + i) + ".ZIP";
  f.description = i % 7 == 0 ? "Holds a NEEDLE somewhere" : "File number " + std::to_string(i);
  f.fileSize = i % 50 == 0 ? 2147483647 : (i % 13 == 0 ? -8 * i : 8 * i);
  f.year = static_cast<std::uint8_t>(80 + i % 40);
  f.month = static_cast<std::uint8_t>(1 + i % 12);
  f.day = static_cast<std::uint8_t>(1 + i % 28);
  if (i % 3 != 0)
    f.extendedLine1 = "The extended text of file " + std::to_string(i) + ", long enough to wrap";
  if (i % 5 == 0) f.extendedLine2 = "and a second line";
  f.plus = i % 11 == 0;
  f.star = i % 17 == 0;
  return f;
}

DataFileImage Balanced() {
  std::vector<FileSpec> files;
  for (int i = 1; i <= kFiles; ++i) files.push_back(File(i));
  return MakeFileCatalogue(files);
}

std::int32_t Link(const DataFileImage& image, std::int32_t n, std::size_t field) {
  return searchlight::bytes::I32(image.records[static_cast<std::size_t>(n - 1)].data() + field);
}
void SetLink(DataFileImage& image, std::int32_t n, std::size_t field, std::int32_t to) {
  std::vector<std::uint8_t>& record = image.records[static_cast<std::size_t>(n - 1)];
  const bool left = field == searchlight::file_field::kLeft;
  SetLinks(record, left ? to : Link(image, n, searchlight::file_field::kLeft),
           left ? Link(image, n, searchlight::file_field::kRight) : to);
}
// The records with no child, in record order (which is name order here).
std::vector<std::int32_t> Leaves(const DataFileImage& image) {
  std::vector<std::int32_t> leaves;
  for (std::int32_t n = 1; n <= static_cast<std::int32_t>(image.records.size()); ++n) {
    if (Link(image, n, searchlight::file_field::kLeft) == 0 &&
        Link(image, n, searchlight::file_field::kRight) == 0) {
      leaves.push_back(n);
    }
  }
  return leaves;
}

// The records in date-chain order, from the head.
std::vector<std::int32_t> DateChain(const DataFileImage& image) {
  std::vector<std::int32_t> chain;
  for (std::int32_t n = image.dateChainHead; n > 0 && chain.size() < image.records.size();
       n = Link(image, n, searchlight::file_field::kNextByDate)) {
    chain.push_back(n);
  }
  return chain;
}
void SetNext(DataFileImage& image, std::int32_t n, std::int32_t next) {
  SetNextByDate(image.records[static_cast<std::size_t>(n - 1)], next);
}

DataFileImage Chain(TreeShape shape) {
  std::vector<FileSpec> files;
  for (int i = 1; i <= kFiles; ++i) files.push_back(File(i));
  return MakeFileCatalogue(files, shape);
}

DataFileImage SteppingBack() {
  DataFileImage image = Balanced();
  image.dateChainHead = kFiles;
  for (std::int32_t n = 1; n <= kFiles; ++n) SetNext(image, n, n - 1);
  return image;
}

// Links set in a catalogue, each of a record's left, right or next by date.
struct LinkChange {
  std::int32_t record;
  std::size_t field;
  std::int32_t to;
};
DataFileImage With(DataFileImage image, std::initializer_list<LinkChange> changes) {
  for (const LinkChange& change : changes) {
    if (change.field == searchlight::file_field::kNextByDate) {
      SetNext(image, change.record, change.to);
    } else {
      SetLink(image, change.record, change.field, change.to);
    }
  }
  return image;
}

struct TreeCase {
  const char* name;
  std::function<DataFileImage()> make;
};

constexpr std::size_t kLeft = searchlight::file_field::kLeft;
constexpr std::size_t kRight = searchlight::file_field::kRight;
constexpr std::size_t kNext = searchlight::file_field::kNextByDate;

std::vector<TreeCase> Trees() {
  return {
      {"Balanced", [] { return Balanced(); }},
      {"LateLeafLinksIntoAnEarlierPiece",
       [] {
         DataFileImage image = Balanced();
         const std::vector<std::int32_t> leaves = Leaves(image);
         SetLink(image, leaves.back(), kLeft, leaves.front());
         return image;
       }},
      {"LeafLinksBackToTheRoot",
       [] {
         DataFileImage image = Balanced();
         const std::vector<std::int32_t> leaves = Leaves(image);
         SetLink(image, leaves[leaves.size() / 2], kRight, image.treeRoot);
         return image;
       }},
      {"LeafLinksToItself",
       [] {
         DataFileImage image = Balanced();
         const std::int32_t leaf = Leaves(image)[10];
         SetLink(image, leaf, kLeft, leaf);
         return image;
       }},
      {"LeafLinksPastTheEnd",
       [] {
         DataFileImage image = Balanced();
         SetLink(image, Leaves(image)[20], kRight, 100000);
         return image;
       }},
      {"LeafLinksToANegativeRecord",
       [] {
         DataFileImage image = Balanced();
         SetLink(image, Leaves(image)[30], kLeft, -3);
         return image;
       }},
      {"TopRecordLinksPastTheEnd",
       [] {
         DataFileImage image = Balanced();
         SetLink(image, Link(image, image.treeRoot, kRight), kLeft, 5000);
         return image;
       }},
      // Half the records a balanced tree, the other half a chain off the
      // first of them in name order: the piece that holds the chain is far
      // larger than asked for.
      {"OnePieceHoldsALongChain",
       [] {
         DataFileImage image = Balanced();
         std::vector<std::pair<std::int32_t, std::int32_t>> links;
         image.treeRoot = BuildTree(kFiles / 2, TreeShape::Balanced, links);
         for (std::int32_t n = 1; n <= kFiles / 2; ++n) {
           SetLinks(image.records[static_cast<std::size_t>(n - 1)],
                    links[static_cast<std::size_t>(n - 1)].first,
                    links[static_cast<std::size_t>(n - 1)].second);
         }
         SetLink(image, 1, kRight, kFiles / 2 + 1);
         for (std::int32_t n = kFiles / 2 + 1; n <= kFiles; ++n) {
           SetLinks(image.records[static_cast<std::size_t>(n - 1)], 0, n < kFiles ? n + 1 : 0);
         }
         return image;
       }},
      {"DateChainLinksBackToAnEarlierRun",
       [] {
         DataFileImage image = Balanced();
         const std::vector<std::int32_t> chain = DateChain(image);
         SetNext(image, chain[250], chain[10]);
         return image;
       }},
      {"DateChainLinksPastTheEnd",
       [] {
         DataFileImage image = Balanced();
         SetNext(image, DateChain(image)[150], 100000);
         return image;
       }},
      {"DateChainEndsAtANegativeLink",
       [] {
         DataFileImage image = Balanced();
         SetNext(image, DateChain(image)[120], -7);
         return image;
       }},
      {"SkippedRecordsInTheDateChain",
       [] {
         DataFileImage image = Balanced();
         const std::vector<std::int32_t> chain = DateChain(image);
         for (std::size_t i = 3; i < chain.size(); i += 9) {
           image.records[static_cast<std::size_t>(chain[i] - 1)][searchlight::file_field::kMark] =
               searchlight::kSkippedRecordMark;
         }
         return image;
       }},
      // Uploads in the order they came: the chain runs from the last record
      // to the first, each to the one before it.
      {"DateChainStepsBack", [] { return SteppingBack(); }},
      {"DateChainStepsBackThenJumps",
       [] {
         return With(SteppingBack(), {{200, kNext, 150}});
       }},
      {"DateChainStepsBackThenLoops",
       [] {
         return With(SteppingBack(), {{120, kNext, 250}});
       }},
      {"DateChainStepsBackAndEndsEarly",
       [] {
         return With(SteppingBack(), {{90, kNext, 0}});
       }},
      {"RightChain", [] { return Chain(TreeShape::RightChain); }},
      {"RightChainEndsEarly",
       [] {
         return With(Chain(TreeShape::RightChain), {{250, kRight, 0}});
       }},
      {"RightChainWithALeftSubtree",
       [] {
         return With(Chain(TreeShape::RightChain), {{200, kLeft, 280}, {279, kRight, 281}});
       }},
      {"LeftChainEndsAboveRecordOne",
       [] {
         return With(Chain(TreeShape::LeftChain), {{10, kLeft, 0}});
       }},
      {"LeftChainBranches",
       [] {
         return With(Chain(TreeShape::LeftChain), {{100, kRight, 5}});
       }},
      {"LeftChain", [] { return Chain(TreeShape::LeftChain); }},
  };
}

struct Outcome {
  int exitCode;
  std::string listing, console, report;
};

Outcome RunArea(const std::string& catalogue, const std::vector<std::string>& args,
                const platform::WalkThreads& walk) {
  MemoryFileSystem files;
  files.mappings = true;
  files.AddFile("FILEDIR.SL2",
                MakeDirectoryCatalogue({{"A", "", "Area A", 0}, {"B", "", "Area B", 0}}).Bytes());
  files.AddFile("A.SL2", catalogue);
  files.AddFile("B.SL2", MakeFileCatalogue({{"LAST.ZIP", "After the long area", 8}}).Bytes());
  // Some of the files on disk, for the documents' check.
  for (int i = 1; i <= kFiles; i += 4) files.AddFile(File(i).fileName, "");
  platform::FixedClock clock(FixedTestMoment());
  CaptureConsole console;
  const int exitCode = Main({files, clock, console, walk}, args);
  EXPECT_EQ(files.OpenHandles(), 0u);
  return {exitCode, files.standardOutput, console.console, console.report};
}

// Pieces of about 16 records: the top five levels of the balanced tree are
// walked by the run's thread, and 32 subtrees by three threads; the date
// chain in runs of 16.
constexpr platform::WalkThreads kAsOne{.workers = 0};
constexpr platform::WalkThreads kInPieces{.workers = 3, .from = 1, .pieceRecords = 16};
// One thread beside the run's own, which makes pieces too while it waits
// (two processors).
constexpr platform::WalkThreads kOneBeside{.workers = 1, .from = 1, .pieceRecords = 16};

struct OptionCase {
  const char* name;
  std::vector<std::string> args;
};

class PieceWalkers : public ::testing::TestWithParam<std::tuple<TreeCase, OptionCase>> {};

TEST_P(PieceWalkers, ListAsTheWalkAsOne) {
  const auto& [tree, options] = GetParam();
  const std::string catalogue = tree.make().Bytes();
  const Outcome one = RunArea(catalogue, options.args, kAsOne);
  const Outcome pieces = RunArea(catalogue, options.args, kInPieces);
  EXPECT_EQ(pieces.exitCode, one.exitCode);
  EXPECT_EQ(pieces.listing, one.listing);
  EXPECT_EQ(pieces.report, one.report);
  EXPECT_EQ(pieces.console, one.console);
  const Outcome beside = RunArea(catalogue, options.args, kOneBeside);
  EXPECT_EQ(beside.exitCode, one.exitCode);
  EXPECT_EQ(beside.listing, one.listing);
  EXPECT_EQ(beside.report, one.report);
  EXPECT_EQ(beside.console, one.console);
  // The long area is listed, whole or up to where the walk stops.
  EXPECT_NE(one.listing.find("Area A"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Catalogues, PieceWalkers,
    ::testing::Combine(
        ::testing::ValuesIn(Trees()),
        ::testing::Values(
            OptionCase{"Plain", {}}, OptionCase{"Extended", {"/E"}},
            OptionCase{"Rewrapped", {"/ER"}}, OptionCase{"Search", {"=NEEDLE"}},
            OptionCase{"ByDate", {"/D"}}, OptionCase{"ByDateRewrapped", {"/D", "/ER"}},
            OptionCase{"ByDateSearch", {"/D", "=NEEDLE"}}, OptionCase{"Json", {"--json"}},
            OptionCase{"JsonSearch", {"--json", "=NEEDLE"}},
            OptionCase{"JsonByDate", {"--json", "/D"}}, OptionCase{"JsonLines", {"--json-lines"}},
            OptionCase{"JsonLinesByDate", {"--json-lines", "/D"}}, OptionCase{"Html", {"--html"}},
            OptionCase{"HtmlByDate", {"--html", "/D"}})),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name;
    });

}  // namespace
}  // namespace vortel::fixtures
