/*
 * Checks how DataFile finds and reads the fixed-length records of a data file, and how the record
 * types decode the bytes they are given. Most tests build an image, write it to a temporary
 * directory, and open it on three file systems in turn, so that the same expectations hold
 * whichever way the bytes arrive. A DataFile is opened first, then its header is read, and only
 * then its root block or records, since the header says where the records lie. A read that cannot
 * be satisfied throws a RunStop, which the fixture turns into an error number to compare. The date
 * link test uses a file in memory instead, and the last test decodes record buffers with no file
 * at all.
 */
#include "searchlight/data_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/memory_host.h"
#include "fixtures/process.h"
#include "fixtures/sl2_writer.h"
#include "platform/dos_error.h"
#include "platform/host.h"
#include "searchlight/records.h"

namespace vortel::searchlight {
namespace {

using fixtures::DataFileImage;
using fixtures::DirectorySpec;
using fixtures::FileSpec;

// The real file system without positional reads, so that data files are
// read record by record, one seek and one read each.
class SeekAndReadFileSystem final : public platform::FileSystem {
 public:
  // ReadAt and MapData are deliberately absent from the overrides here: DataFile then meets the
  // base class's versions of them and not those of the real host. Forwarding either one would take
  // away the record by record path.
  int OpenData(const std::string& name, platform::FileHandle& handle) override {
    return real_->OpenData(name, handle);
  }
  int OpenText(const std::string& name, platform::FileHandle& handle) override {
    return real_->OpenText(name, handle);
  }
  platform::HostStatus CreateListing(const std::string& name,
                                     platform::FileHandle& handle) override {
    return real_->CreateListing(name, handle);
  }
  int Seek(platform::FileHandle handle, std::uint64_t position) override {
    return real_->Seek(handle, position);
  }
  int Read(platform::FileHandle handle, void* buffer, std::size_t count,
           std::size_t& got) override {
    return real_->Read(handle, buffer, count, got);
  }
  platform::HostStatus Write(platform::FileHandle handle, const void* data,
                             std::size_t count) override {
    return real_->Write(handle, data, count);
  }
  int Close(platform::FileHandle handle) override { return real_->Close(handle); }
  int Size(platform::FileHandle handle, std::uint64_t& size) override {
    return real_->Size(handle, size);
  }
  bool IsTerminal(platform::FileHandle handle) override { return real_->IsTerminal(handle); }

 private:
  std::unique_ptr<platform::FileSystem> real_ = platform::MakePosixFileSystem();
};

// The real file system, whose small files are read through windows, with
// every file "mapped": its bytes as they were when it was opened, so that
// the same small images are read through a mapping too.
class MappedFileSystem final : public platform::FileSystem {
 public:
  int OpenData(const std::string& name, platform::FileHandle& handle) override {
    return real_->OpenData(name, handle);
  }
  int OpenText(const std::string& name, platform::FileHandle& handle) override {
    return real_->OpenText(name, handle);
  }
  platform::HostStatus CreateListing(const std::string& name,
                                     platform::FileHandle& handle) override {
    return real_->CreateListing(name, handle);
  }
  int Seek(platform::FileHandle handle, std::uint64_t position) override {
    return real_->Seek(handle, position);
  }
  int Read(platform::FileHandle handle, void* buffer, std::size_t count,
           std::size_t& got) override {
    return real_->Read(handle, buffer, count, got);
  }
  // Forwarded, unlike in SeekAndReadFileSystem, so positional reads work here as they do on the
  // real host.
  int ReadAt(platform::FileHandle handle, std::uint64_t position, void* buffer, std::size_t count,
             std::size_t& got) override {
    return real_->ReadAt(handle, position, buffer, count, got);
  }
  platform::HostStatus Write(platform::FileHandle handle, const void* data,
                             std::size_t count) override {
    return real_->Write(handle, data, count);
  }
  // Ends the life of the bytes behind the view given out by MapData, so a view must not be used
  // after its handle is closed. Erasing is harmless for a handle that was never mapped, and it
  // keeps an old copy from staying under a handle number that a later open may reuse.
  int Close(platform::FileHandle handle) override {
    copies_.erase(handle);
    return real_->Close(handle);
  }
  int Size(platform::FileHandle handle, std::uint64_t& size) override {
    return real_->Size(handle, size);
  }
  bool IsTerminal(platform::FileHandle handle) override { return real_->IsTerminal(handle); }
  // Reads the whole file into a string kept for the handle and points the view at it. The bytes
  // are those present at this call, so later writes to the file do not show. Mapping the same
  // handle again refills the same string, which can invalidate the earlier view.
  int MapData(platform::FileHandle handle, DataView& view) override {
    std::uint64_t size = 0;
    if (real_->Size(handle, size) != 0) return kNoMapping;
    std::string& copy = copies_[handle];
    copy.assign(size, '\0');
    std::size_t got = 0;
    // A short read counts as a failure too: the string already has the full size, and its unread
    // tail would otherwise pass for zeros in the file.
    if (real_->ReadAt(handle, 0, copy.data(), copy.size(), got) != 0 || got != size)
      return kNoMapping;
    view = {reinterpret_cast<const std::uint8_t*>(copy.data()), size};
    return 0;
  }

