/*
 * Tests the DOS side of the command line. A tail is split by SplitParameters and read by
 * ParseCommandLine into ListingOptions, and separate tests cover the first day of the date window
 * and the warnings for parameters that are ignored or read differently. The help screen and the
 * length limit are checked through whole runs in a temporary folder, where exit code, console text
 * and files show how far the run got.
 */
#include "run/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/expected_console.h"
#include "fixtures/expected_help.h"
#include "fixtures/process.h"
#include "platform/command_tail.h"
#include "run/in_process_run.h"
#include "support/settings.h"

namespace vortel {
namespace {

// Compares field by field with EXPECT, so one pass reports all the fields that differ. A field
// without a line here goes unchecked by the parser's table.
void ExpectSameOptions(const ListingOptions& got, const ListingOptions& want) {
  EXPECT_EQ(got.maxAccessText, want.maxAccessText);
  EXPECT_EQ(got.searchText, want.searchText);
  EXPECT_EQ(got.headerFileName, want.headerFileName);
  EXPECT_EQ(got.outputFileName, want.outputFileName);
  EXPECT_EQ(got.showExtended, want.showExtended);
  EXPECT_EQ(got.reformatExtended, want.reformatExtended);
  EXPECT_EQ(got.byDate, want.byDate);
  EXPECT_EQ(got.lastMonth, want.lastMonth);
  EXPECT_EQ(got.lastWeek, want.lastWeek);
}

TEST(ParseCommandLineTest, EachParameterSetsWhatItsFirstCharacterSays) {
  struct Case {
    std::string tail;  // as DOS passes it; split by the platform's rule
    // Fields not named keep their defaults, so {} means the tail must change nothing.
    ListingOptions want;
  };
  // Only fixed places in a flag count. /DWM sets lastWeek because W is third and the M after it is
  // not read; /EDW is just /E. /XR sets reformatExtended although X means nothing, while /DR stays
  // a plain /D. In texts a blank ends the parameter, so =ONE TWO searches for ONE, and the search
  // is put in capitals while file names keep their case.
  const std::vector<Case> cases = {
      {"", {}},
      // The "/" table, row by row.
      {" /D", {.byDate = true}},
      {" /DM", {.byDate = true, .lastMonth = true}},
      {" /DW", {.byDate = true, .lastWeek = true}},
      {" /DR", {.byDate = true}},
      {" /DX", {.byDate = true}},
      {" /E", {.showExtended = true}},
      {" /ER", {.showExtended = true, .reformatExtended = true}},
      {" /EM", {.showExtended = true}},
      {" /XR", {.reformatExtended = true}},
      {" /R", {}},
      {" /", {}},
      {" /X", {}},
      // Letter case, and places past the third.
      {" /dw", {.byDate = true, .lastWeek = true}},
      {" /dM", {.byDate = true, .lastMonth = true}},
      {" /er", {.showExtended = true, .reformatExtended = true}},
      {" /ERD", {.showExtended = true, .reformatExtended = true}},
      {" /DWM", {.byDate = true, .lastWeek = true}},
      {" /EDW", {.showExtended = true}},
      // Flags add up.
      {" /DM /DW", {.byDate = true, .lastMonth = true, .lastWeek = true}},
      {" /E /XR /D", {.showExtended = true, .reformatExtended = true, .byDate = true}},
      // Texts: the last one counts.
      {" =abc", {.searchText = "ABC"}},
      {" =abc =", {}},
      {" =", {}},
      {" =ONE TWO", {.searchText = "ONE"}},
      {" =a+b", {.searchText = "A+B"}},
      {" =\x84t\x82", {.searchText = "\x8eT\x90"}},
      {" *list.txt", {.outputFileName = "list.txt"}},
      {" *", {}},
      {" *first.txt *second.txt", {.outputFileName = "second.txt"}},
      {" *first.txt *", {}},
      {" !", {.headerFileName = ""}},
      {" !My.Hdr", {.headerFileName = "My.Hdr"}},
      {" !a !b", {.headerFileName = "b"}},
      {" 5X", {.maxAccessText = "5X"}},
      {" 10a", {.maxAccessText = "10a"}},
      {" 40000 7", {.maxAccessText = "7"}},
      {" 0", {.maxAccessText = "0"}},
      // Passed over here.
      {" +GAMES -UTILS +@LIST -@X GAMES @x ?x -5 #1 \\E", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("[" + c.tail + "]");
    // Made anew for each row, because ParseCommandLine writes into the object it is given and
    // flags add up.
    ListingOptions options;
    ParseCommandLine(platform::SplitParameters(c.tail), options);
    ExpectSameOptions(options, c.want);
  }
}

const std::vector<std::string>& ExpectedHelp() { return fixtures::ExpectedHelpLines(); }

// Compares the text with the fixture's copy; the first and twentieth lines must also fill all 80
// columns.
TEST(HelpScreenTest, HasTheTwentyLines) {
  const std::string notice = settings::kMakersNotice;
  ASSERT_LT(notice.size(), 80u);
  EXPECT_EQ(HelpScreenLines(), ExpectedHelp());
  EXPECT_EQ(HelpScreenLines()[0].size(), 80u);
  EXPECT_EQ(HelpScreenLines()[19].size(), 80u);
}

TEST(HelpScreenTest, QuestionMarkAnywhereShowsItAndTouchesNoFile) {
  // The console receives the help lines with CR LF after each, the last one included.
  std::string screen;
  for (const std::string& line : ExpectedHelp()) screen += line + "\r\n";
  // The question mark is tried alone, inside a search text and in the middle of the last argument.
  const std::vector<std::vector<std::string>> commandLines = {
      {"?"}, {"=what?"}, {"*OUT.TXT", "+GAMES", "x?y"}};
  for (const auto& args : commandLines) {
    SCOPED_TRACE(args.front());
    fixtures::TempDir dir;  // no FILEDIR.SL2 at all
    // One of the command lines names this file as its output. Finding "kept" afterwards shows that
    // help came before the output was opened.
    dir.Write("OUT.TXT", "kept");
    const test::InProcessRun run = test::RunInProcess(dir, args);
    // A run that went on to look for FILEDIR.SL2 would end with 1, as CommandTailTest shows.
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.clears, 1);  // the screen is cleared first
    EXPECT_EQ(run.console, screen);
    EXPECT_EQ(run.report, "");
    EXPECT_EQ(fixtures::ReadFileBytes(dir / "OUT.TXT"), "kept");
  }
}

TEST(CommandTailTest, LongerThan127StopsBeforeAnythingElse) {
  fixtures::TempDir dir;
  // The star and 125 letters make 126 characters, and the blank in front of the argument brings
  // the tail to 127. Adding B gives 128, the shortest tail that is refused.
  const std::string name126 = "*" + std::string(125, 'A');
  struct Case {
    std::vector<std::string> args;
    bool refused;
  };
  const std::vector<Case> cases = {
      {{name126}, false},  // exactly 127: the run goes on to FILEDIR.SL2
      {{name126 + "B"}, true},
      {{"?", std::string(130, 'x')}, true},  // before the help test too
  };
  for (const Case& c : cases) {
    const test::InProcessRun run = test::RunInProcess(dir, c.args);
    // Both outcomes end with 1, so the console text is what tells a refused tail from a missing
    // FILEDIR.SL2.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.console, c.refused ? "vortel: the command line is longer than 127 characters\r\n"
                                     : fixtures::ExpectedFiledirNotFound(dir.path()));
    EXPECT_EQ(run.report, "");
  }
  EXPECT_FALSE(fixtures::PathExists(dir / std::string(126, 'A')));
}

// The date window's first day: the latest of those asked for.
TEST(DateWindowStartTest, TheLatestStartAskedFor) {
  // Fixed at 22 December 2026, which the expected days below are counted from.
  ClockReading clock;
  clock.year = 2026;
  clock.month = 12;
  clock.day = 22;
  // Takes plain ints and narrows them here, so the rows can be written as day and month of 2026.
  auto day = [](int d, int m) {
    return DmyToDayNumber(static_cast<std::int16_t>(d), static_cast<std::int16_t>(m), 2026);
  };
  struct Case {
    bool lastMonth, lastWeek;
    DayNumber since;
    DayNumber want;
  };
  // A week back from the 22nd is 15 December and a month back is 22 November, so with both flags
  // the 15th wins as the later day. A since day competes in the same way: 1 December loses to the
  // week but beats the month. With nothing asked for the start is 0.
  const Case cases[] = {
      {false, false, kNoDate, 0},
      {false, true, kNoDate, day(15, 12)},
      {true, false, kNoDate, day(22, 11)},
      {true, true, kNoDate, day(15, 12)},
      {false, false, day(19, 12), day(19, 12)},
      {false, true, day(1, 12), day(15, 12)},
      {false, true, day(20, 12), day(20, 12)},
      {true, false, day(1, 12), day(1, 12)},
  };
  for (const Case& c : cases) {
    ListingOptions options;
    options.lastMonth = c.lastMonth;
    options.lastWeek = c.lastWeek;
    options.sinceDay = c.since;
    EXPECT_EQ(DateWindowStart(options, clock), c.want)
        << c.lastMonth << c.lastWeek << " " << c.since;
  }
}

struct IgnoredCase {
  const char* name;
  std::vector<std::string> arguments;
  // Compared as a whole list, so number and order count, and an empty list means the arguments
  // must pass in silence.
  std::vector<std::string> warnings;
};

class IgnoredParametersTest : public ::testing::TestWithParam<IgnoredCase> {};

// Works on arguments as the shell delivers them, before they are split at blanks, which lets it
// tell "=two words" in one argument from =TWO and WORDS in two.
TEST_P(IgnoredParametersTest, TellsWhatTheRulesPassOverOrReadOtherwise) {
  EXPECT_EQ(IgnoredParameterWarnings(GetParam().arguments), GetParam().warnings);
}

// In the access rows, a text that is not a number is read as the place of its first wrong
// character: 10A gives 3 and 5X gives 2. Numbers wrap at 16 bits, so 32768 becomes 32768 - 65536 =
// -32768. Ten zeros are a plain 0 and draw no warning.
const IgnoredCase kIgnoredCases[] = {
    {"EveryFlagAsTyped",
     {"/E", "/er", "/D", "/dm", "/DW", "255", "0", "=X", "*", "!", "+A", "-B"},
     {}},
    {"SlashOfNoFlag",
     {"/", "/X", "/R"},
     {"/ matches no option; the flags are /E, /ER, /D, /DM and /DW",
      "/X matches no option; the flags are /E, /ER, /D, /DM and /DW",
      "/R matches no option; the flags are /E, /ER, /D, /DM and /DW"}},
    {"SlashReadAsAnother",
     {"/EM", "/DX", "/dwx", "/DR"},
     {"/EM is read as /E", "/DX is read as /D", "/dwx is read as /DW", "/DR is read as /D"}},
    {"SlashOfTheROnly", {"/XR"}, {"/XR is read as the R of /ER, which does nothing without /E"}},
    {"FlagWithoutSlash",
     {"e", "DM"},
     {"e matches no option; did you mean /E?", "DM matches no option; did you mean /DM?"}},
    {"Word",
     {"FOO", "#"},
     {"FOO matches no option; vortel --help lists them",
      "# matches no option; vortel --help lists them"}},
    // A sign inside it selects an area: the selection tells of that.
    {"WordHoldingASign", {"A+B", "X-Y"}, {}},
    // Leading zeros are no wrap: 000010 is 10, and 0000032768 still wraps.
    {"AccessLevels",
     {"10A", "5X", "32767", "32768", "007", "000010", "0000000000", "0000032768"},
     {"10A is read as 3; give the access level as a whole number",
      "5X is read as 2; give the access level as a whole number",
      "32768 is read as -32768; levels above 32767 wrap around",
      "0000032768 is read as -32768; levels above 32767 wrap around"}},
    {"SearchSplitByTheRules",
     {"=two words", "=A B C"},
     {"=TWO WORDS searches for TWO; quote nothing after the first word, or use --search=TEXT",
      "=A B C searches for A; quote nothing after the first word, or use --search=TEXT"}},
    {"SearchOfNothing",
     {"= X"},
     {"= X searches for nothing; quote nothing after the first word, or use --search=TEXT"}},
    // Its later words are told of with it, unless they mean something.
    {"SearchWithAFlagInside",
     {"=A /X 10A"},
     {"=A /X 10A searches for A; quote nothing after the first word, or use --search=TEXT",
      "10A is read as 3; give the access level as a whole number"}},
    {"TwoWordsOfTheirOwn",
     {"=TWO", "WORDS"},
     {"WORDS matches no option; vortel --help lists them"}},
    {"ArgumentOfBlanksOnly", {" ", ""}, {}},
};

// Takes the rows' names as test names, so two rows may not share one.
INSTANTIATE_TEST_SUITE_P(Cases, IgnoredParametersTest, ::testing::ValuesIn(kIgnoredCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vortel
