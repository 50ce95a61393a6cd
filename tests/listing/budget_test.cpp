// The hand-worked room of a JSON file's fields holds the widest record, and
// a piece that runs past its room stops a debug build at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fixtures/sl2_writer.h"
#include "listing/documents/document_parts.h"
#include "searchlight/records.h"
#include "support/budget.h"

namespace vortel::listing {
namespace {

// Every text at its full capacity, each byte one that escapes to several.
searchlight::FileRecord WidestRecord() {
  namespace field = searchlight::file_field;
  fixtures::FileSpec want{.fileName = std::string(field::kNameCapacity, '\x01'),
                          .description = std::string(field::kDescriptionCapacity, '"'),
                          .fileSize = -2147483647 - 1,
                          .year = 255,
                          .month = 255,
                          .day = 255};
  want.extendedLine1 = std::string(field::kExtended1Capacity, '\x02');
  want.extendedLine2 = std::string(field::kExtended2Capacity, '<');
  const std::vector<std::uint8_t> bytes = fixtures::FileRecordBytes(want, 0, 0, 0);
  searchlight::FileRecord record;
  std::copy(bytes.begin(), bytes.end(), record.raw.begin());
  return record;
}

// The fields as written, with the room worked out for them.
struct Written {
  std::vector<char> bytes;
  const char* end = nullptr;
  std::size_t room = 0;
};

Written WriteWidest(const DiskFile* disk) {
  Written out;
  out.room = JsonFileFieldsRoom(disk);
  out.bytes.resize(out.room * 2);
  out.end = PutJsonFileFields(out.bytes.data(), WidestRecord(), -1.0e300, disk);
  return out;
}

TEST(BudgetTest, WidestJsonFileFitsItsRoom) {
  const DiskFile disk{.found = true, .unknown = false, .boardPath = std::string(255, '\x1F')};
  for (const DiskFile* checked : {static_cast<const DiskFile*>(nullptr), &disk}) {
    const Written out = WriteWidest(checked);
    EXPECT_LE(static_cast<std::size_t>(out.end - out.bytes.data()), out.room);
  }
}

TEST(BudgetTest, WrittenWithinCountsWhatWasWritten) {
  const char text[] = "abcdef";
  EXPECT_EQ(WrittenWithin(text, text + 6, 6), 6u);
  EXPECT_EQ(WrittenWithin(text, text, 0), 0u);
}

#ifndef NDEBUG
// As after a field added to the writer but not to its room.
TEST(BudgetDeathTest, JsonFieldsPastTheirRoomStopADebugBuild) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const Written out = WriteWidest(nullptr);
  const auto written = static_cast<std::size_t>(out.end - out.bytes.data());
  EXPECT_DEATH(WrittenWithin(out.bytes.data(), out.end, written - 1), "ran past the room");
}
#endif

}  // namespace
}  // namespace vortel::listing
