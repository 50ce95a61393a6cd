// The documents' on-disk look-up is skipped where the area's folder shows it
// can find nothing. With the skip and without it, on the one walk and in
// pieces on threads, every document is the same byte for byte, on a board
// whose files are on disk, missing, named so no entry of their folder could
// be them, or in a folder out of the board.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "listing/documents/document_parts.h"
#include "run/in_process_run.h"

namespace vortel {
namespace {

struct SkipCase {
  const char* name;
  std::vector<std::string> args;
  const char* found;  // what a file found on disk shows
};

// Area A: 600 files, the F ones on disk one in three (their first letter in
// lower case), the Q ones never (no entry of a/ begins with a Q), and a name
// with a separator, which another folder answers. Area B keeps its files out of the board.
// Area C lists the board's own folder, whose path ends in no separator.
std::string WriteBoard(const fixtures::TempDir& root) {
  std::vector<fixtures::FileSpec> listed;
  for (int i = 1; i <= 600; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "%c%05d.ZIP", i % 2 == 0 ? 'F' : 'Q', i);
    listed.push_back({.fileName = name, .description = "File"});
    if (i % 2 == 0 && i % 3 == 0) root.Write(std::string("board/a/f") + (name + 1), "x");
  }
  listed.push_back({.fileName = "SUB/INNER.TXT", .description = "Below"});
  root.Write("board/a/SUB/INNER.TXT", "y");
  std::vector<fixtures::FileSpec> outside;
  for (int i = 1; i <= 40; ++i) {
    outside.push_back({.fileName = "OUT" + std::to_string(i) + ".ZIP", .description = "Out"});
    root.Write("outside/out" + std::to_string(i) + ".zip", "z");
  }
  root.Write("outside/B.SL2", fixtures::MakeFileCatalogue(outside).Bytes());
  root.Write("board/a/A.SL2", fixtures::MakeFileCatalogue(listed).Bytes());
  root.Write("board/C.SL2",
             fixtures::MakeFileCatalogue({{.fileName = "C.SL2", .description = "Itself"},
                                          {.fileName = "ZZZ.ZIP", .description = "Gone"}})
                 .Bytes());
  root.Write("board/FILEDIR.SL2",
             fixtures::MakeDirectoryCatalogue(
                 {{"A", "a/", "Area A", 0}, {"B", "../outside/", "B", 0}, {"C", "", "Area C", 0}})
                 .Bytes());
  return root / "board";
}

std::string Listing(const std::string& board, const std::vector<std::string>& args, int workers) {
  platform::FixedClock clock(test::TestClock());
  fixtures::CaptureConsole console;
  {
    test::WorkingDirectory in(board);
    auto posix = platform::MakePosixFileSystem();
    std::vector<std::string> all = args;
    all.push_back("*OUT");
    // Pieces from 64 records, so that area A is listed on threads.
    Main(platform::Host{*posix, clock, console,
                        platform::WalkThreads{.workers = workers, .from = 64, .pieceRecords = 16}},
         all);
  }
  return console.console + console.report + fixtures::ReadFileBytes(board + "/OUT");
}

class LookUpSkip : public ::testing::TestWithParam<SkipCase> {};

TEST_P(LookUpSkip, ListsWhatEveryLookUpLists) {
  fixtures::TempDir root;
  const std::string board = WriteBoard(root);
  for (const int workers : {0, 3}) {
    listing::SetLookUpSkip(false);
    const std::uint64_t before = listing::LookUpsSkipped();
    const std::string looked = Listing(board, GetParam().args, workers);
    EXPECT_EQ(listing::LookUpsSkipped(), before);
    listing::SetLookUpSkip(true);
    const std::string skipped = Listing(board, GetParam().args, workers);
    // The 300 Q files of A and the 40 of B; not the one below a/, nor C's.
    EXPECT_EQ(listing::LookUpsSkipped() - before, 340u) << workers << " workers";
    EXPECT_EQ(skipped, looked) << workers << " workers";
    EXPECT_NE(looked.find(GetParam().found), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Documents, LookUpSkip,
    ::testing::Values(SkipCase{"Json", {"--json"}, "\"hostPath\": \"a/f00006.ZIP\""},
                      SkipCase{"JsonByDate", {"--json", "/D"}, "\"hostPath\": \"a/f00006.ZIP\""},
                      SkipCase{"JsonLines", {"--json-lines"}, "\"hostPath\": \"a/f00006.ZIP\""},
                      SkipCase{"Html", {"--html"}, "<td class=\"c-disk\">yes</td>"}),
    [](const ::testing::TestParamInfo<SkipCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vortel
