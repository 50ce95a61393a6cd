// A collection's text listings under --out-dir: the folder's names are
// read once and shared by every board's look-up of its file's letter
// case. The same boards and folders listed with the look-up on disk give
// the same files, the same refusals and the same console.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "fixtures/sl2_writer.h"
#include "in_process_run.h"
#include "run/collection.h"

namespace vortel {
namespace {

namespace fs = std::filesystem;
using fixtures::FileSpec;
using fixtures::TempDir;

struct OutDirCase {
  const char* name;
  std::string outDir;
  std::vector<std::string> files;    // in the folder before the run: bytes "before"
  std::vector<std::string> folders;  // the same, folders
};

// Board a and board b, one area each whose folder is the board's own,
// each listing A.TXT.
void WriteBoards(const TempDir& dir) {
  for (const std::string board : {"a", "b"}) {
    dir.Write(board + "/FILEDIR.SL2",
              fixtures::MakeDirectoryCatalogue({{"GAMES", "", "Games", 0}}).Bytes());
    const std::vector<FileSpec> files = {{"A.TXT", "Listed", 8, 126, 12, 20, "", ""}};
    dir.Write(board + "/GAMES.SL2", fixtures::MakeFileCatalogue(files).Bytes());
  }
}

struct Outcome {
  int exitCode = 0;
  std::string console;
  std::map<std::string, std::string> files;  // the folder's afterwards; a folder as "/"
  std::uint64_t answers = 0;
};

Outcome ListInto(const OutDirCase& c, bool readOnce) {
  TempDir dir;
  WriteBoards(dir);
  fs::create_directories(dir / c.outDir);
  for (const std::string& name : c.files) dir.Write(c.outDir + "/" + name, "before");
  for (const std::string& name : c.folders) fs::create_directories(dir / (c.outDir + "/" + name));
  ReadOutDirOnce(readOnce);
  const test::InProcessRun run = test::RunInProcess(
      dir, {"--quiet", "--no-warnings", "--board=a", "--board=b", "--out-dir=" + c.outDir});
  ReadOutDirOnce(true);
  Outcome out{run.exitCode, run.console, {}, OutDirAnswersOfLastRun()};
  for (const auto& entry : fs::directory_iterator(dir / c.outDir)) {
    const std::string name = entry.path().filename().string();
    out.files[name] = entry.is_directory() ? "/" : fixtures::ReadFileBytes(entry.path());
  }
  return out;
}

class OutDirNames : public ::testing::TestWithParam<OutDirCase> {};

TEST_P(OutDirNames, ReadOnceGivesWhatTheLookUpOnDiskGives) {
  const Outcome once = ListInto(GetParam(), true);
  const Outcome onDisk = ListInto(GetParam(), false);
  EXPECT_EQ(once.exitCode, onDisk.exitCode);
  EXPECT_EQ(once.console, onDisk.console);
  EXPECT_EQ(once.files, onDisk.files);
  EXPECT_GT(once.answers, 0u);
  EXPECT_EQ(onDisk.answers, 0u);
}

const OutDirCase kOutDirCases[] = {
    {"EmptyFolder", "out", {}, {}},
    {"OtherLetterCases", "out", {"a.txt", "b.Txt", "B.txt"}, {}},
    {"AFolderOfTheName", "out", {}, {"A.txt"}},
    {"TheBoardsOwnFolderWhereANameIsAnUpload", "a", {}, {}},
    {"TheUploadOnDisk", "a", {"A.TXT"}, {}},
};

INSTANTIATE_TEST_SUITE_P(Folders, OutDirNames, ::testing::ValuesIn(kOutDirCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OutDirNames, AnotherLetterCaseIsWrittenOverAndAnUploadRefused) {
  const Outcome cases = ListInto(kOutDirCases[1], true);
  EXPECT_EQ(cases.exitCode, 0) << cases.console;
  EXPECT_EQ(cases.files.size(), 3u);  // no a.TXT or b.TXT beside them
  EXPECT_NE(cases.files.at("a.txt"), "before");
  EXPECT_NE(cases.files.at("B.txt"), "before");  // the least spelling in byte order
  EXPECT_EQ(cases.files.at("b.Txt"), "before");
  const Outcome listed = ListInto(kOutDirCases[3], true);
  EXPECT_NE(listed.exitCode, 0);
  EXPECT_EQ(listed.files.count("a.TXT"), 0u) << listed.console;
  const Outcome upload = ListInto(kOutDirCases[4], true);
  EXPECT_NE(upload.exitCode, 0);
  EXPECT_EQ(upload.files.at("A.TXT"), "before");
  EXPECT_NE(upload.files.at("b.TXT"), "before");
  EXPECT_NE(upload.console.find("A.TXT"), std::string::npos) << upload.console;
}

}  // namespace
}  // namespace vortel
