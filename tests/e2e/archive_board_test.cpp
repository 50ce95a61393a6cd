// A board listed straight from its archive: the sample board packed at test
// time in every format the archive host reads, at the archive's top and one
// and two folders deep, with DOS-style and lower-case names, gives the same
// bytes as the unpacked folder in every output; and every bad archive ends
// with its own exit code and one line that says what is wrong.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fixtures/lzh_writer.h"
#include "fixtures/process.h"
#include "fixtures/sl2_writer.h"

namespace vortel::e2e {
namespace {

namespace fs = std::filesystem;
using fixtures::ProcessOptions;
using fixtures::ProcessResult;
using fixtures::ReadFileBytes;
using fixtures::RunVortel;
using fixtures::TempDir;

constexpr const char* kFixedTime = "@2026-12-22 21:05:00";

// Every name below folder made lower case, deepest first.
void LowerCaseAll(const std::string& folder) {
  std::vector<fs::path> paths;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) paths.push_back(entry.path());
  std::sort(paths.begin(), paths.end(),
            [](const fs::path& a, const fs::path& b) { return a.string() > b.string(); });
  for (const fs::path& path : paths) {
    std::string name = path.filename().string();
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (name != path.filename().string()) fs::rename(path, path.parent_path() / name);
  }
}

struct Layout {
  const char* name;
  const char* below;  // the board's folder inside the archive ("" for its top)
  bool lowerCase;
};

const Layout kLayouts[] = {
    {"AtTop", "", false},
    {"OneDeepLowerCase", "sl", true},
    {"TwoDeepDosNames", "BACKUP/SL", false},
};

struct Format {
  const char* name;
  const char* file;
  // The shell command that packs the folder "tree" (its contents) into
  // file; empty for LZH, which the fixture writes.
  const char* command;
};

const Format kFormats[] = {
    {"Zip", "BOARD.ZIP", "cd tree && bsdtar --format zip -cf ../BOARD.ZIP *"},
    {"ZipStored", "STORED.ZIP",
     "cd tree && bsdtar --format zip --options zip:compression=store -cf ../STORED.ZIP *"},
    {"Lzh", "BOARD.LZH", ""},
    {"SevenZip", "BOARD.7Z", "cd tree && bsdtar --format 7zip -cf ../BOARD.7Z *"},
    {"Iso", "BOARD.ISO", "cd tree && bsdtar --format iso9660 -cf ../BOARD.ISO *"},
    {"Tar", "BOARD.TAR", "cd tree && bsdtar --format ustar -cf ../BOARD.TAR *"},
    {"TarGz", "BOARD.TAR.GZ", "cd tree && bsdtar -czf ../BOARD.TAR.GZ *"},
    {"TarBz2", "BOARD.TBZ", "cd tree && bsdtar -cjf ../BOARD.TBZ *"},
    {"TarXz", "BOARD.TXZ", "cd tree && bsdtar -cJf ../BOARD.TXZ *"},
    {"TarZstd", "BOARD.TZS", "cd tree && bsdtar --zstd -cf ../BOARD.TZS *"},
    {"TarLzma", "BOARD.TLZ", "cd tree && bsdtar --lzma -cf ../BOARD.TLZ *"},
    {"TarLzip", "BOARD.TLP", "cd tree && bsdtar --lzip -cf ../BOARD.TLP *"},
    {"TarCompress", "BOARD.TAZ", "cd tree && bsdtar -Z -cf ../BOARD.TAZ *"},
    {"Cpio", "BOARD.CPI", "cd tree && bsdtar --format cpio -cf ../BOARD.CPI *"},
    {"Cab", "BOARD.CAB", "cd tree && gcab -c -z ../BOARD.CAB $(find * -type f)"},
};

// What one run gave: its exit code, standard output and standard error.
struct Outcome {
  int exitCode;
  std::string out;
  std::string err;
  bool operator==(const Outcome&) const = default;
};

Outcome RunBoard(const std::vector<std::string>& args, const std::string& workDir) {
  ProcessOptions options;
  options.workDir = workDir;
  options.fakeTime = kFixedTime;
  const ProcessResult r = RunVortel(args, options);
  return {r.exitCode, r.out, r.err};
}

// Every file below folder, by its path from there, with its bytes.
std::vector<std::pair<std::string, std::string>> Tree(const std::string& folder) {
  std::vector<std::pair<std::string, std::string>> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file())
      files.emplace_back(fs::relative(entry.path(), folder).string(),
                         ReadFileBytes(entry.path().string()));
  }
  std::sort(files.begin(), files.end());
  return files;
}

