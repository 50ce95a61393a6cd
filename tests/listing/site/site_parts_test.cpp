// The site's small rules: how often a name has come in an area (in order,
// and once out of order), row ids as encodeURIComponent writes names, path
// an area's folder below a link base, link bases, real dates, and the
// text the operator gives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "listing/documents/html_parts.h"
#include "listing/site/site_parts.h"

namespace vortel::listing::site {
namespace {

TEST(NameCounts, CountsRepeatsInOrderAndAfterTheOrderBreaks) {
  struct Case {
    const char* name;
    std::vector<std::string> names;
    std::vector<std::uint32_t> counts;
  };
  for (const Case& c : std::vector<Case>{
           {"in order", {"A", "B", "B", "B", "C"}, {1, 1, 2, 3, 1}},
           {"out of order from the start", {"B", "A", "B", "A"}, {1, 1, 2, 2}},
           {"a break after repeats", {"A", "A", "C", "B", "A", "C"}, {1, 2, 1, 1, 3, 2}},
           {"an empty name", {"", "", "A"}, {1, 2, 1}},
       }) {
    SCOPED_TRACE(c.name);
    NameCounts counts;
    std::vector<std::uint32_t> got;
    for (const std::string& name : c.names) got.push_back(counts.Add(name));
    EXPECT_EQ(got, c.counts);
    counts.Clear();
    EXPECT_EQ(counts.Add(c.names.front()), 1u);
  }
}

TEST(RowId, IsTheNameAsEncodeUriComponentWritesItAndUnique) {
  EXPECT_EQ(RowId("DOOM19S.ZIP", 1), "DOOM19S.ZIP");
  EXPECT_EQ(RowId("DOOM19S.ZIP", 2), "DOOM19S.ZIP:2");
  EXPECT_EQ(RowId("A B/C%D\"E'(!)*~", 1), "A%20B%2FC%25D%22E'(!)*~");
  // NUL stays NUL, 0x01 is its picture, 0x82 "é": each as UTF-8.
  EXPECT_EQ(RowId(std::string("\0\x01\x82", 3), 1), "%00%E2%98%BA%C3%A9");
}

TEST(AreaUrlPath, DropsDotFoldersAndRefusesOnesThatClimb) {
  std::string path;
  EXPECT_TRUE(html::AreaUrlPath(".\\.\\files\\", path));
  EXPECT_EQ(path, "files/");
  EXPECT_FALSE(html::AreaUrlPath("a\\..\\..\\", path));
}

TEST(SafeLinkBase, OnlyHttpHttpsOrRelative) {
  for (const char* base : {"https://x/", "http://x/", "HTTPS://x/", "files/", "/f/", "//cdn/f/",
                           "a/b:c", "?q=1", ""}) {
    EXPECT_TRUE(html::SafeLinkBase(base)) << base;
  }
  for (const char* base : {"javascript:alert(1)", "JavaScript:x", " javascript:x", "java\tscript:x",
                           "data:text/html,x", "file:///etc/", "vbscript:x", "ftp://x/"}) {
    EXPECT_FALSE(html::SafeLinkBase(base)) << base;
  }
}

TEST(IsRealDate, OnlyDaysOfTheCalendar) {
  EXPECT_TRUE(IsRealDate({126, 12, 31}));
  EXPECT_TRUE(IsRealDate({124, 2, 29}));
  EXPECT_FALSE(IsRealDate({126, 2, 29}));
  EXPECT_FALSE(IsRealDate({126, 13, 1}));
  EXPECT_FALSE(IsRealDate({100, 0, 0}));
  EXPECT_FALSE(IsRealDate({255, 13, 32}));
}

TEST(OperatorText, Utf8WhenItIsElseCodePage437AndNothingXmlForbids) {
  EXPECT_EQ(OperatorText("Caf\xC3\xA9"), "Caf\xC3\xA9");
  EXPECT_EQ(OperatorText("Caf\xE9"), "Caf\xCE\x98");  // 0xE9 is "Θ" in code page 437
  EXPECT_EQ(OperatorText(std::string("a\0b\x07", 4)),
            "a\xEF\xBF\xBD"
            "b\xE2\x80\xA2");
  EXPECT_EQ(OperatorText("\xEF\xBF\xBE"), "\xEF\xBF\xBD");
}

}  // namespace
}  // namespace vortel::listing::site
