#include <gtest/gtest.h>

#include "fixtures/process.h"

namespace vortel::fixtures {
namespace {

TEST(Smoke, EmptyFolderSaysFiledirIsMissing) {
  TempDir board;
  ProcessResult r = RunVortel({}, {.workDir = board.path()});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "File FILEDIR.SL2 not found ...\r\n");
}

}  // namespace
}  // namespace vortel::fixtures
