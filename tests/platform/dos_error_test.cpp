/*
 * Checks how host failures become DOS error numbers, at three levels: the errno mapping alone,
 * opens and creates on real paths through the POSIX file system, and a data file whose short read
 * stops the run with an exception.
 */
#include "platform/dos_error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "fixtures/process.h"
#include "platform/host.h"
#include "searchlight/data_file.h"

namespace vortel::platform {
namespace {

// The operation counts as well as the errno: EIO is kDiskReadError for a read but kDiskWriteError
// for a write.
TEST(DosErrorFromErrnoTest, MapsTheFailuresTheRunReports) {
  struct Case {
    int err;
    FileOp op;
    int dos;
  };
  const std::vector<Case> cases = {
      {ENOENT, FileOp::Open, kFileNotFound},
      {ENOTDIR, FileOp::Open, kPathNotFound},
      {ENOENT, FileOp::Create, kPathNotFound},  // a create only misses a folder
      {EMFILE, FileOp::Open, kTooManyOpenFiles},
      {ENFILE, FileOp::Create, kTooManyOpenFiles},
      {EACCES, FileOp::Open, kAccessDenied},
      {EACCES, FileOp::Create, kAccessDenied},
      {EISDIR, FileOp::Open, kAccessDenied},
      {EISDIR, FileOp::Create, kAccessDenied},
      {ENOSPC, FileOp::Write, kDiskWriteError},
      {ENOSPC, FileOp::Close, kDiskWriteError},
      {EFBIG, FileOp::Write, kDiskWriteError},
      {EDQUOT, FileOp::Write, kDiskWriteError},
      {ENOSPC, FileOp::Create, kDiskWriteError},
      {EIO, FileOp::Read, kDiskReadError},
      {EIO, FileOp::Write, kDiskWriteError},
      // errno values without a row of their own still give that operation's failure.
      {EXDEV, FileOp::Read, kDiskReadError},
      {EXDEV, FileOp::Write, kDiskWriteError},
      {EXDEV, FileOp::Open, kAccessDenied},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("errno " + std::to_string(c.err) + " op " +
                 std::to_string(static_cast<int>(c.op)));
    EXPECT_EQ(DosErrorFromErrno(c.err, c.op), c.dos);
  }
}

// A missing file and a missing folder both give ENOENT on the host, which the mapping turns into
// kFileNotFound for an open. The "nofolder/inner.sl2" row still expects kPathNotFound, so an open
// has to tell the two apart by more than errno. The last row creates a file at the path of an
// existing folder.
TEST(DosErrorTest, RealOpensAndCreatesGiveTheirDosNumbers) {
  fixtures::TempDir dir;
  dir.Write("plain.txt", "x");
  auto files = MakePosixFileSystem();
  struct Case {
    std::string name;
    bool create;
    int dos;
  };
  const std::vector<Case> cases = {
      {dir / "missing.sl2", false, kFileNotFound},
      {dir / "plain.txt/inner.sl2", false, kPathNotFound},
      {dir / "nofolder/inner.sl2", false, kPathNotFound},
      {dir / "nofolder/out.txt", true, kPathNotFound},
      {dir / "plain.txt/out.txt", true, kPathNotFound},
      {dir.path(), true, kAccessDenied},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts as kNoFile and must still be that after the failure, so a caller never holds a handle
    // that was not opened.
    FileHandle handle = kNoFile;
    const int err =
        c.create ? files->CreateListing(c.name, handle).error() : files->OpenData(c.name, handle);
    EXPECT_EQ(err, c.dos);
    EXPECT_EQ(handle, kNoFile);
  }
}

TEST(DosErrorTest, ShortReadOfADataFileIsError100) {
  fixtures::TempDir dir;
  dir.Write("SHORT.SL2", std::string(100, '\0'));  // shorter than header and root block
  auto files = MakePosixFileSystem();
  searchlight::DataFile file(*files, *files, nullptr, StopKind::ConsoleMessage);
  ASSERT_EQ(file.Open(dir / "SHORT.SL2"), 0);
  // Kept outside the try: a stop while reading the header must fail the test, not pass for the
  // root block's.
  file.ReadDataFileHeader();
  searchlight::RootBlock root;
  try {
    file.ReadRootBlock(root);
    // Reached only when no stop was thrown; FAIL records the failure and returns from the test.
    FAIL() << "a root block past the end was read";
  } catch (const RunStop& stop) {
    // The file was given ConsoleMessage, yet a short read stops as a RuntimeError with the DOS
    // number as exit code.
    EXPECT_EQ(stop.kind, StopKind::RuntimeError);
    EXPECT_EQ(stop.exitCode, kDiskReadError);
  }
}

}  // namespace
}  // namespace vortel::platform
