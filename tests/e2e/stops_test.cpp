// Runs that stop part-way: a damaged or short file catalogue, and a listing
// that cannot be written.
#include <gtest/gtest.h>

#include "e2e/expected.h"

namespace vortel::e2e {
namespace {

using fixtures::DataFileImage;
using fixtures::ProcessResult;
using fixtures::RunVortel;
using fixtures::TempDir;

constexpr const char* kNow = "2026-12-22 21:05:00";
constexpr const char* kCompiledOn = "Tuesday, December 22, 2026 at 9:05 pm";

const FileSpec kReadme{.fileName = "README.TXT", .description = "Read me first", .fileSize = 16,
                       .year = 126, .month = 12, .day = 1};
const FileSpec kAlpha{.fileName = "ALPHA.ZIP", .description = "First", .fileSize = 8,
                      .year = 126, .month = 12, .day = 20};
const FileSpec kBeta{.fileName = "BETA.ZIP", .description = "Second", .fileSize = 8,
                     .year = 126, .month = 12, .day = 10};

const std::string kReadmeLine =
    "README.TXT  " " " "      2.0" "K" "    12-01-26" "   " "Read me first";
const std::string kAlphaLine = "ALPHA.ZIP   " " " "      1.0" "K" "    12-20-26" "   " "First";
const std::string kBetaLine = "BETA.ZIP    " " " "      1.0" "K" "    12-10-26" "   " "Second";

// LOOPY's catalogue: ALPHA is record 1, BETA record 2, linked as given.
std::string LoopyCatalogue(std::int32_t root, std::int32_t chainHead,
                           std::pair<std::int32_t, std::int32_t> alphaLinks,
                           std::pair<std::int32_t, std::int32_t> betaLinks,
                           std::int32_t alphaNext, std::int32_t betaNext) {
  DataFileImage image;
  image.recordLength = 256;
  image.treeRoot = root;
  image.dateChainHead = chainHead;
  image.records.push_back(
      fixtures::FileRecordBytes(kAlpha, alphaLinks.first, alphaLinks.second, alphaNext));
  image.records.push_back(
      fixtures::FileRecordBytes(kBeta, betaLinks.first, betaLinks.second, betaNext));
  return image.Bytes();
}

void WriteTwoAreaBoard(const TempDir& board) {
  WriteBoard(board, {{{"FIRST", "", "Fine area", 0}, {kReadme}},
                     {{"LOOPY", "", "Damaged area", 0}, {}, false}});
}

Expected FirstArea() {
  Expected e;
  e.Preamble(kCompiledOn)
      .Section("FIRST", "Fine area")
      .Line(kReadmeLine)
      .DirectoryTotals("1", "2 kilobyte(s)");
  return e;
}

TEST(Stops, DamagedCatalogueEndsTheListingWithOneLine) {
  VORTEL_REQUIRE_FAKETIME();
  Expected both = FirstArea();
  both.Section("LOOPY", "Damaged area").Line(kAlphaLine).Line(kBetaLine);
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string catalogue;
    std::string listedBefore;
  };
  const Case cases[] = {
      {"tree whose right links loop", {}, LoopyCatalogue(1, 1, {0, 2}, {0, 1}, 2, 0),
       both.Text()},
      {"tree whose left link returns to the root", {}, LoopyCatalogue(1, 1, {2, 0}, {1, 0}, 2, 0),
       FirstArea().Text()},
      {"negative tree link", {}, LoopyCatalogue(1, 1, {-2, 0}, {0, 0}, 2, 0),
       FirstArea().Text()},
      {"date chain back to its start", {"/D"}, LoopyCatalogue(1, 1, {0, 2}, {0, 0}, 2, 1),
       both.Text()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir board;
    WriteTwoAreaBoard(board);
    board.Write("LOOPY.SL2", c.catalogue);
    ProcessResult r = RunVortel(c.args, AtTime(board, kNow));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, kProgress);
    ASSERT_EQ(r.out.substr(0, c.listedBefore.size()), c.listedBefore);
    // Then one line naming the file, and nothing after it.
    const std::string rest = r.out.substr(c.listedBefore.size());
    EXPECT_EQ(rest.rfind("LOOPY.SL2", 0), 0u) << rest;
    EXPECT_EQ(rest.find("\r\n"), rest.size() - 2) << "one line: " << rest;
  }
}

TEST(Stops, ShortCatalogueReportsRuntimeError100AfterTheListingSoFar) {
  VORTEL_REQUIRE_FAKETIME();
  TempDir board;
  WriteTwoAreaBoard(board);
  const std::string whole = LoopyCatalogue(1, 1, {0, 2}, {0, 0}, 2, 0);
  board.Write("LOOPY.SL2", whole.substr(0, whole.size() - 1));  // BETA one byte short
  ProcessResult r = RunVortel({}, AtTime(board, kNow));
  EXPECT_EQ(r.exitCode, 100);
  EXPECT_EQ(r.err, kProgress);
  Expected e = FirstArea();
  e.Section("LOOPY", "Damaged area").Line(kAlphaLine);
  const std::string listed = e.Text();
  ASSERT_EQ(r.out.substr(0, listed.size()), listed);
  const std::string report = r.out.substr(listed.size());
  EXPECT_EQ(report.rfind("Runtime error 100 ", 0), 0u) << report;
  ASSERT_GE(report.size(), 3u);
  EXPECT_EQ(report.substr(report.size() - 3), ".\r\n");
  EXPECT_EQ(report.find("\r\n"), report.size() - 2) << "one line: " << report;
}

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
    ProcessResult r = RunVortel({"*/dev/full"}, {.workDir = board.path()});
    EXPECT_EQ(r.exitCode, 101);
    EXPECT_EQ(r.err, kProgress);
    EXPECT_EQ(r.out.rfind("Runtime error 101 ", 0), 0u) << r.out;
    ASSERT_GE(r.out.size(), 3u);
    EXPECT_EQ(r.out.substr(r.out.size() - 3), ".\r\n");
    EXPECT_EQ(r.out.find("\r\n"), r.out.size() - 2) << "one line: " << r.out;
  }
}

}  // namespace
}  // namespace vortel::e2e
