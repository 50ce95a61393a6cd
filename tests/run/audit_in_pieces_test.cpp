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

// An area longer than the batches its files are looked up in: a name
// listed again batches later is still the duplicate of the first, found or
// missing, as one pass over the area tells it.
TEST(AuditInPieces, DuplicateBatchesApartIsToldAsOne) {
  fixtures::TempDir root;
  std::vector<fixtures::FileSpec> files;
  constexpr int kListed = 70000;
  for (int i = 1; i <= kListed; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%05d.ZIP", i);
    files.push_back({.fileName = name, .description = "File", .fileSize = 1});
    if (i % 997 == 0 || i == 5) root.Write(std::string("a/f") + (name + 1), std::string(128, 'x'));
    // F00005 (on disk) again after 40,000 and at the end; F00006 (missing)
    // again at the end.
    if (i == 40000) files.push_back({.fileName = "F00005.ZIP", .description = "Again"});
  }
  files.push_back({.fileName = "F00005.ZIP", .description = "Again"});
  files.push_back({.fileName = "F00006.ZIP", .description = "Again"});
  fixtures::WriteBoard(root, {{{"A", "a/", "Area A", 0}, files}});
  for (const int workers : {0, 3}) {
    const std::string report = Audit(root.path(), workers);
    EXPECT_NE(report.find("duplicate\tA\tF00005.ZIP\talso listed in A\n"
                          "duplicate\tA\tF00005.ZIP\talso listed in A\n"
                          "duplicate\tA\tF00006.ZIP\tlisted twice, and not on disk\n"),
              std::string::npos)
        << workers;
    // 70 files of every 997th and F00005 are on disk.
    const std::string totals =
        "total\t\tdamaged\t0\ntotal\t\tmissing\t69929\ntotal\t\tsize\t0\n"
        "total\t\tduplicate\t3\ntotal\t\torphan\t0\ntotal\t\tlink\t0\n"
        "total\t\tunknown\t0\n";
    ASSERT_GE(report.size(), totals.size());
    EXPECT_EQ(report.substr(report.size() - totals.size()), totals) << workers;
  }
}

}  // namespace
}  // namespace vortel