class ArchiveBoard : public ::testing::TestWithParam<std::tuple<Format, Layout>> {};

TEST_P(ArchiveBoard, EveryOutputIsTheUnpackedFoldersByteForByte) {
  if (fixtures::FakeTimeLibrary().empty()) GTEST_SKIP() << "libfaketime is not installed";
  const auto& [format, layout] = GetParam();
  TempDir work;
  const std::string below = layout.below;
  const std::string board = work / (below.empty() ? "tree" : "tree/" + below);
  fs::create_directories(board);
  fs::copy(VORTEL_SAMPLE_BOARD, board, fs::copy_options::recursive);
  if (layout.lowerCase) LowerCaseAll(work / "tree");
  const std::string archive = work / format.file;
  if (std::string(format.command).empty()) {
    std::ofstream(archive, std::ios::binary)
        << fixtures::MakeLzhArchive(fixtures::LzhMembersOf(work / "tree"));
  } else {
    const ProcessResult packed = fixtures::RunShell(format.command, work.path());
    ASSERT_EQ(packed.exitCode, 0) << packed.err;
  }

  const std::vector<std::vector<std::string>> cases = {
      {},
      {"/E"},
      {"/D"},
      {"--json"},
      {"--json-lines"},
      {"--html", "--link-base=https://example.org/board/"},
      {"--audit"},
      {"--audit", "--json"},
      {"+GAMES", "+UTILS", "=HAYES"},
  };
  for (const std::vector<std::string>& args : cases) {
    std::vector<std::string> fromArchive = {"--quiet", "--board=" + archive};
    fromArchive.insert(fromArchive.end(), args.begin(), args.end());
    std::vector<std::string> inFolder = {"--quiet"};
    inFolder.insert(inFolder.end(), args.begin(), args.end());
    const Outcome folder = RunBoard(inFolder, board);
    EXPECT_EQ(folder.exitCode, 0);
    EXPECT_EQ(RunBoard(fromArchive, work.path()), folder) << testing::PrintToString(args);
  }

  // The site, page by page, from a folder of its own each.
  const Outcome folderSite = RunBoard({"--quiet", "--site=" + (work / "site-folder")}, board);
  const Outcome archiveSite =
      RunBoard({"--quiet", "--board=" + archive, "--site=" + (work / "site-archive")}, work.path());
  EXPECT_EQ(archiveSite, folderSite);
  EXPECT_EQ(Tree(work / "site-archive"), Tree(work / "site-folder"));
}

std::string CaseName(const testing::TestParamInfo<std::tuple<Format, Layout>>& info) {
  return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(Formats, ArchiveBoard,
                         testing::Combine(testing::ValuesIn(kFormats), testing::ValuesIn(kLayouts)),
                         CaseName);

// --board=FOLDER reads the board there and writes where it is run.
TEST(ArchiveBoardFolder, BoardFolderListsAsRunInIt) {
  if (fixtures::FakeTimeLibrary().empty()) GTEST_SKIP() << "libfaketime is not installed";
  TempDir work;
  const Outcome inFolder = RunBoard({"--quiet", "/E"}, VORTEL_SAMPLE_BOARD);
  EXPECT_EQ(
      RunBoard({"--quiet", "--board=" VORTEL_SAMPLE_BOARD, "/E", "*list.txt"}, work.path()).out,
      "");
  EXPECT_EQ(ReadFileBytes(work / "list.txt"), inFolder.out);
  // Its files are still the run's inputs, which no output may overwrite.
  fs::copy(VORTEL_SAMPLE_BOARD, work / "board", fs::copy_options::recursive);
  const std::string before = ReadFileBytes(work / "board/FILEDIR.SL2");
  ProcessOptions options;
  options.workDir = work.path();
  const ProcessResult clash =
      RunVortel({"--quiet", "--board=board", "*board/FILEDIR.SL2"}, options);
  EXPECT_EQ(clash.exitCode, 1);
  EXPECT_EQ(clash.err, "vortel: the listing would overwrite FILEDIR.SL2, which this run reads\r\n");
  EXPECT_EQ(ReadFileBytes(work / "board/FILEDIR.SL2"), before);
}

}  // namespace
}  // namespace vortel::e2e

