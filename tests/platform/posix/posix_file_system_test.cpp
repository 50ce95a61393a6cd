/*
 * Checks the POSIX FileSystem against real files in a temporary folder, made afresh in each test.
 * The tests follow a file from opening through seeks, reads or writes to the close, and compare
 * both the DOS-style error code and the bytes left on disk. The listing tests hinge on the close:
 * written bytes stay in a hidden temporary beside the target until then, and a rename puts them in
 * place. The rest cover names and places that must be refused, and the error reported when
 * descriptors run out.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "fixtures/process.h"
#include "fixtures/sanitized.h"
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
  // A folder, a FIFO and a character device all exist, so the expected answer is access denied
  // rather than file not found. The handle must still be kNoFile after a refusal, which also shows
  // that the first open left nothing behind for the second.
  for (const std::string& name : {dir / "FOLDER.SL2", dir / "PIPE.SL2", std::string("/dev/null")}) {
    SCOPED_TRACE(name);
    FileHandle handle = kNoFile;
    EXPECT_EQ(files->OpenData(name, handle), kAccessDenied);
    EXPECT_EQ(handle, kNoFile);
    EXPECT_EQ(files->OpenText(name, handle), kAccessDenied);
    EXPECT_EQ(handle, kNoFile);
  }
}

TEST(PosixFileSystemTest, ReadOnlyDataFileIsReadFromAnyPosition) {
  fixtures::TempDir dir;
  dir.Write("DATA.SL2", "0123456789");
  // With mode 0444 an open that also asked for write access would be refused to an ordinary user.
  ASSERT_EQ(::chmod((dir / "DATA.SL2").c_str(), 0444), 0);
  auto files = MakePosixFileSystem();
  FileHandle handle = kNoFile;
  ASSERT_EQ(files->OpenData(dir / "DATA.SL2", handle), kNoError);

  char buffer[8] = {};
  std::size_t got = 0;
  // Eight bytes are asked for at position 6 of a 10-byte file, so 10 - 6 = 4 come back. A short
  // read is no error; the count in got tells how much of the buffer is valid.
  ASSERT_EQ(files->Seek(handle, 6), kNoError);
  ASSERT_EQ(files->Read(handle, buffer, 8, got), kNoError);
  EXPECT_EQ(got, 4u);  // only what the file holds
  EXPECT_EQ(std::string(buffer, got), "6789");
  // Seeking past the end succeeds, and the read there reports the end as zero bytes with kNoError.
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
  // One name exists with contents longer than the new ones, so leftover bytes would show after
  // "new"; the other does not exist yet.
  for (const std::string& name : {dir / "OUT.TXT", dir / "NEW.TXT"}) {
    SCOPED_TRACE(name);
    FileHandle handle = kNoFile;
    ASSERT_EQ(files->CreateListing(name, handle).error(), kNoError);
    ASSERT_EQ(files->Write(handle, "new", 3).error(), kNoError);
    ASSERT_EQ(files->Close(handle), kNoError);
    EXPECT_EQ(fixtures::ReadFileBytes(name), "new");
  }
}

// The files of a folder whose names begin with prefix.
std::vector<std::string> Named(const std::string& folder, const std::string& prefix) {
  std::vector<std::string> names;
  for (const std::string& name : fixtures::NamesIn(folder)) {
    // rfind with position 0 can match at the start alone, so this tests for a prefix without
    // searching the whole name.
    if (name.rfind(prefix, 0) == 0) names.push_back(name);
  }
  return names;
}

TEST(PosixFileSystemTest, ListingGoesToItsTargetOnlyAtTheClose) {
  fixtures::TempDir dir;
  dir.Write("OUT.TXT", "the last listing");
  auto files = MakePosixFileSystem();
  FileHandle handle = kNoFile;
  ASSERT_EQ(files->CreateListing(dir / "OUT.TXT", handle).error(), kNoError);
  ASSERT_EQ(files->Write(handle, "the new one", 11).error(), kNoError);
  // Written beside the target, under a name that says what it is.
  const std::vector<std::string> temporary = Named(dir.path(), ".OUT.TXT.vortel-");
  // Exactly one temporary must exist while the listing is open, and the target still holds its
  // former bytes.
  ASSERT_EQ(temporary.size(), 1u);
  EXPECT_EQ(fixtures::ReadFileBytes(dir / "OUT.TXT"), "the last listing");
  EXPECT_EQ(files->Close(handle), kNoError);
  EXPECT_EQ(fixtures::ReadFileBytes(dir / "OUT.TXT"), "the new one");
  EXPECT_TRUE(Named(dir.path(), ".OUT.TXT.vortel-").empty());
}

TEST(PosixFileSystemTest, ListingThatCannotBePutInPlaceIsAWriteError) {
  // The temporary file gone before the close (a cleaner swept the folder):
  // the rename fails, the target keeps its bytes and the close says so.
  fixtures::TempDir dir;
  dir.Write("OUT.TXT", "the last listing");
  auto files = MakePosixFileSystem();
  FileHandle handle = kNoFile;
  ASSERT_EQ(files->CreateListing(dir / "OUT.TXT", handle).error(), kNoError);
  const std::vector<std::string> temporary = Named(dir.path(), ".OUT.TXT.vortel-");
  // Asserted before temporary[0] is used, since indexing an empty vector is undefined.
  ASSERT_EQ(temporary.size(), 1u);
  ASSERT_EQ(::unlink((dir / temporary[0]).c_str()), 0);
  EXPECT_EQ(files->Close(handle), kDiskWriteError);
  EXPECT_EQ(fixtures::ReadFileBytes(dir / "OUT.TXT"), "the last listing");
}

TEST(PosixFileSystemTest, NameHoldingANulIsNeverPassedOn) {
  // Cut at the NUL, each name would open or create an existing file.
  fixtures::TempDir dir;
  dir.Write("DATA.SL2", "0123456789");
  auto files = MakePosixFileSystem();
  // The explicit length keeps the NUL inside the string: 8 characters, the NUL and 4 more make 13.
  // Built from the literal alone, the string would end after DATA.SL2.
  const std::string name = dir / std::string("DATA.SL2\0.TXT", 13);
  FileHandle handle = kNoFile;
  EXPECT_EQ(files->OpenData(name, handle), kFileNotFound);
  EXPECT_EQ(files->OpenText(name, handle), kFileNotFound);
  EXPECT_EQ(files->CreateListing(name, handle).error(), kPathNotFound);
  EXPECT_EQ(handle, kNoFile);
  EXPECT_FALSE(files->FileExists(name));
  // Had CreateListing cut the name at the NUL, it could have replaced this file's contents.
  EXPECT_EQ(fixtures::ReadFileBytes(dir / "DATA.SL2"), "0123456789");
}

TEST(PosixFileSystemTest, FilesMadeBesideTheRunAreWholeAndNeverReplaceOne) {
  fixtures::TempDir dir;
  auto files = MakePosixFileSystem();
  ASSERT_TRUE(files->MakesFreshBeside());
  const std::string fresh = dir / "fresh";
  // An empty name makes the folder itself. The parent comes first, because r0 is then made inside
  // it.
  ASSERT_EQ(files->MakeFreshBeside(fresh, "", {}).error(), kNoError);
  ASSERT_EQ(files->MakeFreshBeside(fresh + "/r0", "", {}).error(), kNoError);
  EXPECT_NE(files->MakeFreshBeside(fresh + "/r0", "", {}).error(), kNoError)
      << "a folder made twice";
  // The writes in order, however they were cut.
  EXPECT_EQ(files->MakeFreshBeside(fresh + "/r0", "a.js", {"// mark\n", "", "body", "\n"}).error(),
            kNoError);
  EXPECT_EQ(fixtures::ReadFileBytes(fresh + "/r0/a.js"), "// mark\nbody\n");
  struct Case {
    const char* what;
    std::string folder, name;
  };
  // Each case breaks one condition. For the path given as a name, r0 does exist, so a missing
  // folder cannot be what refuses it.
  for (const Case& c : std::vector<Case>{{"a file there already", fresh + "/r0", "a.js"},
                                         {"a folder not made", fresh + "/r9", "b.js"},
                                         {"a path for a name", fresh, "r0/c.js"},
                                         {"a hidden name", fresh, ".d.js"}}) {
    EXPECT_NE(files->MakeFreshBeside(c.folder, c.name, {"x"}).error(), kNoError) << c.what;
  }
  // The refused "x" must not have reached the file that was there already.
  EXPECT_EQ(fixtures::ReadFileBytes(fresh + "/r0/a.js"), "// mark\nbody\n");
  EXPECT_FALSE(fixtures::PathExists(fresh + "/r0/c.js"));
}

// A run out of descriptors is told so, not that the page in the way is
// none of the site's: the check of a page's place opens it.
TEST(PosixFileSystemTest, PageCheckedWithoutDescriptorsIsNotCalledForeign) {
#ifdef VORTEL_SANITIZED
  GTEST_SKIP() << "the sanitizers' own runtime fails first without a descriptor";
#endif
  using Make = HostStatus (FileSystem::*)(const std::string&, const std::string&, std::string_view,
                                          FileHandle&);
  // Pointers to members let one body run both ways of opening a page, which share a signature.
  const struct {
    const char* what;
    Make make;
  } cases[] = {
      {"replaced", &FileSystem::ReplaceInFolder},
      {"staged", &FileSystem::StageInFolder},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fixtures::TempDir dir;
    // The page starts with the same mark that is passed below, so it counts as the site's own and
    // access denied would be the wrong answer.
    dir.Write("index.html", "<!-- page -->old");
    auto files = MakePosixFileSystem();
    // The limit and the used-up descriptors stay in a child, leaving the test process able to go
    // on.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const rlimit few{32, 32};
      ::setrlimit(RLIMIT_NOFILE, &few);
      // The descriptors are kept open on purpose; the loop ends when open fails at the limit of
      // 32.
      while (::open("/dev/null", O_RDONLY) >= 0) {
      }
      FileHandle handle = kNoFile;
      // The exit code carries the result to the parent: 0 for too many open files, 1 for access
      // denied, 2 for anything else.
      const int err = ((*files).*c.make)(dir.path(), "index.html", "<!-- page -->", handle).error();
      ::_exit(err == kTooManyOpenFiles ? 0 : err == kAccessDenied ? 1 : 2);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(fixtures::ReadFileBytes(dir / "index.html"), "<!-- page -->old");
  }
}

}  // namespace
}  // namespace vortel::platform
