/*
 * Feeds argument lists to TakeLongOptions and checks what comes back: the options set, the
 * arguments left for the DOS line, and the words of a refusal. Rows of kTakeCases go through one
 * parameterized test, while the web, search and thread values, which that test does not compare,
 * have tests of their own. Two further tests walk LongOptionTable() and hold the help lines and
 * the manual page against it, so an option added to the table must also appear in both texts.
 * Refusals are compared word for word, so a new wording in the parser needs the same change here.
 */
#include "run/long_options.h"

#include "fixtures/process.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace vortel {
namespace {

using platform::ListingEncoding;

// One row: the arguments given and the state expected after them. Members left out of want keep
// the defaults of LongOptions, so a row also fails when the parser changes a compared field it
// should have left alone. Designated initializers must follow the order in which LongOptions
// declares its members.
struct TakeCase {
  // Becomes the last part of the test's name, so it must be unique in the table and made of
  // letters, digits or underscores.
  const char* name;
  std::vector<std::string> arguments;
  // What must remain for the DOS line, in the order typed. For --quiet -- --json -- +A that is
  // --json, -- and +A: the first -- is consumed, the second is passed on.
  std::vector<std::string> dosArguments;
  LongOptions want;
};

// Holds no state; it exists so that GetParam() can hand the test one row.
class TakeLongOptionsTest : public ::testing::TestWithParam<TakeCase> {};

// A refusal does not undo what was read before it: --QUIET followed by the ambiguous --Js still
// wants quiet. Options after the refusal are not applied, so --nosuch --quiet wants quiet to stay
// false.
TEST_P(TakeLongOptionsTest, SetsWhatTheTableSays) {
  const TakeCase& c = GetParam();
  // Starts with an entry to show that the parser replaces the vector's contents; if it only
  // appended, "left over" would turn up in the comparison below.
  std::vector<std::string> dos = {"left over"};
  const LongOptions got = TakeLongOptions(c.arguments, dos);
  EXPECT_EQ(dos, c.dosArguments);
  EXPECT_EQ(got.help, c.want.help);
  EXPECT_EQ(got.version, c.want.version);
  EXPECT_EQ(got.quiet, c.want.quiet);
  EXPECT_EQ(got.areas, c.want.areas);
  // --audit is expected to switch this on by itself, so the audit rows want both flags.
  EXPECT_EQ(got.keepGoing, c.want.keepGoing);
  EXPECT_EQ(got.audit, c.want.audit);
  // A date fills sinceDay and a count of days fills sinceDaysBack. After --since=2026-12-01
  // --since=7 the row wants only the 7, so the later option has to put sinceDay back to its
  // default.
  EXPECT_EQ(got.sinceDay, c.want.sinceDay);
  EXPECT_EQ(got.sinceDaysBack, c.want.sinceDaysBack);
  // When two renderings clash the first one stays: --json --html wants Json along with the
  // refusal.
  EXPECT_EQ(got.format, c.want.format);
  EXPECT_EQ(got.encoding, c.want.encoding);
  EXPECT_EQ(got.warnings, c.want.warnings);
  // A note comes with a value that was accepted, so those rows want a note and no error. --title
  // --site=x9 earns one; --title=--site=x9 does not, because the equals sign shows the value was
  // meant.
  EXPECT_EQ(got.notes, c.want.notes);
  EXPECT_EQ(got.error.ok(), c.want.error.ok());
  // ok() cannot tell one refusal from another. The words show which argument was blamed: for --x
  // +A --y it must be --x.
  EXPECT_EQ(got.error.words(), c.want.error.words());
}

// A name may be cut short as long as one option fits it. --js fits both --json and --json-lines
// and is refused with both named, while --json is taken because an exact match comes before a
// longer name that begins the same way. A value is split off at the equals sign first, so
// --enc=cp437 still finds --encoding.
const TakeCase kTakeCases[] = {
    {"NoneGiven", {"+GAMES", "/E"}, {"+GAMES", "/E"}, {}},
    // Fewer than three characters are DOS parameters, but for "--", which
    // ends the host's options: what follows goes to the DOS line as it is.
    {"ShortDashesStayDos", {"-", "-x"}, {"-", "-x"}, {}},
    {"DoubleDashEndsTheOptions",
     {"--quiet", "--", "--json", "--", "+A"},
     {"--json", "--", "+A"},
     {.quiet = true}},
    {"NameCutShort", {"--qui", "--are"}, {}, {.quiet = true, .areas = true}},
    {"NameInAnyCase",
     {"--QUIET", "--Js"},
     {},
     {.quiet = true,
      .error = OptionStatus::Refused("option --Js is ambiguous: --json or --json-lines")}},
    {"ExactNameWinsOverLonger", {"--json"}, {}, {.format = ListingFormat::Json}},
    {"AmbiguousNamesEveryCandidate",
     {"--js"},
     {},
     {.error = OptionStatus::Refused("option --js is ambiguous: --json or --json-lines")}},
    {"AmbiguousHelpOrHtml",
     {"--h"},
     {},
     {.error = OptionStatus::Refused("option --h is ambiguous: --help or --html")}},
    {"ValueAsNextArgument",
     {"--encoding", "cp437", "+A"},
     {"+A"},
     {.encoding = ListingEncoding::Cp437}},
    {"ValueOfACutName", {"--enc=cp437"}, {}, {.encoding = ListingEncoding::Cp437}},
    // The next argument is the value whatever it holds.
    {"ValueThatLooksLikeAnOption",
     {"--encoding", "--quiet"},
     {},
     {.error = OptionStatus::Refused("unknown encoding --quiet (utf-8 or cp437)")}},
    // A text value that names an option is taken, and a line says so.
    {"TitleThatLooksLikeAnOption",
     {"--title", "--site=x9"},
     {},
     {.notes = {"--title took \"--site=x9\" as its title; write --title=--site=x9 if that is "
                "meant"}}},
    {"SiteThatLooksLikeAnOption",
     {"--site", "--json"},
     {},
     {.format = ListingFormat::Site,
      .notes = {"--site took \"--json\" as its folder; write --site=--json if that is meant"}}},
    {"SearchThatLooksLikeAnOption",
     {"--search", "--qui"},
     {},
     {.notes = {"--search took \"--qui\" as its search text; write --search=--qui if that is "
                "meant"}}},
    {"LinkBaseThatLooksLikeAnOption",
     {"--link-base", "--HTML"},
     {},
     {.notes = {"--link-base took \"--HTML\" as its link base; write --link-base=--HTML if "
                "that is meant"}}},
    {"TextValueGivenWithEqualsIsMeant", {"--title=--site=x9"}, {}, {}},
    {"TextValueThatNamesNoOption", {"--title", "--nosuch", "--title", "-x"}, {}, {}},
    {"NoWarnings", {"--no-war"}, {}, {.warnings = false}},
    {"NoAmbiguous",
     {"--no"},
     {},
     {.error = OptionStatus::Refused(
          "option --no is ambiguous: --no-disk, --no-wait or --no-warnings")}},
    {"Quiet", {"--quiet", "=X"}, {"=X"}, {.quiet = true}},
    {"Areas", {"--areas"}, {}, {.areas = true}},
    {"HelpAndVersion", {"--help", "--version"}, {}, {.help = true, .version = true}},
    {"Json", {"--json"}, {}, {.format = ListingFormat::Json}},
    {"JsonTwice", {"--json", "--json"}, {}, {.format = ListingFormat::Json}},
    {"EncodingUtf8", {"--encoding=utf-8"}, {}, {.encoding = ListingEncoding::Utf8}},
    {"EncodingUtf8AnyCase", {"--encoding=UTF8"}, {}, {.encoding = ListingEncoding::Utf8}},
    {"EncodingCp437", {"--encoding=cp437"}, {}, {.encoding = ListingEncoding::Cp437}},
    {"LastEncodingCounts",
     {"--encoding=cp437", "--encoding=utf-8"},
     {},
     {.encoding = ListingEncoding::Utf8}},
    {"UnknownOption",
     {"--nosuch", "--quiet"},
     {},
     {.quiet = false,
      .error = OptionStatus::Refused("unknown option --nosuch (vortel --help lists the options)")}},
    {"UnknownEncoding",
     {"--encoding=latin1"},
     {},
     {.error = OptionStatus::Refused("unknown encoding latin1 (utf-8 or cp437)")}},
    {"EncodingWithoutValue",
     {"--encoding"},
     {},
     {.error =
          OptionStatus::Refused("--encoding needs a value: --encoding=NAME or --encoding NAME")}},
    {"EmptyEncoding",
     {"--encoding="},
     {},
     {.error = OptionStatus::Refused("unknown encoding  (utf-8 or cp437)")}},
    {"FlagWithValue",
     {"--quiet=yes"},
     {},
     {.error = OptionStatus::Refused("--quiet takes no value")}},
    {"KeepGoing", {"--keep-going", "+A"}, {"+A"}, {.keepGoing = true}},
    {"AuditKeepsGoing", {"--audit"}, {}, {.keepGoing = true, .audit = true}},
    {"AuditAsJson",
     {"--json", "--audit"},
     {},
     {.keepGoing = true, .audit = true, .format = ListingFormat::Json}},
    {"AuditIsNoWebPage",
     {"--audit", "--html"},
     {},
     {.keepGoing = true,
      .audit = true,
      .format = ListingFormat::Html,
      .error = OptionStatus::Refused("--audit writes text, or JSON with --json; not --html")}},
    {"SinceDays", {"--since=3"}, {}, {.sinceDaysBack = 3}},
    {"SinceToday", {"--since=0"}, {}, {.sinceDaysBack = 0}},
    {"SinceDate", {"--since=2026-12-01"}, {}, {.sinceDay = DmyToDayNumber(1, 12, 2026)}},
    {"LastSinceCounts", {"--since=2026-12-01", "--since=7"}, {}, {.sinceDaysBack = 7}},
    {"SinceNoSuchDay",
     {"--since=2026-02-30"},
     {},
     {.error = OptionStatus::Refused(
          "--since takes a date (2026-12-01) or a number of days (3), not 2026-02-30")}},
    {"SinceNegative",
     {"--since=-3"},
     {},
     {.error = OptionStatus::Refused(
          "--since takes a date (2026-12-01) or a number of days (3), not -3")}},
    {"SinceDayMonthYear",
     {"--since=01-12-2026"},
     {},
     {.error = OptionStatus::Refused(
          "--since takes a date (2026-12-01) or a number of days (3), not 01-12-2026")}},
    {"SinceEmpty",
     {"--since="},
     {},
     {.error = OptionStatus::Refused(
          "--since takes a date (2026-12-01) or a number of days (3), not ")}},
    {"JsonAndHtml",
     {"--json", "--html"},
     {},
     {.format = ListingFormat::Json,
      .error = OptionStatus::Refused("--json and --html cannot be used together")}},
    // The first error is the one told; the DOS arguments are still split.
    {"FirstErrorCounts",
     {"--x", "+A", "--y"},
     {"+A"},
     {.error = OptionStatus::Refused("unknown option --x (vortel --help lists the options)")}},
};

// The lambda names each test after its row, so a failure reads as SetsWhatTheTableSays/JsonTwice
// and not as a bare index.
INSTANTIATE_TEST_SUITE_P(Cases, TakeLongOptionsTest, ::testing::ValuesIn(kTakeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The help's option lines come from the parser's table: one line per row,
// in its order, each naming the option as it is typed.
TEST(UnixHelp, ListsEveryOptionOfTheTableOnceOnOneLine) {
  const std::vector<std::string> lines = UnixHelpLines();
  // Where the search for the next row begins. It only moves forward, so a help line that stands
  // out of the table's order is not found.
  std::size_t from = 0;
  // insert() reports false in second for a name already held, which exposes a duplicate row.
  std::set<std::string> names;
  for (const LongOptionRow& row : LongOptionTable()) {
    EXPECT_TRUE(names.insert(row.name).second) << row.name;
    // The blank added at the end closes the name: "  --json " does not match the line of
    // --json-lines, which has a dash at that place.
    std::string form = std::string("  --") + row.name;
    // A null valueName marks an option that takes no value; the others are shown in the help as
    // --name=VALUE.
    if (row.valueName != nullptr) form += std::string("=") + row.valueName;
    form += ' ';
    // rfind with position 0 tests the start of the line only, so an option mentioned inside
    // another one's description does not count.
    std::size_t at = from;
    while (at < lines.size() && lines[at].rfind(form, 0) != 0) ++at;
    // Must stop the test here, since the next check indexes lines[at].
    ASSERT_LT(at, lines.size()) << row.name;
    // The description has to stand on the option's own line, unwrapped.
    EXPECT_NE(lines[at].find(row.help), std::string::npos) << row.name;
    from = at + 1;
    // Every option without a value that the help names is one the parser takes.
    if (row.valueName == nullptr) {
      std::vector<std::string> dos;
      // Options with a value are left out of this check because the parser refuses them when they
      // stand alone.
      EXPECT_TRUE(TakeLongOptions({std::string("--") + row.name}, dos).error.ok()) << row.name;
    }
  }
  // Keeps the help within 79 characters a line. size() counts bytes, so a multibyte character
  // would use up more than one.
  for (const std::string& line : lines) EXPECT_LE(line.size(), 79u) << line;
}

// The manual page tells of every long option ("\-\-name" in its source).
TEST(UnixHelp, ManualPageNamesEveryLongOption) {
  // The macro has to be a string literal, because it is joined to the file name at compile time.
  const std::string page = fixtures::ReadFileBytes(VORTEL_SOURCE_DIR "/vortel.1.in");
  // Ends the test on an empty page, which would otherwise give one failure for each option.
  ASSERT_FALSE(page.empty());
  for (const LongOptionRow& row : LongOptionTable()) {
    // Builds the name as the page's source spells it, with a backslash before each dash: no-disk
    // becomes \-\-no\-disk.
    std::string escaped = "\\-\\-";
    for (const char* c = row.name; *c != '\0'; ++c) {
      if (*c == '-') escaped += '\\';
      escaped += *c;
    }
    EXPECT_NE(page.find(escaped), std::string::npos) << row.name;
  }
}

// The values hold a blank, a colon and slashes to show that they arrive unchanged. --site does two
// jobs: it stores the folder and selects the Site rendering.
TEST(WebLongOptions, EachSetsItsPart) {
  std::vector<std::string> dos;
  const LongOptions o =
      TakeLongOptions({"--site=pub lic", "--page-size=25", "--link-base=https://x/f/",
                       "--title=Lost Logic", "--no-disk", "/E", "-GAMES"},
                      dos);
  EXPECT_TRUE(o.error.ok());
  EXPECT_EQ(o.format, ListingFormat::Site);
  EXPECT_EQ(o.web.siteFolder, "pub lic");
  EXPECT_EQ(o.web.pageSize, 25);
  EXPECT_EQ(o.web.linkBase, "https://x/f/");
  EXPECT_EQ(o.web.title, "Lost Logic");
  // checkDisk starts as true, so false here can only come from --no-disk.
  EXPECT_FALSE(o.web.checkDisk);
  // One leading dash does not make a long option: -GAMES stays on the DOS line behind /E.
  EXPECT_EQ(dos, (std::vector<std::string>{"/E", "-GAMES"}));
}

// A value after a blank is taken as after "=", and may hold blanks.
TEST(WebLongOptions, ValueAsTheNextArgument) {
  std::vector<std::string> dos;
  // --page is a cut form of --page-size and still takes the next argument as its value. Each value
  // is one argument, so the blank in "pub lic" does not split it.
  const LongOptions o = TakeLongOptions(
      {"--site", "pub lic", "--page", "25", "--title", "Lost Logic", "--search", "two words", "/E"},
      dos);
  EXPECT_TRUE(o.error.ok());
  EXPECT_EQ(o.format, ListingFormat::Site);
  EXPECT_EQ(o.web.siteFolder, "pub lic");
  EXPECT_EQ(o.web.pageSize, 25);
  EXPECT_EQ(o.web.title, "Lost Logic");
  // Kept apart from the text, so giving the option can be told without looking at what was
  // searched for.
  EXPECT_TRUE(o.searchGiven);
  EXPECT_EQ(o.searchText, "two words");
  EXPECT_EQ(dos, (std::vector<std::string>{"/E"}));
}

// --json-lines touches none of the web settings, so the values read below are the ones a run
// starts with.
TEST(WebLongOptions, Defaults) {
  std::vector<std::string> dos;
  const LongOptions o = TakeLongOptions({"--json-lines"}, dos);
  EXPECT_TRUE(o.error.ok());
  EXPECT_EQ(o.format, ListingFormat::JsonLines);
  EXPECT_EQ(o.web.pageSize, 1000);
  EXPECT_TRUE(o.web.checkDisk);
  EXPECT_EQ(o.web.title, "");
  EXPECT_EQ(o.web.linkBase, "");
}

TEST(WebLongOptions, ValuesRefused) {
  struct Case {
    std::string argument;
    std::string error;
  };
  // The refused value follows as it was typed, so for --page-size= the message ends right after
  // "not ".
  const std::string size = "--page-size takes a whole number from 1 to 1000000, not ";
  // --site= and --site are told apart: the first has an empty value and needs a folder, the second
  // has no value at all. 99999999999 does not fit in 32 bits and must be refused like 1000001, not
  // wrapped into the range.
  for (const Case& c :
       std::vector<Case>{{"--site=", "--site needs a folder: --site=DIR or --site DIR"},
                         {"--site", "--site needs a value: --site=DIR or --site DIR"},
                         {"--page-size=", size},
                         {"--page-size=0", size + "0"},
                         {"--page-size=-5", size + "-5"},
                         {"--page-size=12x", size + "12x"},
                         {"--page-size=1000001", size + "1000001"},
                         {"--page-size=99999999999", size + "99999999999"},
                         {"--no-disk=yes", "--no-disk takes no value"},
                         {"--no-wait=1", "--no-wait takes no value"},
                         // Regression: a link base of any scheme ran when a file was clicked.
                         {"--link-base=javascript:alert(1)//",
                          "--link-base takes an http: or https: address or a relative path, not "
                          "javascript:alert(1)//"},
                         {"--link-base= JavaScript:x",
                          "--link-base takes an http: or https: address or a relative path, not "
                          " JavaScript:x"},
                         {"--link-base=java\tscript:x",
                          "--link-base takes an http: or https: address or a relative path, not "
                          "java\tscript:x"},
                         {"--link-base=data:text/html,x",
                          "--link-base takes an http: or https: address or a relative path, not "
                          "data:text/html,x"},
                         {"--link-base=file:///etc/",
                          "--link-base takes an http: or https: address or a relative path, not "
                          "file:///etc/"}}) {
    SCOPED_TRACE(c.argument);
    std::vector<std::string> dos;
    EXPECT_EQ(TakeLongOptions({c.argument}, dos).error.words(), c.error);
  }
  std::vector<std::string> dos;
  // The upper bound itself is taken; the table above refuses the number one higher.
  EXPECT_TRUE(TakeLongOptions({"--page-size=1000000"}, dos).error.ok());
  // A colon makes a scheme only before the first slash, so a/b:c/ is a relative path. HTTP in
  // capitals is still http, and //cdn.example/f/ names a host but no scheme.
  for (const std::string base : {"https://bbs.example/files/", "HTTP://x/", "files/", "../f/",
                                 "/files/", "//cdn.example/f/", "a/b:c/"}) {
    EXPECT_TRUE(TakeLongOptions({"--link-base=" + base}, dos).error.ok()) << base;
  }
}

TEST(ThreadsOption, TakesAWholeNumberFromOneTo64) {
  struct Case {
    std::string argument;
    int threads;  // when taken
    std::string error;
  };
  // The argument is appended as typed, and --threads= adds nothing to it.
  const std::string refused = "--threads takes a whole number from 1 to 64, not ";
  // Both ends of the range are tried together with their neighbours outside it: 1 and 64 pass, 0
  // and 65 do not.
  for (const Case& c :
       std::vector<Case>{{"--threads=1", 1, ""},
                         {"--threads=4", 4, ""},
                         {"--threads=64", 64, ""},
                         {"--threads=0", 0, refused + "0"},
                         {"--threads=65", 0, refused + "65"},
                         {"--threads=-2", 0, refused + "-2"},
                         {"--threads=two", 0, refused + "two"},
                         {"--threads=", 0, refused},
                         {"--threads", 0, "--threads needs a value: --threads=N or --threads N"}}) {
    SCOPED_TRACE(c.argument);
    std::vector<std::string> dos;
    const LongOptions o = TakeLongOptions({c.argument}, dos);
    EXPECT_EQ(o.error.words(), c.error);
    // A refused value must leave threads at 0, the same as when the option is not given. That is
    // why --threads=0 cannot be used to ask for the default.
    EXPECT_EQ(o.threads, c.threads);
  }
  std::vector<std::string> dos;
  EXPECT_EQ(TakeLongOptions({"/E"}, dos).threads, 0);  // the processors available
}

// The message names the two renderings in the order they were typed, so --site=x --json-lines puts
// --site first although the table test has other pairs starting with --json.
TEST(WebLongOptions, RenderingsThatCannotGoTogether) {
  struct Case {
    std::vector<std::string> arguments;
    std::string error;
  };
  for (const Case& c : std::vector<Case>{
           {{"--json", "--json-lines"}, "--json and --json-lines cannot be used together"},
           {{"--html", "--site=x"}, "--html and --site cannot be used together"},
           {{"--site=x", "--json-lines"}, "--site and --json-lines cannot be used together"}}) {
    SCOPED_TRACE(c.error);
    std::vector<std::string> dos;
    EXPECT_EQ(TakeLongOptions(c.arguments, dos).error.words(), c.error);
  }
  std::vector<std::string> dos;
  // Repeating a rendering is no clash, even with another folder; only two different ones are
  // refused.
  EXPECT_TRUE(TakeLongOptions({"--site=a", "--site=b"}, dos).error.ok());
}

}  // namespace
}  // namespace vortel
