#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "fixtures/process.h"
#include "platform/host.h"
#include "platform/listing_stream.h"

namespace vortel::platform {
namespace {

// Room is given only where a Write of that many bytes would go into the
// buffer; bytes made there are the same as written ones.
TEST(ListingStreamRoomTest, RoomOnlyWhereAWriteWouldFit) {
  fixtures::TempDir dir;
  std::unique_ptr<FileSystem> files = MakePosixFileSystem();
  ListingStream out(*files);
  EXPECT_EQ(out.Room(1), nullptr);  // not open
  ASSERT_EQ(out.Open(dir / "OUT.TXT").error(), 0);
  out.Write("ab");
  char* room = out.Room(8);
  ASSERT_NE(room, nullptr);
  std::memcpy(room, "cdXXXXXX", 8);
  out.Commit(2);
  out.WriteLine("e");
  out.Write(std::string(ListingStream::kBufferSize - 9, 'f'));
  EXPECT_NE(out.Room(2), nullptr);
  EXPECT_EQ(out.Room(3), nullptr);  // would need a flush
  ASSERT_EQ(out.Close().error(), 0);
  EXPECT_EQ(out.Room(1), nullptr);  // closed
  EXPECT_EQ(fixtures::ReadFileBytes(dir / "OUT.TXT"),
            "abcde\r\n" + std::string(ListingStream::kBufferSize - 9, 'f'));
}

}  // namespace
}  // namespace vortel::platform
