// A board's name and excerpt on a collection's index, from its header.
#include "listing/site/collection_index.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vortel::listing {
namespace {

// The name becomes part of the test's name, so it may hold only letters, digits and underscores.
struct TitleCase {
  const char* name;
  std::vector<std::string> header;
  std::string title;
  std::string excerpt;
};

class HeaderTitle : public ::testing::TestWithParam<TitleCase> {};

TEST_P(HeaderTitle, FirstLinesWithWordsOutOfTheirFrame) {
  const TitleCase& c = GetParam();
  std::size_t next = 0;
  // Also sets next to where the search goes on, so the excerpt below must be asked for second.
  EXPECT_EQ(HeaderTitleLine(c.header, 0, next), c.title);
  EXPECT_EQ(HeaderTitleLine(c.header, next, next), c.excerpt);
}

// Results stay in code page 437: the FA byte between the nodes is kept, while the BA frame and its
// padding are stripped. Lines without words are skipped, and an empty string means none was left.
const TitleCase kTitleCases[] = {
    {"Boxed",
     {"\xC9\xCD\xCD\xBB", "\xBA  THE LOST LOGIC  \xBA", "\xBA  Node 1 \xFA Node 2  \xBA",
      "\xC8\xCD\xCD\xBC"},
     "THE LOST LOGIC",
     "Node 1 \xFA Node 2"},
    {"PlainLines",
     {"", "   ", "Dragon's Lair", "Files for download"},
     "Dragon's Lair",
     "Files for download"},
    {"OneLine", {"Dragon's Lair"}, "Dragon's Lair", ""},
    {"NoWords", {"\xC4\xC4\xC4\xC4", "", "---"}, "", ""},
    {"NoHeader", {}, "", ""},
};

INSTANTIATE_TEST_SUITE_P(Headers, HeaderTitle, ::testing::ValuesIn(kTitleCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vortel::listing
