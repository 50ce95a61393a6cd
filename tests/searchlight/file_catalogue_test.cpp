/*
 * Tests the two ways through a file catalogue, along the date chain and through the name tree, and
 * the date arithmetic that ends the first one. Each walk reads records into one caller-supplied
 * buffer and calls a function without arguments, which takes the current record from that buffer.
 * Open must run first, because it creates the DataFile and fills root_, from which the name walks
 * take their starting record. The date walk stops at the first record older than the cutoff, so
 * the tests for FullYear and CompareDates pin down the rules it depends on.
 */
#include "searchlight/file_catalogue.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fixtures/process.h"
#include "fixtures/sl2_writer.h"
#include "platform/host.h"

namespace vortel::searchlight {
namespace {

using fixtures::FileSpec;

// A file record with the number of the next record in the date chain, counted from 1; 0 ends the
// chain.
struct ChainRecord {
  FileSpec file;
  std::int32_t nextByDate = 0;
};

// A catalogue whose date chain is linked exactly as given (records 1, 2, ...).
std::string ChainImage(const std::vector<ChainRecord>& records, std::int32_t head) {
  fixtures::DataFileImage image;
  image.recordLength = 256;
  image.dateChainHead = head;
  for (const ChainRecord& r : records) {
    // Both tree links are 0, so these images are useful for date walks only.
    image.records.push_back(fixtures::FileRecordBytes(r.file, 0, 0, r.nextByDate));
  }
  return image.Bytes();
}

// The year is the stored byte, not the full year: 126 stands for 2026. A mark of 0xFF makes a
// record that the date walk skips.
FileSpec Dated(const std::string& name, std::uint8_t year, std::uint8_t month, std::uint8_t day,
               std::uint8_t mark = 0) {
  return {.fileName = name, .year = year, .month = month, .day = day, .recordMark = mark};
}

class FileCatalogueTest : public ::testing::Test {
 protected:
  // The reference returned belongs to file_ and is valid only until the next Open replaces that
  // object.
  DataFile& Open(const std::string& bytes) {
    dir_.Write("AREA.SL2", bytes);
    file_ = std::make_unique<DataFile>(*files_, *files_, nullptr, StopKind::ListingMessage);
    OpenFileCatalogue(*file_, dir_ / "AREA.SL2", root_);
    return *file_;
  }

  std::vector<std::string> ByDate(const std::string& bytes, std::int32_t start,
                                  const DateCutoff& cutoff) {
    DataFile& file = Open(bytes);
    std::vector<std::string> listed;
    FileRecord buffer;
    // The name is copied into the list at once, because the next record read overwrites the
    // buffer.
    WalkByDate(file, start, cutoff, buffer, [&] { listed.emplace_back(buffer.fileName()); });
    return listed;
  }

