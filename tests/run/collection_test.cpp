// The pieces a collection is put together with: the boards' names, the
// list of boards, the records tagged with their board.
#include "run/collection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vortel {
namespace {

// Each entry of expected is the name for the path at the same index, so the two lists must stay
// equally long and in step.
struct NamingCase {
  const char* name;
  std::vector<std::string> paths;
  std::vector<std::string> expected;
};

class BoardNaming : public ::testing::TestWithParam<NamingCase> {};

TEST_P(BoardNaming, NamesAreUniqueAndComeFromThePathAlone) {
  const NamingCase& c = GetParam();
  const BoardNames names = NameBoards(c.paths);
  EXPECT_EQ(names.clash, "");
  EXPECT_EQ(names.names, c.expected);
  // The same set in another order gives every board the same name.
  std::vector<std::string> reversed(c.paths.rbegin(), c.paths.rend());
  // Both lists are turned round, so each path keeps its expected name; numbering alike boards in
  // order of arrival would fail here.
  std::vector<std::string> expected(c.expected.rbegin(), c.expected.rend());
  EXPECT_EQ(NameBoards(reversed).names, expected);
}

// Alike names grow from the right, a part at a time: /p/q/r/s and /p/z/r/s agree on s and on r-s,
// so they become q-r-s and z-r-s, while /p/t stays t.
const NamingCase kNamingCases[] = {
    {"LastPartOfEach",
     {"/srv/boards/lostlogic", "BOARD.ZIP", "./x/"},
     {"lostlogic", "BOARD.ZIP", "x"}},
    {"AlikeTakeMoreParts",
     {"/a/one/board", "/b/two/board", "/c/three"},
     {"one-board", "two-board", "three"}},
    {"AlikeInLetterCaseToo", {"a/SL", "b/sl"}, {"a-SL", "b-sl"}},
    {"ArchiveFolder", {"CD.ISO//BBS/ONE", "CD.ISO//BBS/TWO"}, {"ONE", "TWO"}},
    {"ArchiveFolderAlike", {"A.ZIP//SL", "B.ZIP//SL"}, {"A.ZIP-SL", "B.ZIP-SL"}},
    {"UnsafeBytesAndLeadingDot",
     {"/x/my board!", "/x/.hidden", "/"},
     {"my_board_", "_hidden", "board"}},
    {"OnlyTheAlikeGrow", {"/p/q/r/s", "/p/z/r/s", "/p/t"}, {"q-r-s", "z-r-s", "t"}},
};

// The name must be unique and of letters and digits, as GoogleTest makes it part of the test's
// name.
INSTANTIATE_TEST_SUITE_P(Paths, BoardNaming, ::testing::ValuesIn(kNamingCases),
                         [](const auto& info) { return std::string(info.param.name); });

// More parts can't tell one path from itself. The clash is the later path as it was typed, closing
// slash included.
TEST(BoardNaming, OneBoardGivenTwiceIsAClash) {
  EXPECT_EQ(NameBoards({"/a/sl", "/b/x", "/a/sl/"}).clash, "/a/sl/");
  EXPECT_EQ(NameBoards({"a/./sl", "a/sl"}).clash, "a/sl");
}

TEST(BoardsList, OnePathALineBlankLinesPassedOver) {
  EXPECT_EQ(BoardPathsOfList("one\r\n\n  \ntwo words\nthree"),
            (std::vector<std::string>{"one", "two words", "three"}));
  EXPECT_TRUE(BoardPathsOfList("").empty());
}

// The board comes as JSON already quoted, and an empty record gets no comma after it.
TEST(CollectionRecords, EachRecordBeginsWithItsBoard) {
  EXPECT_EQ(TagRecords("{\"type\": \"header\"}\n{}\n", "\"b\""),
            "{\"board\": \"b\", \"type\": \"header\"}\n{\"board\": \"b\"}\n");
  EXPECT_EQ(TagRecords("", "\"b\""), "");
}

// The first line stays unindented, to follow a key, and the last newline goes; "a" moves from 2
// spaces to 6.
TEST(CollectionRecords, DocumentIndentedInsideAnother) {
  EXPECT_EQ(IndentDocument("{\n  \"a\": 1\n}\n", 4), "{\n      \"a\": 1\n    }");
}

TEST(CollectionRecords, StopWordsAsOneLine) {
  EXPECT_EQ(OneLine("File FILEDIR.SL2 not found ...\r\nvortel: looked for it in /x\r\n"),
            "File FILEDIR.SL2 not found ...; looked for it in /x");
}

}  // namespace
}  // namespace vortel
