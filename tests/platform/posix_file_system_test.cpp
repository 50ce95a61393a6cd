/*
 * Exercises the POSIX FileSystem on real files in temporary folders: which kinds of file may be
 * opened, how reads behave around the end, and what a listing leaves on disk. Calls report through
 * DOS-style codes, and results such as handles, counts and sizes come back through reference
 * arguments.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "fixtures/process.h"
#include "platform/dos_error.h"
#include "platform/host.h"

namespace vortel::platform {
namespace {

TEST(PosixFileSystemTest, OnlyRegularFilesOpenAsDataOrTextFiles) {
  fixtures::TempDir dir;
  ASSERT_EQ(::mkdir((dir / "FOLDER.SL2").c_str(), 0755), 0);
  // A FIFO without a writer: an open that waited for one would never return.
  ASSERT_EQ(::mkfifo((dir / "PIPE.SL2").c_str(), 0644), 0);
  auto files = MakePosixFileSystem();
  for (const std::string& name : {dir / "FOLDER.SL2", dir / "PIPE.SL2", std::string("/dev/null")}) {
    SCOPED_TRACE(name);
    FileHandle handle = kNoFile;
    EXPECT_EQ(files->OpenData(name, handle), kAccessDenied);
    // A refused open must leave the handle at kNoFile, so that a caller cannot go on to use it.
    EXPECT_EQ(handle, kNoFile);
    EXPECT_EQ(files->OpenText(name, handle), kAccessDenied);
    EXPECT_EQ(handle, kNoFile);
  }
}

TEST(PosixFileSystemTest, ReadOnlyDataFileIsReadFromAnyPosition) {
  fixtures::TempDir dir;
  dir.Write("DATA.SL2", "0123456789");
  ASSERT_EQ(::chmod((dir / "DATA.SL2").c_str(), 0444), 0);
  auto files = MakePosixFileSystem();
  FileHandle handle = kNoFile;
  ASSERT_EQ(files->OpenData(dir / "DATA.SL2", handle), kNoError);

  char buffer[8] = {};
  std::size_t got = 0;
  // From position 6 of 10 bytes, a request for 8 yields the 4 that remain.
  ASSERT_EQ(files->Seek(handle, 6), kNoError);
  ASSERT_EQ(files->Read(handle, buffer, 8, got), kNoError);
  EXPECT_EQ(got, 4u);  // only what the file holds
  EXPECT_EQ(std::string(buffer, got), "6789");
  // Position 20 lies beyond the end, yet both seek and read succeed, with got at 0.
  ASSERT_EQ(files->Seek(handle, 20), kNoError);
  ASSERT_EQ(files->Read(handle, buffer, 8, got), kNoError);
  EXPECT_EQ(got, 0u);
  std::uint64_t size = 0;
  ASSERT_EQ(files->Size(handle, size), kNoError);
  EXPECT_EQ(size, 10u);
  EXPECT_EQ(files->Close(handle), kNoError);
}

TEST(PosixFileSystemTest, ListingIsCreatedOrEmptied) {
  fixtures::TempDir dir;
  dir.Write("OUT.TXT", "old contents that must go");
  auto files = MakePosixFileSystem();
  // The first name holds longer old text, so a listing that was not emptied would keep its tail
  // after "new".
  for (const std::string& name : {dir / "OUT.TXT", dir / "NEW.TXT"}) {
    SCOPED_TRACE(name);
    FileHandle handle = kNoFile;
    ASSERT_EQ(files->CreateListing(name, handle), kNoError);
    ASSERT_EQ(files->Write(handle, "new", 3), kNoError);
    ASSERT_EQ(files->Close(handle), kNoError);
    EXPECT_EQ(fixtures::ReadFileBytes(name), "new");
  }
}

}  // namespace
}  // namespace vortel::platform
