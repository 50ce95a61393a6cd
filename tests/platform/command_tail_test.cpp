/*
 * Checks the two directions between an argument list and a single command tail. BuildCommandTail
 * puts a blank before each argument and refuses a result over 127 bytes; SplitParameters cuts a
 * tail at its separators. They are not inverses: an argument with a blank inside, such as "=ONE
 * TWO", comes back as two parameters.
 */
#include "platform/command_tail.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vortel::platform {
namespace {

TEST(BuildCommandTailTest, JoinsBehindOneLeadingBlank) {
  struct Case {
    std::vector<std::string> arguments;
    std::string tail;
  };
  // The blanks count towards the limit: 62 + 63 letters and two blanks make exactly 127.
  const std::vector<Case> cases = {
      {{}, ""},
      {{"+GAMES"}, " +GAMES"},
      {{"=doom", "/E", "*OUT.TXT"}, " =doom /E *OUT.TXT"},
      // An argument the shell kept whole keeps its blanks in the tail.
      {{"=ONE TWO"}, " =ONE TWO"},
      {{std::string(126, 'a')}, " " + std::string(126, 'a')},  // exactly 127
      {{std::string(62, 'a'), std::string(63, 'b')},
       " " + std::string(62, 'a') + " " + std::string(63, 'b')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    std::string tail = "unset";
    ASSERT_TRUE(BuildCommandTail(c.arguments, tail));
    EXPECT_EQ(tail, c.tail);
    EXPECT_LE(tail.size(), kMaxCommandTail);
  }
}

TEST(BuildCommandTailTest, RefusesATailLongerThan127) {
  const std::vector<std::vector<std::string>> cases = {
      {std::string(127, 'a')},
      {std::string(63, 'a'), std::string(63, 'b')},
      {std::string(100, 'a'), "b", "c", std::string(30, 'd')},
  };
  for (const auto& arguments : cases) {
    std::string tail = "unset";
    EXPECT_FALSE(BuildCommandTail(arguments, tail));
    // A refused call leaves the caller's string untouched. The smallest refusals here come to 128,
    // such as 63 + 63 letters and two blanks.
    EXPECT_EQ(tail, "unset");
  }
}

TEST(SplitParametersTest, CodesUpTo32SeparateAndNothingQuotes) {
  struct Case {
    std::string tail;
    std::vector<std::string> parameters;
  };
  // Literals are split after a hex escape because a following b or c would be read as another hex
  // digit. Explicit lengths carry zero bytes, which separate too.
  const std::vector<Case> cases = {
      {"", {}},
      {"   ", {}},
      {" +GAMES", {"+GAMES"}},
      {"  a   b  ", {"a", "b"}},
      {"\ta\tb\t", {"a", "b"}},
      {std::string("a\x01"
                   "b\x1f"
                   "c\r\nd",
                   9),
       {"a", "b", "c", "d"}},
      {std::string("a\0b", 3), {"a", "b"}},
      {" =ONE TWO", {"=ONE", "TWO"}},
      {" \"quoted text\"", {"\"quoted", "text\""}},
      {" \x80\xff \xb2x\xcd", {"\x80\xff", "\xb2x\xcd"}},
      {" !hdr.txt\x7f*o", {"!hdr.txt\x7f*o"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    EXPECT_EQ(SplitParameters(c.tail), c.parameters);
  }
}

}  // namespace
}  // namespace vortel::platform