 private:
  std::unique_ptr<platform::FileSystem> real_ = platform::MakePosixFileSystem();
  // Two files can be open at once, each with its own copy. A map does not move its elements when
  // others are added or erased, so a view stays valid while other files come and go.
  std::map<platform::FileHandle, std::string> copies_;
};

class DataFileTest : public ::testing::Test {
 protected:
  // Each test runs once on each way a file is read: through windows (the
  // real host, whose small files are not mapped), through a mapping, and
  // record by record.
  void SetUp() override {
    // The order must match the names in kWays, because OnEachHost uses one index for both.
    hosts_.push_back(platform::MakePosixFileSystem());
    hosts_.push_back(std::make_unique<MappedFileSystem>());
    hosts_.push_back(std::make_unique<SeekAndReadFileSystem>());
    files_ = hosts_[0].get();
  }
  template <class Body>
  void OnEachHost(Body&& body) {
    // Needs one name for each host in hosts_, as the loop runs to the size of hosts_.
    static constexpr const char* kWays[] = {"windows", "mapped", "record by record"};
    for (std::size_t i = 0; i < hosts_.size(); ++i) {
      SCOPED_TRACE(kWays[i]);
      // Bodies and OpenImage reach the host through files_, so it has to change before the body
      // runs.
      files_ = hosts_[i].get();
      body();
    }
  }

  // Writes the bytes and opens them with their header read.
  DataFile& OpenImage(const std::string& bytes, const std::string& name = "DATA.SL2") {
    // The reference returned is to the object in file_, so it holds only until the next OpenImage,
    // which replaces that object.
    dir_.Write(name, bytes);
    file_ = std::make_unique<DataFile>(*files_, *files_, nullptr, StopKind::ListingMessage);
    // A failed open is recorded but does not stop the function: the fatal ASSERT macros cannot be
    // used in a function that returns a value.
    EXPECT_EQ(file_->Open(dir_ / name), 0);
    file_->ReadDataFileHeader();
    return *file_;
  }

  // The run-time error number the call stops with, or 0 when it returns.
  template <class Call>
  static int RuntimeErrorOf(Call&& call) {
    // Only RunStop is caught. Another exception leaves the helper and fails the test, so it cannot
    // be mistaken for a return without error.
    try {
      call();
    } catch (const RunStop& stop) {
      // The files are opened with ListingMessage or ConsoleMessage, yet a read past the end must
      // stop as a RuntimeError, whichever of these the file was given.
      EXPECT_EQ(stop.kind, StopKind::RuntimeError);
      return stop.exitCode;
    }
    return 0;
  }

