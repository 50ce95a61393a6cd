// The audit of a copy of the sample board that the build writes: clean as
// it is written, and exactly three findings once one upload is deleted,
// one is added and one grows. The audits are written out by hand.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "fixtures/process.h"

namespace vortel::e2e {
namespace {

using fixtures::ProcessOptions;
using fixtures::ProcessResult;
using fixtures::RunVortel;
using fixtures::TempDir;

// A copy of the built sample board, so that the tests change only their own.
void CopySampleBoard(const TempDir& board) {
  ASSERT_TRUE(std::filesystem::is_regular_file(VORTEL_SAMPLE_BOARD "/FILEDIR.SL2"))
      << "no sample board in " VORTEL_SAMPLE_BOARD;
  std::filesystem::copy(VORTEL_SAMPLE_BOARD, board.path(),
                        std::filesystem::copy_options::recursive);
}

ProcessResult Audit(const TempDir& board) {
  ProcessOptions options;
  options.workDir = board.path();
  return RunVortel({"--audit", "--quiet"}, options);
}

TEST(SampleBoardAudit, UntouchedCopyIsClean) {
  TempDir board;
  ASSERT_NO_FATAL_FAILURE(CopySampleBoard(board));
  const ProcessResult r = Audit(board);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out,
            "finding\tarea\tfile\tdetail\n"
            "total\t\tdamaged\t0\n"
            "total\t\tmissing\t0\n"
            "total\t\tsize\t0\n"
            "total\t\tduplicate\t0\n"
            "total\t\torphan\t0\n"
            "total\t\tlink\t0\n"
            "total\t\tunknown\t0\n");
  EXPECT_EQ(r.err, "");
}

// HSLINK12.ZIP goes from COMMS's folder, files/, which COMMS shares with
// GAMES and UPLOADS, so the new file there is told with COMMS, the first of
// them; ARJ241A.EXE, 1,992 units of 128 bytes in the catalogue, grows by
// 200 bytes past its last unit. COMMS comes before UTILS, and within an
// area a missing file before an orphan.
TEST(SampleBoardAudit, DeletedAddedAndGrownFilesAreTheOnlyFindings) {
  TempDir board;
  ASSERT_NO_FATAL_FAILURE(CopySampleBoard(board));
  ASSERT_TRUE(std::filesystem::remove(board / "files/HSLINK12.ZIP"));
  board.Write("files/NEWFILE.ZIP", "A new upload\r\n");
  std::ofstream(board / "files/util/ARJ241A.EXE", std::ios::binary | std::ios::app)
      << std::string(200, 'x');
  ASSERT_EQ(std::filesystem::file_size(board / "files/util/ARJ241A.EXE"), 255176u);
  const ProcessResult r = Audit(board);
  EXPECT_EQ(r.exitCode, 10);
  EXPECT_EQ(r.out,
            "finding\tarea\tfile\tdetail\n"
            "missing\tCOMMS\tHSLINK12.ZIP\t\n"
            "orphan\tCOMMS\tNEWFILE.ZIP\t\n"
            "size\tUTILS\tARJ241A.EXE\tcatalogue 254976 bytes, disk 255176 bytes\n"
            "total\t\tdamaged\t0\n"
            "total\t\tmissing\t1\n"
            "total\t\tsize\t1\n"
            "total\t\tduplicate\t0\n"
            "total\t\torphan\t1\n"
            "total\t\tlink\t0\n"
            "total\t\tunknown\t0\n");
  EXPECT_EQ(r.err, "");
}

}  // namespace
}  // namespace vortel::e2e
