// Catalogues read through the real host's mapping of the whole file: a file
// cut short under the mapping is error 100 at the record that is gone, also
// after a bus error that was not ours; a sparse file that claims 64 GiB is
// walked for what it holds.
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/process.h"
#include "fixtures/sl2_writer.h"
#include "platform/bus_guard.h"
#include "platform/dos_error.h"
#include "platform/host.h"
#include "searchlight/data_file.h"
#include "searchlight/file_catalogue.h"

namespace vortel::searchlight {
namespace {

using fixtures::FileSpec;

// Large enough for the host to map rather than read it.
std::string LargeCatalogue(int count) {
  std::vector<FileSpec> files;
  for (int i = 0; i < count; ++i) files.push_back({.fileName = "F" + std::to_string(100000 + i)});
  return fixtures::MakeFileCatalogue(files, fixtures::TreeShape::RightChain).Bytes();
}

// BIG.SL2, a catalogue of 4000 records, in a folder of its own, and a data
// file on the real host to open it with.
struct LargeCatalogueFile {
  LargeCatalogueFile() { dir.Write("BIG.SL2", LargeCatalogue(4000)); }
  fixtures::TempDir dir;
  const std::string path = dir / "BIG.SL2";
  std::unique_ptr<platform::FileSystem> files = platform::MakePosixFileSystem();
  DataFile file{*files, *files, nullptr, StopKind::ListingMessage};
};

// The stop a call ends with; exitCode 0 when it returns.
template <class Call>
RunStop StopOf(Call&& call) {
  try {
    call();
  } catch (const RunStop& stop) {
    return stop;
  }
  return {StopKind::RuntimeError, 0, ""};
}

TEST(MappedCatalogue, FileCutShortUnderTheMappingIsError100AtTheRecordThatWent) {
  LargeCatalogueFile big;
  DataFile& file = big.file;
  const std::string& path = big.path;
  ASSERT_EQ(file.Open(path), 0);
  file.ReadDataFileHeader();
  FileRecord record;
  file.ReadRecord(3000, record);
  EXPECT_EQ(record.fileName(), "F102999");
  // Cut to its first two pages: record 2 is still there, record 3000 is not.
  ASSERT_EQ(::truncate(path.c_str(), 8192), 0);
  file.ReadRecord(2, record);
  EXPECT_EQ(record.fileName(), "F100001");
  const RunStop stop = StopOf([&] { file.ReadRecord(3000, record); });
  EXPECT_EQ(stop.kind, StopKind::RuntimeError);
  EXPECT_EQ(stop.exitCode, platform::kDiskReadError);
  EXPECT_EQ(stop.text, "reading record 3000 of " + path);
  file.Close();
}

// A cut through a page reads as zeros there, with no fault: the walks in
// pieces that check only their records' own pages ask for the file's size
// after them, and a cut anywhere, even within the last page, is told.
TEST(MappedCatalogue, FileCutWithinAPageIsNoLongerFullLength) {
  LargeCatalogueFile big;
  DataFile& file = big.file;
  ASSERT_EQ(file.Open(big.path), 0);
  file.ReadDataFileHeader();
  EXPECT_TRUE(file.StillFullLength());
  struct stat st {};
  ASSERT_EQ(::stat(big.path.c_str(), &st), 0);
  ASSERT_EQ(::truncate(big.path.c_str(), st.st_size - 1), 0);
  EXPECT_FALSE(file.StillFullLength());
  ASSERT_EQ(::truncate(big.path.c_str(), 8192 + 100), 0);
  EXPECT_FALSE(file.StillFullLength());
  file.Close();
}

// Cut while it is walked, at a page boundary: every record before the cut
// is listed whole and the first record that runs past it is error 100, as
// a read finds it, although the walk read the pages ahead of it at once.
TEST(MappedCatalogue, FileCutShortWhileWalkedStopsAtTheFirstRecordPastTheCut) {
  LargeCatalogueFile big;
  DataFile& file = big.file;
  const std::string& path = big.path;
  ASSERT_EQ(file.Open(path), 0);
  RootBlock root;
  file.ReadDataFileHeader();
  file.ReadRootBlock(root);
  FileRecord buffer;
  constexpr off_t kCut = 10 * 4096;
  // Records 1 to 159 end by the cut: 141 + 159 * 256 = 40845.
  std::vector<std::string> names;
  const RunStop stop = StopOf([&] {
    WalkByName(file, root.treeRoot(), buffer, [&] {
      names.emplace_back(buffer.fileName());
      if (names.size() == 10) {
        EXPECT_EQ(::truncate(path.c_str(), kCut), 0);
      }
    });
  });
  EXPECT_EQ(stop.kind, StopKind::RuntimeError);
  EXPECT_EQ(stop.text, "reading record 160 of " + path);
  ASSERT_EQ(names.size(), 159u);
  EXPECT_EQ(names.back(), "F100158");
  file.Close();
}

// A bus error sent from outside used to put the earlier disposition back for
// good, so that the next file cut short under a mapping ended the program.
// Run in a fresh process, whose earlier disposition ignores bus errors.
TEST(MappedCatalogue, StrayBusErrorLeavesTheGuardArmed) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ::signal(SIGBUS, SIG_IGN);
        LargeCatalogueFile big;
        DataFile& file = big.file;
        const std::string& path = big.path;
        if (file.Open(path) != 0) ::_exit(2);
        file.ReadDataFileHeader();
        ::raise(SIGBUS);
        ::kill(::getpid(), SIGBUS);
        if (::truncate(path.c_str(), 0) != 0) ::_exit(3);
        FileRecord record;
        const RunStop stop = StopOf([&] { file.ReadRecord(3000, record); });
        file.Close();
        ::_exit(stop.exitCode);
      },
      ::testing::ExitedWithCode(platform::kDiskReadError), "");
}

