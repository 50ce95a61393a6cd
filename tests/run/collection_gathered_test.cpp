// A collection's one stream (JSON, JSON lines, audit) with each board's
// gathered output moved to a temporary file past a budget and read back
// in pieces: the same bytes as held in memory, for any thread count.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/sl2_writer.h"
#include "in_process_run.h"
#include "run/collection.h"

namespace vortel {
namespace {

using fixtures::FileSpec;
using fixtures::TempDir;

// Three boards of 400 files each, a few with extended lines, so that
// every board's output is many of the stream's buffers long.
void WriteBoards(const TempDir& dir) {
  for (const std::string board : {"a", "b", "c"}) {
    dir.Write(board + "/FILEDIR.SL2",
              fixtures::MakeDirectoryCatalogue({{"GAMES", "", "Games", 0}}).Bytes());
    std::vector<FileSpec> files;
    for (int i = 0; i < 400; ++i) {
      files.push_back({board + std::to_string(i) + ".ZIP", "File number " + std::to_string(i),
                       8 * i + 1, 126, 12, static_cast<std::uint8_t>(1 + i % 28),
                       i % 7 == 0 ? "An extended line" : "", ""});
    }
    dir.Write(board + "/GAMES.SL2", fixtures::MakeFileCatalogue(files).Bytes());
  }
}

struct Stream {
  std::string bytes;
  std::uint64_t spilled = 0;
};

Stream Collect(const std::vector<std::string>& args, std::size_t budget) {
  TempDir dir;
  WriteBoards(dir);
  std::vector<std::string> all = {"--quiet", "--no-disk", "--board=a", "--board=b", "--board=c"};
  all.insert(all.end(), args.begin(), args.end());
  SetGatheredBytes(budget);
  const test::ListingRun run = test::RunToStandardOutput(dir, all, "stream.out");
  SetGatheredBytes(std::size_t{4} * 1024 * 1024);
  return {run.listing, SpilledBoardsOfLastRun()};
}

class GatheredOutput : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(GatheredOutput, SpilledAndReadBackIsTheSameStream) {
  const Stream held = Collect(GetParam(), std::size_t{1} << 30);
  ASSERT_GT(held.bytes.size(), std::size_t{16} * 1024);
  EXPECT_EQ(held.spilled, 0u);
  // Everything spilled and read back a byte at a time; and a part of
  // each board's held, the rest read back in pieces of 100,000 bytes.
  for (const std::size_t budget : {std::size_t{1}, std::size_t{100000}}) {
    for (const char* threads : {"--threads=1", "--threads=3"}) {
      std::vector<std::string> args = GetParam();
      args.emplace_back(threads);
      const Stream spilled = Collect(args, budget);
      if (budget == 1) {
        EXPECT_EQ(spilled.spilled, 3u) << threads;
      }
      EXPECT_EQ(spilled.bytes, held.bytes) << threads << " " << budget;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Streams, GatheredOutput,
                         ::testing::Values(std::vector<std::string>{"--json-lines"},
                                           std::vector<std::string>{"--json"},
                                           std::vector<std::string>{"--audit"}),
                         [](const auto& info) {
                           return std::string(info.param[0] == "--json-lines" ? "JsonLines"
                                              : info.param[0] == "--json"     ? "Json"
                                                                              : "Audit");
                         });

}  // namespace
}  // namespace vortel
