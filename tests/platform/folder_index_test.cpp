// Which names a folder's index finds, as the DOS names are looked up on the
// host: the spelling given first, then the least case variant in byte
// order, then the same for the name cut to 8.3.
#include "platform/folder_index.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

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
  for (const char* name : {"readme.txt", "README.TXT", "Mixed.Zip", "LONGNAME.ZIP", "b.txt", "B.TXT",
                           "target.dat", "9.BIN"}) {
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

}  // namespace
}  // namespace vortel::platform