TEST(MappedCatalogue, SparseFileClaiming64GiBEndsAtItsFirstRecordReachedTwice) {
  struct Case {
    const char* name;
    std::uint16_t recordLength;
    bool leftLink;
  };
  for (const Case& c : {Case{"right self-loop", 9, false}, Case{"left self-loop", 9, true},
                        Case{"right self-loop, full records", 256, false}}) {
    SCOPED_TRACE(c.name);
    fixtures::DataFileImage image;
    image.recordLength = c.recordLength;
    image.treeRoot = 1;
    image.records.push_back(std::vector<std::uint8_t>(c.recordLength, 0));
    fixtures::SetLinks(image.records[0], c.leftLink ? 1 : 0, c.leftLink ? 0 : 1);
    fixtures::TempDir dir;
    const std::string path = dir / "HUGE.SL2";
    dir.Write("HUGE.SL2", image.Bytes());
    if (::truncate(path.c_str(), std::int64_t{64} << 30) != 0)
      GTEST_SKIP() << "no sparse files here";
    auto files = platform::MakePosixFileSystem();
    DataFile file(*files, *files, nullptr, StopKind::ListingMessage);
    ASSERT_EQ(file.Open(path), 0);
    RootBlock root;
    file.ReadDataFileHeader();
    file.ReadRootBlock(root);
    FileRecord buffer;
    int visited = 0;
    const RunStop stop =
        StopOf([&] { WalkByName(file, root.treeRoot(), buffer, [&] { ++visited; }); });
    EXPECT_EQ(stop.kind, StopKind::ListingMessage);
    EXPECT_EQ(
        stop.text,
        path +
            " is damaged: its tree reaches record 1 a second time (a loop or a shared subtree).");
    EXPECT_EQ(visited, c.leftLink ? 0 : 1);
    file.Close();
  }
}

// The records of a sparse catalogue, one every 1 MiB, walked by name
// through the mapping: the walk read 17 pages ahead of each record, and the
// host read ahead of each page that faulted. It reads the pages near its
// records only: their own, and the page after.
TEST(MappedCatalogue, SparseCatalogueReadsThePagesOfItsRecordsOnly) {
  constexpr std::int32_t kRecords = 256;
  constexpr std::int32_t kGap = 4096;  // records from one to the next: 1 MiB
  std::vector<FileSpec> files;
  for (int i = 0; i < kRecords; ++i)
    files.push_back({.fileName = "F" + std::to_string(100000 + i)});
  fixtures::DataFileImage dense = fixtures::MakeFileCatalogue(files);
  const auto spread = [](std::int32_t n) { return n <= 0 ? 0 : (n - 1) * kGap + 1; };
  fixtures::DataFileImage sparse = dense;
  sparse.records.assign(static_cast<std::size_t>(spread(kRecords)),
                        std::vector<std::uint8_t>(256, 0));
  sparse.treeRoot = spread(dense.treeRoot);
  sparse.dateChainHead = 0;
  for (std::int32_t n = 1; n <= kRecords; ++n) {
    std::vector<std::uint8_t> record = dense.records[static_cast<std::size_t>(n - 1)];
    fixtures::SetLinks(record, spread(bytes::I32(record.data() + file_field::kLeft)),
                       spread(bytes::I32(record.data() + file_field::kRight)));
    sparse.records[static_cast<std::size_t>(spread(n) - 1)] = record;
  }
  fixtures::TempDir dir;
  const std::string path = dir / "SPARSE.SL2";
  // Only the header and the records are written: the rest are holes. The
  // pages written are then dropped from memory, so that only the walk's
  // reads bring any back.
  {
    const std::string bytes = sparse.Bytes();
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(bytes.size())), 0);
    const auto put = [&](std::size_t at, std::size_t count) {
      return ::pwrite(fd, bytes.data() + at, count, static_cast<off_t>(at)) ==
             static_cast<ssize_t>(count);
    };
    ASSERT_TRUE(put(0, sparse.firstRecordOffset));
    for (std::int32_t n = 1; n <= kRecords; ++n) {
      ASSERT_TRUE(
          put(sparse.firstRecordOffset + static_cast<std::size_t>(spread(n) - 1) * 256, 256));
    }
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
  }
  auto host = platform::MakePosixFileSystem();
  DataFile file(*host, *host, nullptr, StopKind::ListingMessage);
  ASSERT_EQ(file.Open(path), 0);
  RootBlock root;
  file.ReadDataFileHeader();
  file.ReadRootBlock(root);
  FileRecord buffer;
  int visited = 0;
  WalkByName(file, root.treeRoot(), buffer, [&] { ++visited; });
  EXPECT_EQ(visited, kRecords);
  // The pages of the file now in memory.
  const int fd = ::open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  struct stat st;
  ASSERT_EQ(::fstat(fd, &st), 0);
  const std::size_t page = platform::PageSize();
  const auto length = static_cast<std::size_t>(st.st_size);
  void* view = ::mmap(nullptr, length, PROT_READ, MAP_SHARED, fd, 0);
  ASSERT_NE(view, MAP_FAILED);
  std::vector<unsigned char> resident((length + page - 1) / page);
  ASSERT_EQ(::mincore(view, length, resident.data()), 0);
  std::size_t pages = 0;
  for (const unsigned char bit : resident) pages += bit & 1;
  ::munmap(view, length);
  ::close(fd);
  file.Close();
  if (pages == resident.size()) GTEST_SKIP() << "this host keeps every page of the file in memory";
  // The kernel may bring in a block of a few pages around each page read
  // (about 28 a record came in before, 10 now).
  EXPECT_LE(pages, 16u * kRecords) << "of " << resident.size();
}

}  // namespace
}  // namespace vortel::searchlight
