// --audit looks up and sizes an area's files on threads, and sorts the
// orphans in parts on threads: whatever the threads, the report is the one
// thread's, byte for byte.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "run/in_process_run.h"

namespace vortel {
namespace {

// 6,000 files listed, one in five missing, one in seven a unit longer on
// disk than listed, one in eleven listed twice; 13,000 orphans.
std::string WriteBoard(const fixtures::TempDir& root) {
  const std::string board = root.path();
  std::vector<fixtures::FileSpec> files;
  constexpr int kListed = 6000;
  for (int i = 1; i <= kListed; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%05d.ZIP", i);
    fixtures::FileSpec file{.fileName = name, .description = "File", .fileSize = 1 + i % 3};
    files.push_back(file);
    if (i % 11 == 0) files.push_back(file);
    if (i % 5 == 0) continue;
    const std::size_t bytes = static_cast<std::size_t>(file.fileSize) * 128 + (i % 7 == 0 ? 1 : 0);
    root.Write(std::string("a/f") + (name + 1), std::string(bytes, 'x'));
  }
  for (int i = 1; i <= 13000; ++i) root.Write("a/orphan" + std::to_string(i), "");
  fixtures::WriteBoard(root, {{{"A", "a/", "Area A", 0}, files}});
  return board;
}

std::string Audit(const std::string& board, int workers) {
  platform::FixedClock clock(test::TestClock());
  fixtures::CaptureConsole console;
  int exitCode = -1;
  {
    test::WorkingDirectory in(board);
    auto posix = platform::MakePosixFileSystem();
    exitCode =
        Main(platform::Host{*posix, clock, console, platform::WalkThreads{.workers = workers}},
             {"--audit", "--quiet", "*AUDIT.TXT"});
  }
  EXPECT_EQ(exitCode, 10);
  EXPECT_EQ(console.console, "");
  return fixtures::ReadFileBytes(board + "/AUDIT.TXT");
}

TEST(AuditInPieces, ThreadsFindWhatOneThreadFinds) {
  fixtures::TempDir root;
  const std::string board = WriteBoard(root);
  const std::string one = Audit(board, 0);
  // 1,200 missing; of the 4,800 on disk, 686 are off by a byte; 545 listed
  // twice, 109 of those missing.
  const std::string totals =
      "total\t\tdamaged\t0\ntotal\t\tmissing\t1200\ntotal\t\tsize\t686\n"
      "total\t\tduplicate\t545\ntotal\t\torphan\t13000\ntotal\t\tlink\t0\n"
      "total\t\tunknown\t0\n";
  ASSERT_GE(one.size(), totals.size());
  EXPECT_EQ(one.substr(one.size() - totals.size()), totals);
  for (const int workers : {1, 3, 7}) EXPECT_EQ(Audit(board, workers), one) << workers;
}

}  // namespace
}  // namespace vortel