  fixtures::TempDir dir_;
  std::unique_ptr<platform::FileSystem> files_ = platform::MakePosixFileSystem();
  std::unique_ptr<DataFile> file_;
  RootBlock root_;
};

// A cutoff holds the full year, whereas the records it is compared with hold a year byte.
const DateCutoff kDecember15{2026, 12, 15};

TEST_F(FileCatalogueTest, WalkByDateListsDownToTheCutoff) {
  struct Case {
    const char* what;
    std::vector<ChainRecord> records;
    std::int32_t start;
    DateCutoff cutoff;
    std::vector<std::string> listed;
  };
  // The date is tested before the skip mark counts: GONE of December 1 ends the walk although it
  // would not be listed itself. In the case across 2000, the bytes 126, 26, 5, 100 and 99 mean
  // 2026, 2026, 2005, 2000 and 1999, all on or after January 1, 1999; 98 means 1998 and ends the
  // walk. A negative link ends the chain quietly, just as 0 does.
  const std::vector<Case> cases = {
      {"the cutoff day itself is listed",
       {{Dated("NEWER", 126, 12, 20), 2},
        {Dated("EXACT", 126, 12, 15), 3},
        {Dated("OLDER", 126, 12, 14)}},
       1,
       kDecember15,
       {"NEWER", "EXACT"}},
      {"an older record ends the walk, newer ones after it are not listed",
       {{Dated("NEWER", 126, 12, 20), 2},
        {Dated("OLDER", 126, 12, 14), 3},
        {Dated("LATE", 126, 12, 21)}},
       1,
       kDecember15,
       {"NEWER"}},
      {"a skipped record is not listed but followed",
       {{Dated("NEWER", 126, 12, 20), 2},
        {Dated("GONE", 126, 12, 19, 0xFF), 3},
        {Dated("AFTER", 126, 12, 18)}},
       1,
       kDecember15,
       {"NEWER", "AFTER"}},
      {"a skipped record's date still ends the walk",
       {{Dated("NEWER", 126, 12, 20), 2},
        {Dated("GONE", 126, 12, 1, 0xFF), 3},
        {Dated("AFTER", 126, 12, 18)}},
       1,
       kDecember15,
       {"NEWER"}},
      {"first record older: nothing",
       {{Dated("OLD", 126, 1, 1), 2}, {Dated("NEW", 126, 12, 30)}},
       1,
       kDecember15,
       {}},
      {"the chain's last record is listed",
       {{Dated("LAST", 126, 12, 16)}},
       1,
       kDecember15,
       {"LAST"}},
      {"both kinds of year byte across 2000",
       {{Dated("Y2026", 126, 12, 20), 2},
        {Dated("Y26", 26, 12, 16), 3},
        {Dated("Y05", 5, 6, 1), 4},
        {Dated("Y2000", 100, 6, 1), 5},
        {Dated("Y99", 99, 6, 1), 6},
        {Dated("Y98", 98, 12, 31)}},
       1,
       DateCutoff{1999, 1, 1},
       {"Y2026", "Y26", "Y05", "Y2000", "Y99"}},
      {"no window reaches the end of the chain",
       {{Dated("A", 126, 12, 20), 2},
        {Dated("B", 5, 1, 1), 3},
        {Dated("C", 80, 1, 1), 4},
        {Dated("D", 0, 0, 0)}},
       1,
       DateCutoff{1600, 1, 1},
       {"A", "B", "C", "D"}},
      {"a negative link ends the chain",
       {{Dated("A", 126, 12, 20), -3}, {Dated("B", 126, 12, 20)}},
       1,
       kDecember15,
       {"A"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ByDate(ChainImage(c.records, c.start), c.start, c.cutoff), c.listed);
  }
}

TEST_F(FileCatalogueTest, WalkByDateFromZeroOrBelowReadsNothing) {
  // A catalogue with no records at all: any record read would stop the run.
  const std::string empty = fixtures::DataFileImage{.recordLength = 256}.Bytes();
  // The smallest 32-bit value is written as a subtraction because 2147483648 does not fit in an
  // int, and the list needs elements of a single type.
  for (std::int32_t start : {0, -1, -2147483647 - 1}) {
    SCOPED_TRACE(start);
    EXPECT_EQ(ByDate(empty, start, DateCutoff{1600, 1, 1}), std::vector<std::string>{});
  }
}

TEST_F(FileCatalogueTest, DateChainLoopStopsTheRunWithAMessageNamingTheCatalogue) {
  // The third chain runs 1, 2, 3, 2, so it never returns to its start; comparing with the first
  // record alone would not detect it. The cutoff in 1600 keeps any date from ending the walk
  // before the loop is noticed.
  const std::vector<std::vector<ChainRecord>> loops = {
      {{Dated("A", 126, 12, 20), 2}, {Dated("B", 126, 12, 19), 1}},
      {{Dated("A", 126, 12, 20), 1}},
      {{Dated("A", 126, 12, 20), 2}, {Dated("B", 126, 12, 19), 3}, {Dated("C", 126, 12, 18), 2}},
  };
  for (const auto& records : loops) {
    try {
      ByDate(ChainImage(records, 1), 1, DateCutoff{1600, 1, 1});
      ADD_FAILURE() << "the loop was walked";
    } catch (const RunStop& stop) {
      EXPECT_EQ(stop.kind, StopKind::ListingMessage);
      EXPECT_EQ(stop.exitCode, 1);
      EXPECT_NE(stop.text.find("AREA.SL2"), std::string::npos) << stop.text;
    }
  }
}

TEST_F(FileCatalogueTest, WalkByNameHandsOverEveryRecordInNameOrder) {
  // B.ZIP carries the mark that makes the date walk skip a record, but the name walk hands it over
  // all the same. Filtering is thus left to the function called.
  std::vector<FileSpec> files = {{.fileName = "A.ZIP"},
                                 {.fileName = "B.ZIP", .recordMark = 0xFF},
                                 {.fileName = "C.ZIP"},
                                 {.fileName = "D.ZIP"},
                                 {.fileName = "E.ZIP"}};
  for (auto shape : {fixtures::TreeShape::Balanced, fixtures::TreeShape::LeftChain,
                     fixtures::TreeShape::RightChain}) {
    SCOPED_TRACE(static_cast<int>(shape));
    DataFile& file = Open(fixtures::MakeFileCatalogue(files, shape).Bytes());
    std::vector<std::string> listed;
    FileRecord buffer;
    WalkByName(file, root_.treeRoot(), buffer, [&] { listed.emplace_back(buffer.fileName()); });
    EXPECT_EQ(listed, (std::vector<std::string>{"A.ZIP", "B.ZIP", "C.ZIP", "D.ZIP", "E.ZIP"}));
  }
}

TEST_F(FileCatalogueTest, WalkByNameComesBackAlongBrokenAndResumedChains) {
  // Records 8, 7, 6 go down in a chain, 6 jumps to 3, 3 and 2 chain again,
  // and 5, reached from 3, continues the first chain from below.
  const std::vector<std::pair<std::int32_t, std::int32_t>> links = {{0, 0}, {1, 0}, {2, 5}, {0, 0},
                                                                    {4, 0}, {3, 0}, {6, 0}, {7, 0}};
  fixtures::DataFileImage image;
  image.recordLength = 256;
  image.treeRoot = 8;
  // The pair at index i belongs to record i + 1, left link first. Going down from 8 passes 7, 6,
  // 3, 2 and 1, so F1, F2 and F3 come out first. The right link of 3 then leads to 5 and its left
  // child 4, giving F4 and F5, before the walk climbs back to 6, 7 and 8. Each of those must be in
  // the buffer again when it is handed over, though other records were read in between.
  for (std::size_t i = 0; i < links.size(); ++i) {
    image.records.push_back(fixtures::FileRecordBytes({.fileName = "F" + std::to_string(i + 1)},
                                                      links[i].first, links[i].second, 0));
  }
  DataFile& file = Open(image.Bytes());
  std::vector<std::string> listed;
  FileRecord buffer;
  WalkByName(file, root_.treeRoot(), buffer, [&] { listed.emplace_back(buffer.fileName()); });
  EXPECT_EQ(listed, (std::vector<std::string>{"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8"}));
}

TEST(FullYearTest, StoredYearBytes) {
  // Bytes below 80 count from 2000 and bytes from 80 up count from 1900, so 79 gives 2079 but 80
  // gives 1980. Both 0 and 100 mean 2000, and the largest byte gives 1900 + 255 = 2155.
  const struct {
    std::uint8_t stored;
    int year;
  } cases[] = {{0, 2000},  {5, 2005},   {79, 2079},  {80, 1980},
               {99, 1999}, {100, 2000}, {126, 2026}, {255, 2155}};
  // The cast makes a failure print the byte as a number instead of a character.
  for (const auto& c : cases) EXPECT_EQ(FullYear(c.stored), c.year) << int(c.stored);
}

TEST(CompareDatesTest, ComparesFullYearsThenMonthThenDay) {
  struct Case {
    DateCutoff cutoff;
    FileDate date;
    int result;
  };
  // The result is 1 when the date is older than the cutoff, 0 on the same day and -1 when it is
  // newer. The year decides first: byte 127 in January is 2027 and newer than December 2026,
  // despite the lower month. A month of 200 read as a signed byte would be -56 and wrongly look
  // older.
  const std::vector<Case> cases = {
      {kDecember15, {126, 12, 15}, 0},
      {kDecember15, {126, 12, 16}, -1},
      {kDecember15, {126, 12, 14}, 1},
      {kDecember15, {127, 1, 1}, -1},
      {kDecember15, {126, 11, 30}, 1},
      {kDecember15, {26, 12, 15}, 0},   // the year's last two digits
      {kDecember15, {99, 12, 31}, 1},   // 1999
      {kDecember15, {5, 12, 31}, 1},    // 2005
      {kDecember15, {100, 12, 31}, 1},  // 2000
      {kDecember15, {79, 1, 1}, -1},    // 2079
      {DateCutoff{1999, 12, 31}, {100, 1, 1}, -1},
      {DateCutoff{1999, 12, 31}, {0, 1, 1}, -1},
      {DateCutoff{1999, 12, 31}, {99, 12, 31}, 0},
      {DateCutoff{1999, 12, 31}, {80, 1, 1}, 1},    // 1980
      {DateCutoff{1999, 12, 31}, {255, 1, 1}, -1},  // 2155
      {DateCutoff{1600, 1, 1}, {0, 0, 0}, -1},
      {DateCutoff{1600, 1, 1}, {80, 1, 1}, -1},
      // Month and day are plain unsigned bytes.
      {kDecember15, {126, 200, 1}, -1},
      {kDecember15, {126, 12, 255}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.date.year) + "-" + std::to_string(c.date.month) + "-" +
                 std::to_string(c.date.day) + " vs " + std::to_string(c.cutoff.year));
    EXPECT_EQ(CompareDates(c.cutoff, c.date), c.result);
  }
}

}  // namespace
}  // namespace vortel::searchlight
