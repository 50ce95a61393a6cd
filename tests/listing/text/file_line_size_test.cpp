/*
 * Writes one file line per size through the text renderer into a real listing file, then reads the
 * file back and compares each line's size column with FixedToText, matching lines to sizes by
 * order alone.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/process.h"
#include "fixtures/sl2_writer.h"
#include "listing/renderer.h"
#include "platform/host.h"
#include "platform/listing_stream.h"
#include "run/options.h"
#include "searchlight/records.h"
#include "support/text.h"

namespace vortel::listing {
namespace {

// The size column of file lines, one line per size, against FixedToText.
TEST(FileLineSizeTest, EveryDigitCountMatchesFixedToText) {
  std::vector<std::int32_t> sizes;
  for (std::int64_t power = 1; power <= 1000000000; power *= 10) {
    // Sizes count eighths of a kilobyte, so power * 8 is where the number gains a digit: for power
    // 10, 79 gives 9.875 and 80 gives 10.0. The products need 64 bits, since 1000000000 * 80 is
    // past the 32-bit range.
    for (const std::int64_t near :
         {power * 8 - 9, power * 8 - 1, power * 8, power * 8 + 1, power * 8 + 7, power * 80 - 1}) {
      if (near <= 2147483647) {
        sizes.push_back(static_cast<std::int32_t>(near));
        sizes.push_back(static_cast<std::int32_t>(-near));
      }
    }
  }
  fixtures::TempDir dir;
  auto files = platform::MakePosixFileSystem();
  platform::ListingStream out(*files);
  ASSERT_EQ(out.Open(dir / "LISTING.TXT").error(), 0);
  std::unique_ptr<ListingRenderer> renderer = MakeTextRenderer(out, ListingOptions{});
  for (const std::int32_t size : sizes) {
    fixtures::FileSpec want{.fileName = "F", .description = "d", .fileSize = size};
    const std::vector<std::uint8_t> bytes = fixtures::FileRecordBytes(want, 0, 0, 0);
    searchlight::FileRecord record;
    std::copy(bytes.begin(), bytes.end(), record.raw.begin());
    renderer->FileEntry(record, static_cast<double>(size) / 8.0);
  }
  ASSERT_EQ(out.Close().error(), 0);
  const std::string listing = fixtures::ReadFileBytes(dir / "LISTING.TXT");
  std::size_t at = 0;
  for (const std::int32_t size : sizes) {
    SCOPED_TRACE(size);
    const std::size_t end = listing.find("\r\n", at);
    ASSERT_NE(end, std::string::npos);
    std::string text = FixedToText(static_cast<double>(size) / 8.0, 4, 1);
    if (text.size() < 9) text.insert(0, 9 - text.size(), ' ');
    // The column starts after 12 characters of name and one mark. It has no fixed end: text longer
    // than 9 pushes the K to the right, so the compared length follows the text.
    EXPECT_EQ(listing.substr(at + 13, text.size() + 1), text + "K");
    at = end + 2;
  }
}

}  // namespace
}  // namespace vortel::listing
