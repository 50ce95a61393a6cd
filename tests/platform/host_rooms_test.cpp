// What a host that lacks a capability answers: kNotSupported, never a 0
// that did nothing, and the run still does what it can without it.
#include <gtest/gtest.h>

#include <string>

#include "fixtures/memory_host.h"
#include "fixtures/sl2_writer.h"
#include "platform/host.h"
#include "run/run_context.h"

namespace vortel::platform {
namespace {

TEST(HostRooms, MissingFolderCapabilitiesAnswerNotSupported) {
  // The memory host keeps its pages as listings named by their folder: it
  // has no folders to make and no page to write over.
  fixtures::MemoryFileSystem files;
  SiteFolder& pages = files;
  EXPECT_EQ(pages.MakeFreshFolder("site/build-1"), kNotSupported);
  EXPECT_EQ(pages.PatchInFolder("site/build-1", "page.html", 0, "x"), kNotSupported);
  // No DOS error and no other answer of the host's is taken for it.
  EXPECT_LT(kNotSupported, 0);
}

// A site on a host without those still has its index and pages, each
// whole, as first written.
TEST(HostRooms, SiteIsMadeOnAHostWithoutFoldersOrPatches) {
  fixtures::MemoryFileSystem files;
  const std::vector<fixtures::DirectorySpec> areas = {{"GAMES", "", "Games", 0}};
  files.AddFile("FILEDIR.SL2", fixtures::MakeDirectoryCatalogue(areas).Bytes());
  files.AddFile(
      "GAMES.SL2",
      fixtures::MakeFileCatalogue({{.fileName = "DOOM.ZIP", .description = "Doom"}}).Bytes());
  FixedClock clock(fixtures::FixedTestMoment());
  fixtures::CaptureConsole console;
  EXPECT_EQ(Main(Host{files, clock, console}, {"--site=site"}), 0) << console.console;
  ASSERT_TRUE(files.Has("site/index.html"));
  EXPECT_NE(files.Contents("site/index.html").find("GAMES"), std::string::npos);
  ASSERT_TRUE(files.Has("site/build-1/area-1-games.html"));
  EXPECT_NE(files.Contents("site/build-1/area-1-games.html").find("DOOM.ZIP"), std::string::npos);
}

}  // namespace
}  // namespace vortel::platform
