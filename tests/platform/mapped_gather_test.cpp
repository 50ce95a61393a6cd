// Fields taken through a mapping: across the edge of what is mapped at
// once, at and past the end of the file, and from a file cut short under
// the mapping, which must fail the gather and nothing else.
#include "platform/mapped_gather.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fixtures/process.h"
#include "platform/dos_error.h"

namespace vortel::platform {
namespace {

constexpr std::size_t kRecord = 256;
constexpr std::size_t kOffset = 1;

// Records whose field at kOffset holds the record's index.
std::string Records(std::size_t count) {
  std::string bytes(count * kRecord, '\xAA');
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint64_t value = i;
    std::memcpy(bytes.data() + i * kRecord + kOffset, &value, sizeof value);
  }
  return bytes;
}

class MappedGatherTest : public ::testing::Test {
 protected:
  int Open(const std::string& bytes) {
    dir_.Write("F", bytes);
    fd_ = ::open((dir_ / "F").c_str(), O_RDONLY);
    EXPECT_GE(fd_, 0);
    return fd_;
  }
  ~MappedGatherTest() override {
    if (fd_ >= 0) ::close(fd_);
  }
  // The indexes gathered from the records first .. first + count - 1, or
  // the error.
  int Gather(std::size_t first, std::size_t count, std::vector<std::uint64_t>& got) {
    got.assign(count, ~std::uint64_t{0});
    return gather_.Gather(fd_, first * kRecord, kRecord, count, kOffset, 8, got.data());
  }
  static std::vector<std::uint64_t> Indexes(std::size_t first, std::size_t count) {
    std::vector<std::uint64_t> v;
    for (std::size_t i = 0; i < count; ++i) v.push_back(first + i);
    return v;
  }

  fixtures::TempDir dir_;
  int fd_ = -1;
  MappedGather gather_;
};

TEST_F(MappedGatherTest, FieldsAcrossTheMappedSpanAndAtTheEnd) {
  const std::size_t perSpan = MappedGather::kMappedSpan / kRecord;
  const std::size_t count = 2 * perSpan + 37;  // a short last page
  Open(Records(count));
  std::vector<std::uint64_t> got;
  struct Range {
    std::size_t first, count;
  };
  for (Range r : {Range{0, 1}, Range{perSpan - 10, 20}, Range{perSpan - 1000, 1000},
                  Range{2 * perSpan - 5, 42}, Range{count - 1, 1}, Range{5, 300}}) {
    SCOPED_TRACE(std::to_string(r.first) + "+" + std::to_string(r.count));
    ASSERT_EQ(Gather(r.first, r.count, got), kNoError);
    EXPECT_EQ(got, Indexes(r.first, r.count));
  }
  // A record that runs past the end, by a byte or by many, is refused.
  EXPECT_NE(Gather(count - 1, 2, got), kNoError);
  EXPECT_NE(Gather(count + 5000, 1, got), kNoError);
  ASSERT_EQ(::truncate((dir_ / "F").c_str(), static_cast<off_t>(count * kRecord - 1)), 0);
  EXPECT_NE(Gather(count - 1, 1, got), kNoError);
  EXPECT_EQ(Gather(count - 2, 1, got), kNoError);
}

TEST_F(MappedGatherTest, FileCutShortUnderTheMappingFailsTheGatherOnly) {
  Open(Records(4096));
  std::vector<std::uint64_t> got;
  ASSERT_EQ(Gather(2000, 1000, got), kNoError);
  ASSERT_EQ(::truncate((dir_ / "F").c_str(), 0), 0);
  // The pages are gone under the mapping: the copy faults and is told.
  EXPECT_NE(Gather(2000, 1000, got), kNoError);
  EXPECT_NE(Gather(10, 5, got), kNoError);
  // Grown again, the file is mapped afresh.
  dir_.Write("F", Records(3000));
  ASSERT_EQ(Gather(2000, 1000, got), kNoError);
  EXPECT_EQ(got, Indexes(2000, 1000));
}

TEST_F(MappedGatherTest, BusErrorsOutsideAGatherStillEndTheProgram) {
  Open(Records(64));
  std::vector<std::uint64_t> got;
  ASSERT_EQ(Gather(0, 64, got), kNoError);
  EXPECT_DEATH(::raise(SIGBUS), "");
  EXPECT_DEATH(
      {
        // 16 KiB of file under 24 KiB of mapping: the sixth page is past
        // the end.
        void* pages = ::mmap(nullptr, 6 * 4096, PROT_READ, MAP_SHARED, fd_, 0);
        if (pages == MAP_FAILED) ::_exit(0);  // the test would then fail
        std::printf("%d\n", static_cast<volatile const char*>(pages)[5 * 4096]);
      },
      "");
}

// A fault outside a guarded copy, in a process that was started with bus
// errors ignored, used to be passed on to the ignoring and so taken again
// and again, for ever: it ends the program as the default action does.
TEST(BusGuard, FaultWithBusErrorsIgnoredEndsTheProgram) {
  fixtures::TempDir dir;
  dir.Write("F", Records(64));
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        // In a fresh process, so that the guard takes the ignoring for the
        // action before it.
        ::signal(SIGBUS, SIG_IGN);
        if (!InstallBusGuard()) ::_exit(3);
        ::alarm(10);  // a program that spins ends otherwise
        const int fd = ::open((dir / "F").c_str(), O_RDONLY);
        void* pages = ::mmap(nullptr, 6 * 4096, PROT_READ, MAP_SHARED, fd, 0);
        if (pages == MAP_FAILED) ::_exit(0);
        std::printf("%d\n", static_cast<volatile const char*>(pages)[5 * 4096]);
        ::_exit(0);
      },
      ::testing::KilledBySignal(SIGBUS), "");
}

}  // namespace
}  // namespace vortel::platform
