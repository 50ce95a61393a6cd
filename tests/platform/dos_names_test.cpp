/*
 * Checks that DOS names resolve to host paths through the VORTEL_DRIVE_ mappings and the current
 * folder, and what comes of a drive that has no mapping. Each test fills a temporary folder,
 * builds the mappings from it and compares paths as text. The DosNames tests work on the lookup
 * alone; the PosixFiles tests go through the file system object, where a drive without a folder
 * turns into an error code and a setup note.
 */
#include "platform/dos_names.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <string>

#include "fixtures/process.h"
#include "platform/host.h"

namespace vortel::platform {
namespace {

using fixtures::TempDir;

// Resolves a name that has to be on a mapped drive, for which unmappedDrive is 0. A failed
// expectation does not end the test, so the path still goes back to the caller to be compared.
std::string Resolve(const DosNames& names, std::string_view name) {
  HostName host = names.Resolve(name);
  EXPECT_EQ(host.unmappedDrive, 0) << name;
  return host.path;
}

TEST(DosNames, BoardNamesFindTheHostSpelling) {
  TempDir c;
  // The pairs below differ only in case, so the test needs a host file system that keeps case
  // apart.
  c.Write("slbbs/files/games/games.sl2", "");
  c.Write("slbbs/files/games/GAMES.SL2", "");
  c.Write("slbbs/files/util/Util.sl2", "");
  c.Write("slbbs/files/util/uTIL.sl2", "");
  c.Write("slbbs/files/longname.sl2", "");
  c.Write("slbbs/files/gamesand/x.sl2", "");
  c.Write("slbbs/files/newupl/NEWUPL.SL2", "");
  // This is the exact spelling asked for below. A lookup that took files for folders would stop
  // here and never reach newupl/NEWUPL.SL2.
  c.Write("slbbs/files/NEWUPL", "a file, not the folder");
  c.Write("slbbs/Uploads/new/new.sl2", "");
  const std::string cwd = c / "slbbs";
  DosNames names({{"VORTEL_DRIVE_C", c.path()}}, cwd);

  const struct {
    const char* dos;
    // Compared as text, so a ".." stays in the path: "..\SLBBS" gives "slbbs/../slbbs".
    std::string host;
  } cases[] = {
      // The exact spelling wins over every other case.
      {"C:\\SLBBS\\FILES\\GAMES\\GAMES.SL2", c / "slbbs/files/games/GAMES.SL2"},
      {"c:\\slbbs\\files\\games\\games.sl2", c / "slbbs/files/games/games.sl2"},
      // Otherwise the first case variant in byte order.
      {"C:\\SLBBS\\FILES\\GAMES\\Games.Sl2", c / "slbbs/files/games/GAMES.SL2"},
      {"C:\\SLBBS\\FILES\\UTIL\\UTIL.SL2", c / "slbbs/files/util/Util.sl2"},
      // DOS cuts a name to 8.3, so a longer one finds the cut file.
      {"C:\\SLBBS\\FILES\\LONGNAME1.SL2", c / "slbbs/files/longname.sl2"},
      {"C:\\SLBBS\\FILES\\LONGNAMEFOR.SL2X", c / "slbbs/files/longname.sl2"},
      {"C:\\SLBBS\\FILES\\GAMESANDFUN\\X.SL2", c / "slbbs/files/gamesand/x.sl2"},
      // A folder is looked for among folders only.
      {"C:\\SLBBS\\FILES\\NEWUPL\\NEWUPL.SL2", c / "slbbs/files/newupl/NEWUPL.SL2"},
      // "/" separates as well, and doubled separators count once.
      {"C:/SLBBS/UPLOADS\\\\NEW/NEW.SL2", c / "slbbs/Uploads/new/new.sl2"},
      // Relative names start in the current folder, on any spelling.
      {"FILES\\GAMES\\GAMES.SL2", c / "slbbs/files/games/GAMES.SL2"},
      {"files/util/util.sl2", c / "slbbs/files/util/Util.sl2"},
      {"..\\SLBBS\\UPLOADS\\NEW\\NEW.SL2", c / "slbbs/../slbbs/Uploads/new/new.sl2"},
      // Root-relative and drive-relative names are on the current drive.
      {"\\SLBBS\\FILES\\GAMES\\GAMES.SL2", c / "slbbs/files/games/GAMES.SL2"},
      {"C:FILES\\GAMES\\GAMES.SL2", c / "slbbs/files/games/GAMES.SL2"},
      // What is not there keeps the spelling as given from where it was lost.
      {"C:\\SLBBS\\FILES\\ARCHIVE\\ARCHIVE.SL2", c / "slbbs/files/ARCHIVE/ARCHIVE.SL2"},
      {"C:\\SLBBS\\FILES\\GAMES\\CARDS.SL2", c / "slbbs/files/games/CARDS.SL2"},
  };
  for (const auto& k : cases) EXPECT_EQ(Resolve(names, k.dos), k.host) << k.dos;
}

TEST(DosNames, TheCurrentDriveIsTheLongestMappingThatHoldsTheCurrentFolder) {
  TempDir root;
  root.Write("c/files/a.sl2", "");
  root.Write("c/board/files/a.sl2", "");
  root.Write("d/files/a.sl2", "");
  const std::string cwd = root / "c/board";
  // C and E both hold the current folder c/board, and E wins by its longer path although C is
  // listed first. The slash at the end of D's folder must not be doubled in the result.
  DosNames names({{"VORTEL_DRIVE_C", root / "c"},
                  {"VORTEL_DRIVE_E", root / "c/board"},
                  {"VORTEL_DRIVE_D", root / "d/"}},
                 cwd);
  // Drives count from A as 0, so E is 4.
  EXPECT_EQ(names.CurrentDrive(), 'E' - 'A');
  EXPECT_EQ(Resolve(names, "\\FILES\\A.SL2"), root / "c/board/files/a.sl2");
  EXPECT_EQ(Resolve(names, "E:FILES\\A.SL2"), root / "c/board/files/a.sl2");
  // Another drive's current folder is its root.
  EXPECT_EQ(Resolve(names, "D:FILES\\A.SL2"), root / "d/files/a.sl2");
  // The current folder is also board on C, but C is not the current drive, so the name starts at
  // C's root and finds c/files, not c/board/files.
  EXPECT_EQ(Resolve(names, "C:FILES\\A.SL2"), root / "c/files/a.sl2");
}

TEST(DosNames, WithNoMappingHoldingTheCurrentFolderTheRootIsTheHostRoot) {
  TempDir root;
  root.Write("files/a.sl2", "");
  // C's folder lies below the current one and so does not hold it, which leaves no current drive.
  DosNames names({{"VORTEL_DRIVE_C", root / "files"}}, root.path());
  EXPECT_EQ(names.CurrentDrive(), -1);
  // Spells the host path the DOS way, /tmp/ab as \TMP\AB. The first slash is skipped because upper
  // starts with its backslash.
  std::string upper = "\\";
  for (char ch : root.path().substr(1))
    upper += (ch == '/') ? '\\' : static_cast<char>(std::toupper(ch));
  EXPECT_EQ(Resolve(names, upper + "\\FILES\\A.SL2"), root / "files/a.sl2");
}

TEST(DosNames, ADriveWithoutAFolderCannotBeOpened) {
  TempDir root;
  // An empty value counts as no mapping: D fares like E and Z, which have no variable.
  DosNames names({{"VORTEL_DRIVE_C", root.path()}, {"VORTEL_DRIVE_D", ""}}, root.path());
  for (const char* name : {"D:\\FILES\\A.SL2", "e:files\\a.sl2", "Z:A.SL2"}) {
    HostName host = names.Resolve(name);
    // The letter comes back in upper case, 'E' for "e:files\a.sl2", while the path keeps the name
    // as given.
    EXPECT_EQ(host.unmappedDrive, std::toupper(name[0])) << name;
    EXPECT_EQ(host.path, name);
  }
  EXPECT_EQ(UnmappedDriveNote('d'), "set VORTEL_DRIVE_D to the folder that holds drive D:");
}

TEST(PosixFiles, AnUnmappedDriveFailsAsPathNotFoundAndIsNotedOnce) {
  TempDir root;
  auto files = MakePosixFileSystem(Environment{});
  FileHandle handle = kNoFile;
  EXPECT_EQ(files->OpenData("C:\\SLBBS\\FILES\\A.SL2", handle), 3);
  EXPECT_EQ(files->OpenData("D:\\SLBBS\\FILES\\A.SL2", handle), 3);
  EXPECT_EQ(handle, kNoFile);
  // The note names the first drive that failed. Taking it clears it, and the later failure on D
  // leaves none of its own.
  EXPECT_EQ(files->TakeSetupNote(), "set VORTEL_DRIVE_C to the folder that holds drive C:");
  EXPECT_EQ(files->TakeSetupNote(), "");
}

TEST(PosixFiles, BoardFilesOpenInAnyCase) {
  TempDir c;
  c.Write("files/games/games.sl2", "data");
  c.Write("list.txt", "x");
  auto files = MakePosixFileSystem(Environment{{"VORTEL_DRIVE_C", c.path()}});
  FileHandle handle = kNoFile;
  ASSERT_EQ(files->OpenData("C:\\FILES\\GAMES\\GAMES.SL2", handle), 0);
  files->Close(handle);
  ASSERT_EQ(files->OpenText("C:\\LIST.TXT", handle), 0);
  files->Close(handle);
  EXPECT_TRUE(files->FileExists("C:\\FILES\\GAMES\\GAMES.SL2"));
  // A folder is not a file, even when its name is found.
  EXPECT_FALSE(files->FileExists("C:\\FILES\\GAMES"));
  EXPECT_EQ(files->TakeSetupNote(), "");
}

}  // namespace
}  // namespace vortel::platform
