// Reading through the window of positional reads: records across block
// edges, a record one byte past the end, and a file that grows while read.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fixtures/process.h"
#include "fixtures/sl2_writer.h"
#include "platform/host.h"
#include "searchlight/data_file.h"
#include "searchlight/records.h"
#include "support/run_stop.h"

namespace vortel::searchlight {
namespace {

// Writes small catalogues to a temporary folder, opens them through the real host and reads
// records by number, in and out of order, at the end of the file and after it has grown. Catalogue
// gives record n the name "Fn" and the size n, so a read from the wrong place shows in both. A
// test calls the fixture's Open first, which leaves the data file ready for ReadRecord.
fixtures::DataFileImage Catalogue(std::size_t count, std::uint16_t recordLength) {
  std::vector<fixtures::FileSpec> files;
  for (std::size_t i = 1; i <= count; ++i) {
    files.push_back(
        {.fileName = "F" + std::to_string(i), .fileSize = static_cast<std::int32_t>(i)});
  }
  return fixtures::MakeFileCatalogue(files, fixtures::TreeShape::RightChain, recordLength);
}

class ReadWindowTest : public ::testing::Test {
 protected:
  // Reads the header and then the root block. The reference returned is to the object in file_, so
  // a second call within a test would leave it dangling.
  DataFile& Open(const std::string& bytes) {
    board_.Write("CAT.SL2", bytes);
    file_ = std::make_unique<DataFile>(*files_, *files_, nullptr, StopKind::ConsoleMessage);
    EXPECT_EQ(file_->Open(board_ / "CAT.SL2"), 0);
    file_->ReadDataFileHeader();
    RootBlock root;
    file_->ReadRootBlock(root);
    return *file_;
  }
  fixtures::TempDir board_;
  std::unique_ptr<platform::FileSystem> files_ = platform::MakePosixFileSystem();
  // Declared after files_, so it is destroyed first, while the host it was built on still exists.
  std::unique_ptr<DataFile> file_;
};

TEST_F(ReadWindowTest, RecordsAcrossBlockEdgesInEveryOrder) {
  // 251-byte records straddle every 4 KiB and 64 KiB edge sooner or later.
  const std::size_t count = 1200;
  DataFile& file = Open(Catalogue(count, 251).Bytes());
  FileRecord record;
  auto check = [&](std::int32_t n) {
    file.ReadRecord(n, record.raw.data(), record.raw.size());
    ASSERT_EQ(record.fileName(), "F" + std::to_string(n));
    ASSERT_EQ(record.fileSize(), n);
    // A record is 251 bytes long here; a read that filled the whole buffer would leave the next
    // record's first bytes in this tail.
    for (std::size_t i = 251; i < record.raw.size(); ++i) ASSERT_EQ(record.raw[i], 0);
  };
  for (std::int32_t n = 1; n <= static_cast<std::int32_t>(count); ++n) check(n);
  for (std::int32_t n = static_cast<std::int32_t>(count); n >= 1; --n) check(n);
  for (std::int32_t n = 1; n <= static_cast<std::int32_t>(count); n += 97) check(n);
}

TEST_F(ReadWindowTest, RecordOneBytePastTheEndIsError100) {
  std::string bytes = Catalogue(300, 256).Bytes();
  // Record 300 keeps 255 of its 256 bytes, and record 299 stays whole.
  bytes.pop_back();
  DataFile& file = Open(bytes);
  FileRecord record;
  file.ReadRecord(299, record.raw.data(), record.raw.size());
  EXPECT_EQ(record.fileName(), "F299");
  try {
    file.ReadRecord(300, record.raw.data(), record.raw.size());
    FAIL() << "record 300 was read";
  } catch (const RunStop& stop) {
    EXPECT_EQ(stop.kind, StopKind::RuntimeError);
    EXPECT_EQ(stop.exitCode, 100);
    EXPECT_EQ(stop.text, "reading record 300 of " + (board_ / "CAT.SL2"));
  }
}

TEST_F(ReadWindowTest, RecordsAddedWhileReadingAreFound) {
  const std::string whole = Catalogue(40, 256).Bytes();
  const std::size_t firstTen = 141 + 10 * 256;
  // The first 141 + 2560 = 2701 bytes carry the header made for all forty records, so the later
  // write changes nothing but the length.
  DataFile& file = Open(whole.substr(0, firstTen));
  FileRecord record;
  // Record 10 ends exactly at the old end of the file, so record 11 cannot come from bytes already
  // read.
  file.ReadRecord(10, record.raw.data(), record.raw.size());
  board_.Write("CAT.SL2", whole);  // the same file, grown in place
  file.ReadRecord(11, record.raw.data(), record.raw.size());
  EXPECT_EQ(record.fileName(), "F11");
  file.ReadRecord(40, record.raw.data(), record.raw.size());
  EXPECT_EQ(record.fileName(), "F40");
}

}  // namespace
}  // namespace vortel::searchlight
