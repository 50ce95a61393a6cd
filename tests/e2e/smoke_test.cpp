/*
 * Runs the program in an empty folder and checks that it fails with only the missing-catalogue
 * message on standard error.
 */
#include <gtest/gtest.h>

#include "fixtures/expected_console.h"
#include "fixtures/process.h"

namespace vortel::fixtures {
namespace {

TEST(Smoke, EmptyFolderSaysFiledirIsMissing) {
  TempDir board;
  ProcessResult r = RunVortel({}, {.workDir = board.path()});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, ExpectedFiledirNotFound(board.path()));
}

}  // namespace
}  // namespace vortel::fixtures