  fixtures::TempDir dir_;
  // All the hosts live as long as the test. The DataFile left in file_ by one pass was built on
  // that pass's host and stays until the next OpenImage replaces it. Being declared after hosts_,
  // file_ is also destroyed before them.
  std::vector<std::unique_ptr<platform::FileSystem>> hosts_;
  platform::FileSystem* files_ = nullptr;
  std::unique_ptr<DataFile> file_;
};

TEST_F(DataFileTest, RecordsAreAddressedByTheHeaderOfTheirOwnFile) {
  OnEachHost([&] {
    struct Case {
      std::uint16_t recordLength;
      std::uint32_t firstRecordOffset;
    };
    // Length and offset vary separately, so a constant in place of either would miss. With length
    // 200 and offset 1000, record 3 starts at 1000 + 2 * 200 = 1400.
    for (const Case c : {Case{160, 141}, Case{160, 300}, Case{170, 141}, Case{200, 1000}}) {
      SCOPED_TRACE(std::to_string(c.recordLength) + "@" + std::to_string(c.firstRecordOffset));
      DataFileImage image =
          fixtures::MakeDirectoryCatalogue({{.name = "ONE"}, {.name = "TWO"}, {.name = "THREE"}},
                                           fixtures::TreeShape::RightChain, c.recordLength);
      image.firstRecordOffset = c.firstRecordOffset;
      DataFile& file = OpenImage(image.Bytes());
      EXPECT_EQ(file.header().recordLength, c.recordLength);
      EXPECT_EQ(file.header().firstRecordOffset, c.firstRecordOffset);
      DirectoryRecord record;
      // Out of order, so that a read which merely continued from the last one would return the
      // wrong name. Records count from 1, hence the n - 1 in the lookup.
      for (std::int32_t n : {3, 1, 2}) {
        file.ReadRecord(n, record.raw.data(), record.raw.size());
        EXPECT_EQ(record.name(), (std::vector<std::string>{"ONE", "TWO", "THREE"}[n - 1]));
      }
    }
  });
}

TEST_F(DataFileTest, EachOpenFileKeepsTheHeaderItWasOpenedWith) {
  OnEachHost([&] {
    DataFileImage directories = fixtures::MakeDirectoryCatalogue({{.name = "D1"}, {.name = "D2"}});
    DataFileImage catalogue = fixtures::MakeFileCatalogue(
        {{.fileName = "F1.ZIP"}, {.fileName = "F2.ZIP"}}, fixtures::TreeShape::Balanced, 300);
    // Together with the record length of 300 this sets the second file apart from the first. If
    // the two shared a header, record 2 of the first would be sought at 512 + 300 = 812.
    catalogue.firstRecordOffset = 512;
    dir_.Write("FILEDIR.SL2", directories.Bytes());
    dir_.Write("F.SL2", catalogue.Bytes());
    DataFile first(*files_, *files_, nullptr, StopKind::ConsoleMessage);
    ASSERT_EQ(first.Open(dir_ / "FILEDIR.SL2"), 0);
    first.ReadDataFileHeader();
    DataFile second(*files_, *files_, nullptr, StopKind::ListingMessage);
    ASSERT_EQ(second.Open(dir_ / "F.SL2"), 0);
    second.ReadDataFileHeader();

    FileRecord file;
    second.ReadRecord(2, file.raw.data(), file.raw.size());
    EXPECT_EQ(file.fileName(), "F2.ZIP");
    // The first file is read only after the second has loaded its header and served a record,
    // which is when a shared header or position would show.
    DirectoryRecord directory;
    first.ReadRecord(2, directory.raw.data(), directory.raw.size());
    EXPECT_EQ(directory.name(), "D2");
  });
}

TEST_F(DataFileTest, RecordThatRunsPastTheEndIsError100) {
  OnEachHost([&] {
    struct Case {
      const char* what;
      std::uint16_t recordLength;
      std::size_t cut;  // bytes taken off the end of a two-record file
      std::int32_t record;
      int error;
    };
    // Only the requested record has to be complete: with one byte cut off, record 2 fails while
    // record 1 still reads. The cut 300-byte record keeps 299 bytes, more than the 256 the buffer
    // takes, and must fail all the same, so the check is against the record's length and not the
    // buffer's.
    const std::vector<Case> cases = {
        {"whole file, last record", 256, 0, 2, 0},
        {"one byte short", 256, 1, 2, platform::kDiskReadError},
        {"first record still whole", 256, 1, 1, 0},
        {"record after the last", 256, 0, 3, platform::kDiskReadError},
        {"far past the end", 256, 0, 100000, platform::kDiskReadError},
        {"long record, head present, tail one byte short", 300, 1, 2, platform::kDiskReadError},
        {"long record, whole", 300, 0, 2, 0},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      std::string bytes = fixtures::MakeFileCatalogue({{.fileName = "A"}, {.fileName = "B"}},
                                                      fixtures::TreeShape::Balanced, c.recordLength)
                              .Bytes();
      bytes.resize(bytes.size() - c.cut);
      DataFile& file = OpenImage(bytes);
      FileRecord record;
      EXPECT_EQ(
          RuntimeErrorOf([&] { file.ReadRecord(c.record, record.raw.data(), record.raw.size()); }),
          c.error);
    }
  });
}

TEST_F(DataFileTest, FileShorterThanHeaderAndRootBlockIsError100) {
  OnEachHost([&] {
    // By the damaged FILEDIR.SL2 cases, 11 bytes stop the read of the header and 140 the read of
    // the root block.
    for (std::size_t size : {0u, 11u, 12u, 140u}) {
      SCOPED_TRACE(size);
      std::string bytes = fixtures::DataFileImage{.recordLength = 160}.Bytes();
      bytes.resize(size);
      dir_.Write("SHORT.SL2", bytes);
      // Not opened through OpenImage, which reads the header itself and would throw outside
      // RuntimeErrorOf.
      DataFile file(*files_, *files_, nullptr, StopKind::ConsoleMessage);
      // Even the empty file opens without error; the shortage comes out only when something is
      // read.
      ASSERT_EQ(file.Open(dir_ / "SHORT.SL2"), 0);
      RootBlock root;
      EXPECT_EQ(RuntimeErrorOf([&] {
                  file.ReadDataFileHeader();
                  file.ReadRootBlock(root);
                }),
                platform::kDiskReadError);
    }
  });
}

TEST_F(DataFileTest, BufferPastAShortRecordIsCleared) {
  OnEachHost([&] {
    // A full record first, so that the buffer holds bytes a short record
    // must not show.
    DataFile& full = OpenImage(fixtures::MakeFileCatalogue({{.fileName = "EARLIER.ZIP",
                                                             .description = "An earlier record",
                                                             .fileSize = 800,
                                                             .year = 99,
                                                             .plus = true,
                                                             .star = true}})
                                   .Bytes(),
                               "FULL.SL2");
    FileRecord record;
    full.ReadRecord(1, record.raw.data(), record.raw.size());
    ASSERT_EQ(record.description(), "An earlier record");
    const FileRecord earlier = record;

    struct Case {
      std::uint16_t recordLength;
      std::string fileName;  // what of the name the record still holds
    };
    // The name's length byte is at 17, its characters at 18 to 29, and the description's length
    // byte at 30. A 20-byte record thus ends after the length 12 and "AB", and the other ten
    // characters come from the cleared buffer as NULs.
    const std::vector<Case> cases = {
        {0, ""},
        {17, ""},                            // the length byte is cut away
        {20, "AB" + std::string(10, '\0')},  // the length byte came, two characters did
        {30, "ABCDEFGH.ZIP"},                // the description's length byte did not
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.recordLength);
      // Puts the old bytes back before each read. Without this, the first case would leave the
      // buffer all zeros and the later ones could pass with no clearing done.
      record = earlier;
      DataFileImage image;
      image.recordLength = c.recordLength;
      image.treeRoot = 1;
      image.records.push_back(fixtures::FileRecordBytes(
          {.fileName = "ABCDEFGH.ZIP", .description = "cut away"}, 0, 0, 0, c.recordLength));
      DataFile& file = OpenImage(image.Bytes(), "SHORT" + std::to_string(c.recordLength) + ".SL2");
      file.ReadRecord(1, record.raw.data(), record.raw.size());
      EXPECT_EQ(record.fileName(), c.fileName);
      EXPECT_EQ(record.description(), "");
      // The earlier record had a size, a year and both marks set, so these zeros can only come
      // from clearing.
      EXPECT_EQ(record.fileSize(), 0);
      EXPECT_EQ(record.fileDate().year, 0);
      EXPECT_EQ(record.plusMarkFlag(), 0);
      EXPECT_EQ(record.starMarkFlag(), 0);
      EXPECT_TRUE(std::all_of(record.raw.begin() + c.recordLength, record.raw.end(),
                              [](std::uint8_t b) { return b == 0; }));
    }
  });
}

TEST_F(DataFileTest, RecordLongerThanTheBufferKeepsItsHead) {
  OnEachHost([&] {
    DataFileImage image;
    image.recordLength = 300;
    image.treeRoot = 1;
    for (const char* name : {"FIRST.ZIP", "SECOND.ZIP"}) {
      std::vector<std::uint8_t> bytes =
          fixtures::FileRecordBytes({.fileName = name, .fileSize = 16}, 0, 0, 0, 300);
      // Marks the bytes from 256 on. Stepping by the buffer's 256 bytes instead of the record's
      // 300 would start record 2 inside this filler.
      std::fill(bytes.begin() + 256, bytes.end(), 0xEE);  // the part no buffer holds
      image.records.push_back(bytes);
    }
    DataFile& file = OpenImage(image.Bytes());
    FileRecord record;
    file.ReadRecord(2, record.raw.data(), record.raw.size());
    EXPECT_EQ(record.fileName(), "SECOND.ZIP");
    file.ReadRecord(1, record.raw.data(), record.raw.size());
    EXPECT_EQ(record.fileName(), "FIRST.ZIP");
    EXPECT_EQ(record.fileSize(), 16);
    // The last byte of the buffer is still the record's own zero; 0xEE here would mean the copy
    // was shifted into the tail.
    EXPECT_EQ(record.raw[255], 0);

    DirectoryRecord directory;  // the same file read into the smaller buffer
    // Record 2 shows that the distance between records does not depend on the size of the buffer
    // passed in. Index 18 is the first character of the name, after its length byte.
    file.ReadRecord(2, directory.raw.data(), directory.raw.size());
    EXPECT_EQ(directory.raw[18], 'S');
  });
}

// A catalogue long enough that its date links are gathered in parts, one
// thread each: every record's link comes, in record order, however many
// threads share the pass.
TEST(DateLinksTest, EveryLinkComesWhateverTheThreadsThatGatherThem) {
  constexpr std::uint16_t kLength = 20;  // the date link and little more
  // Comes to 393993, an odd number, so the records cannot be shared out evenly among 2, 4 or 8
  // threads.
  constexpr std::int32_t kRecords = 3 * 131072 + 777;
  DataFileImage image;
  image.recordLength = kLength;
  std::string bytes = image.Bytes();
  std::vector<std::int32_t> want;
  for (std::int32_t n = 1; n <= kRecords; ++n) {
    // Scatters the links over 1 to kRecords with no value used twice, so a part that is lost,
    // repeated or out of place changes the result. Record 1 links to 7920, and record 50 to 395950
    // - 393993 + 1 = 1958. The product needs 64 bits: for the last record it is 3120030567, above
    // the largest 32-bit signed value.
    want.push_back(static_cast<std::int32_t>((std::int64_t{n} * 7919) % kRecords) + 1);
    std::string record(kLength, '\0');
    // Stored lowest byte first: 7920 is 0x1EF0 and becomes F0 1E 00 00.
    for (int i = 0; i < 4; ++i)
      record[file_field::kNextByDate + i] = static_cast<char>(want.back() >> (8 * i) & 0xFF);
    bytes += record;
  }
  fixtures::MemoryFileSystem files;
  files.mappings = true;
  files.AddFile("LONG.SL2", bytes);
  for (const unsigned helpers : {0u, 1u, 3u, 7u}) {
    SCOPED_TRACE(helpers);
    // A new DataFile for each count, so that no result can be carried over from the pass before.
    DataFile file(files, files, nullptr, StopKind::ListingMessage);
    ASSERT_EQ(file.Open("LONG.SL2"), 0);
    file.ReadDataFileHeader();
    // Compares length and order as well as values; the link of record n stands at index n - 1.
    EXPECT_EQ(file.DateLinks(helpers), want);
  }
}

TEST(RecordsTest, LengthAboveTheCapacityIsCutAtTheCapacity) {
  DirectoryRecord directory;
  const std::vector<std::uint8_t> d =
      fixtures::DirectoryRecordBytes({.name = "ABCDEFGHIJK",
                                      .path = std::string(45, 'p'),
                                      .description = std::string(60, 'd'),
                                      .accessLevel = -2},
                                     7, -9);
  std::copy(d.begin(), d.end(), directory.raw.begin());
  // The buffer still holds the length 11 as written, so it is name() that cuts the text to its 8
  // characters.
  EXPECT_EQ(directory.raw[17], 11);
  EXPECT_EQ(directory.name(), "ABCDEFGH");
  EXPECT_EQ(directory.path(), std::string(40, 'p'));
  EXPECT_EQ(directory.description(), std::string(40, 'd'));
  // Negative numbers must come back with their sign, and the overlong texts beside them must not
  // have disturbed them.
  EXPECT_EQ(directory.accessLevel(), -2);
  EXPECT_EQ(directory.leftRecord(), 7);
  EXPECT_EQ(directory.rightRecord(), -9);

  FileRecord file;
  // The capacities are 12, 40, 60 and 61. The 41-character description is one over its limit, and
  // 255 is the most a length byte can state.
  const std::vector<std::uint8_t> f =
      fixtures::FileRecordBytes({.fileName = std::string(200, 'n'),
                                 .description = std::string(41, 'd'),
                                 .extendedLine1 = std::string(70, 'e'),
                                 .extendedLine2 = std::string(255, 'f')},
                                0, 0, 0);
  std::copy(f.begin(), f.end(), file.raw.begin());
  EXPECT_EQ(file.fileName(), std::string(12, 'n'));
  EXPECT_EQ(file.description(), std::string(40, 'd'));
  EXPECT_EQ(file.extendedLine1(), std::string(60, 'e'));
  EXPECT_EQ(file.extendedLine2(), std::string(61, 'f'));

  // Bytes past a shorter length are ignored, whatever they hold.
  const std::vector<std::uint8_t> g =
      fixtures::FileRecordBytes({.fileName = "LONGERNAME.Z", .fileSize = 8}, 0, 0, 0);
  std::copy(g.begin(), g.end(), file.raw.begin());
  // Shortens the name from 12 to 4 while "ERNAME.Z" stays in the buffer behind it.
  file.raw[17] = 4;
  EXPECT_EQ(file.fileName(), "LONG");
  EXPECT_EQ(file.fileSize(), 8);
}

}  // namespace
}  // namespace vortel::searchlight
