// What a host that lacks a capability answers: kNotSupported, never a 0
// that did nothing, so the caller can say what the run does without it.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/dos_error.h"
#include "platform/host.h"

namespace vortel::platform {
namespace {

// A site folder that can only make files, as the least host would.
class FilesOnly final : public SiteFolder {
 public:
  platform::HostStatus CreateInFolder(const std::string& /*folder*/, const std::string& /*name*/,
                                      std::string_view /*mark*/, FileHandle& handle) override {
    handle = kNoFile;
    return kAccessDenied;
  }
};

TEST(HostRooms, MissingFolderCapabilitiesAnswerNotSupported) {
  FilesOnly pages;
  EXPECT_EQ(pages.MakeFreshFolder("site/search-new").error(), kNotSupported);
  EXPECT_EQ(pages.RenameFolder("site/search-new", "site/search-1").error(), kNotSupported);
  // A page written in place, for want of staging, has no staged copy to patch.
  EXPECT_EQ(pages.PatchStaged("site", "index.html", 0, "x").error(), kNotSupported);
  EXPECT_FALSE(pages.MakesFreshBeside());
  EXPECT_EQ(pages.MakeFreshBeside("site/search-new", "a.js", {"x"}).error(), kNotSupported);
  // No DOS error and no other answer of the host's is taken for it.
  EXPECT_LT(kNotSupported, 0);
  EXPECT_NE(kNotSupported, FileSystem::kLockBusy);
  EXPECT_NE(kNotSupported, FileSystem::kOverwritesInput);
}

}  // namespace
}  // namespace vortel::platform
