// Which names a folder's index finds, as the DOS names are looked up on the
// host: the spelling given first, then the least case variant in byte
// order, then the same for the name cut to 8.3.
#include "platform/folder_index.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "fixtures/process.h"

namespace vortel::platform {
namespace {

struct LookupCase {
  const char* name;
  const char* asked;
  bool holds;
};

class FolderIndexTest : public ::testing::TestWithParam<LookupCase> {};

// readme.txt and README.TXT both exist; Mixed.Zip only in mixed case; LONGNAME.ZIP
// under its 8.3 name; a folder named like a file; a link to a file and one
// that leads nowhere.
void Populate(const fixtures::TempDir& dir) {
  for (const char* name : {"readme.txt", "README.TXT", "Mixed.Zip", "LONGNAME.ZIP", "b.txt",
                           "B.TXT", "target.dat", "9.BIN"}) {
    dir.Write(name, "");
  }
  // A folder whose name differs only in case from a file: the file is
  // found in the folder's stead only when its spelling comes first.
  ::mkdir((dir / "a.txt").c_str(), 0755);
  dir.Write("A.TXT", "");
  ::mkdir((dir / "Sub").c_str(), 0755);
  ASSERT_EQ(::symlink("target.dat", (dir / "link.dat").c_str()), 0);
  ASSERT_EQ(::symlink("nowhere", (dir / "dangling.dat").c_str()), 0);
  dir.Write("DANGLING.DAT", "");
}

TEST_P(FolderIndexTest, FindsAsTheDosLookupDoes) {
  fixtures::TempDir dir;
  Populate(dir);
  const FolderIndex index(dir.path());
  EXPECT_EQ(index.HoldsFile(GetParam().asked), GetParam().holds);
}

INSTANTIATE_TEST_SUITE_P(
    Names, FolderIndexTest,
    ::testing::Values(LookupCase{"ExactLowerCase", "readme.txt", true},
                      LookupCase{"ExactUpperCase", "README.TXT", true},
                      LookupCase{"CaseVariant", "MIXED.ZIP", true},
                      LookupCase{"CaseVariantOfOneLetter", "mixed.zip", true},
                      LookupCase{"CutTo83", "LONGNAMEXYZ.ZIPPED", true},
                      LookupCase{"CutTo83CaseVariant", "longnameabc.zipx", true},
                      LookupCase{"CutTo83OfAFourLetterExtension", "longname.zipx", true},
                      LookupCase{"CutTo83OfANineLetterName", "LONGNAMEQ.ZIP", true},
                      LookupCase{"CutTo83OfANameWithoutDot", "LONGNAMEQZIP", false},
                      LookupCase{"NameThatIs83IsNotCut", "LONGNAM.ZIP", false},
                      LookupCase{"NotThere", "MISSING.ZIP", false},
                      LookupCase{"ExactFolderDecides", "a.txt", false},
                      // "A.TXT" comes before "a.txt" in byte order.
                      LookupCase{"LeastVariantIsTheFile", "a.Txt", true},
                      LookupCase{"Folder", "SUB", false},
                      LookupCase{"LinkToAFile", "LINK.DAT", true},
                      LookupCase{"DanglingLinkIsPassedOver", "dangling.dat", true},
                      LookupCase{"OtherBytesMatchExactly", "9.bin", true},
                      LookupCase{"NonLetterDiffers", "9_BIN", false},
                      LookupCase{"DotIsTheFolder", ".", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FolderIndex, FolderThatCannotBeReadHoldsNothing) {
  fixtures::TempDir dir;
  const FolderIndex index(dir / "none");
  EXPECT_EQ(index.size(), 0u);
  EXPECT_FALSE(index.HoldsFile("X"));
}

// "Not there" is an answer only when the host could look: a folder that is
// missing holds no file, but one that could not be read for another reason
// (here a name too long for the host; in a run, no file handle left, no
// right to read, a failing disk) may hold any, and so may a link whose end
// could not be examined.
TEST(FolderIndex, LookupThatFailsIsUnknownNotNo) {
  fixtures::TempDir dir;
  dir.Write("file.txt", "");
  dir.Write("FILE.ZIP", "");
  ASSERT_EQ(::symlink((std::string(300, 'x') + "/end").c_str(), (dir / "LONG.LNK").c_str()), 0);
  ASSERT_EQ(::symlink("nowhere", (dir / "GONE.LNK").c_str()), 0);
  struct Case {
    const char* what;
    std::string folder;
    const char* asked;
    OnDisk answer;
    int error;
  };
  const Case cases[] = {
      {"a file that is there", dir.path(), "FILE.ZIP", OnDisk::Yes, ENAMETOOLONG},
      {"a file that is not there", dir.path(), "OTHER.ZIP", OnDisk::No, ENAMETOOLONG},
      {"a link that leads nowhere", dir.path(), "GONE.LNK", OnDisk::No, ENAMETOOLONG},
      {"a link whose end cannot be examined", dir.path(), "LONG.LNK", OnDisk::Unknown,
       ENAMETOOLONG},
      {"a missing folder", dir / "none", "FILE.ZIP", OnDisk::No, 0},
      {"a file where the folder should be", dir / "file.txt", "FILE.ZIP", OnDisk::No, 0},
      {"a folder that cannot be read", dir / std::string(300, 'y'), "FILE.ZIP", OnDisk::Unknown,
       ENAMETOOLONG},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const FolderIndex index(c.folder);
    std::string_view hostName;
    EXPECT_EQ(index.Look(c.asked, hostName), c.answer);
    EXPECT_EQ(hostName, c.answer == OnDisk::Yes ? std::string_view(c.asked) : std::string_view());
    EXPECT_EQ(index.error(), c.error);
  }
}

}  // namespace
}  // namespace vortel::platform