namespace vortel::e2e {
namespace {

// A board whose catalogue names its area's folder from the drive's root,
// C:\SL\FILES\, as a board on DOS did: listed from its folder with the
// drive mapped, and from archives of it packed from inside its folder,
// from the folder above and with the drive mapped to the archive's top.
TEST(ArchiveBoardDrives, DrivePathsResolveInsideTheArchive) {
  if (fixtures::FakeTimeLibrary().empty()) GTEST_SKIP() << "libfaketime is not installed";
  TempDir work;
  const std::string sl = work / "drive/SL";
  fs::create_directories(sl + "/FILES");
  std::ofstream(sl + "/FILEDIR.SL2", std::ios::binary)
      << fixtures::MakeDirectoryCatalogue({{"GAMES", "C:\\SL\\FILES\\", "Games", 10}}).Bytes();
  std::ofstream(sl + "/FILES/GAMES.SL2", std::ios::binary)
      << fixtures::MakeFileCatalogue({{"DOOM.ZIP", "Doom", 8, 93, 12, 10}}).Bytes();
  std::ofstream(sl + "/FILES/DOOM.ZIP", std::ios::binary) << std::string(1024, 'd');
  ASSERT_EQ(
      fixtures::RunShell("cd drive/SL && bsdtar --format zip -cf ../../INSIDE.ZIP *", work.path())
          .exitCode,
      0);
  ASSERT_EQ(fixtures::RunShell("cd drive && bsdtar --format zip -cf ../ABOVE.ZIP SL", work.path())
                .exitCode,
            0);

  ProcessOptions options;
  options.workDir = sl;
  options.fakeTime = kFixedTime;
  options.env = {"VORTEL_DRIVE_C=" + (work / "drive")};
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--quiet"}, std::vector<std::string>{"--quiet", "--json"},
        std::vector<std::string>{"--quiet", "--audit"}}) {
    const ProcessResult folder = RunVortel(args, options);
    ASSERT_EQ(folder.exitCode, 0) << folder.err;
    if (args.back() != "--audit") {
      ASSERT_NE(folder.out.find("DOOM.ZIP"), std::string::npos);
    }
    struct Try {
      std::string board;
      std::string drive;
    };
    for (const Try& attempt : {Try{work / "INSIDE.ZIP", ""}, Try{work / "ABOVE.ZIP", ""},
                               Try{work / "ABOVE.ZIP", "VORTEL_DRIVE_C=/"}}) {
      ProcessOptions fromArchive;
      fromArchive.workDir = work.path();
      fromArchive.fakeTime = kFixedTime;
      if (!attempt.drive.empty()) fromArchive.env = {attempt.drive};
      std::vector<std::string> withBoard = args;
      withBoard.push_back("--board=" + attempt.board);
      const ProcessResult archived = RunVortel(withBoard, fromArchive);
      EXPECT_EQ(archived.exitCode, 0) << attempt.board << " " << attempt.drive;
      EXPECT_EQ(archived.out, folder.out) << attempt.board << " " << attempt.drive;
      EXPECT_EQ(archived.err, folder.err) << attempt.board << " " << attempt.drive;
    }
  }
}

}  // namespace
}  // namespace vortel::e2e

namespace vortel::e2e {
namespace {

// A hard link in a tar file is a second name of a member before it: its
// bytes and size are that member's, in the listing and in the audit, as
// on disk.
TEST(ArchiveBoardLinks, HardLinkIsASecondNameOfTheSameFile) {
  if (fixtures::FakeTimeLibrary().empty()) GTEST_SKIP() << "libfaketime is not installed";
  TempDir work;
  const std::string board = work / "tree";
  fs::copy(VORTEL_SAMPLE_BOARD, board, fs::copy_options::recursive);
  fs::create_hard_link(board + "/files/util/ARJ241A.EXE", board + "/files/util/ARJ.EXE");
  fs::rename(board + "/files/GAMES.SL2", board + "/files/AAGAMES.SL2");
  fs::create_hard_link(board + "/files/AAGAMES.SL2", board + "/files/GAMES.SL2");
  ASSERT_EQ(fixtures::RunShell("cd tree && bsdtar --format ustar -cf ../LINKS.TAR *", work.path())
                .exitCode,
            0);
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--quiet", "/E"},
                                               std::vector<std::string>{"--quiet", "--audit"}}) {
    const Outcome folder = RunBoard(args, board);
    std::vector<std::string> withBoard = args;
    withBoard.push_back("--board=" + (work / "LINKS.TAR"));
    EXPECT_EQ(RunBoard(withBoard, work.path()), folder) << args.back();
  }
}

}  // namespace
}  // namespace vortel::e2e
