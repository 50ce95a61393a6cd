/*
 * Runs the program in process on small boards built in a temporary folder, and checks which
 * directories and files the listing shows and what it adds up. A test describes areas and files,
 * writes them as catalogues, passes arguments through RunOn, and takes the returned text apart
 * into sections, file names and totals. Tests with several cases keep one board and change the
 * arguments, except where the catalogue itself is the case. Some catalogues are altered or removed
 * after they were built, which has to happen before the run. The access limit, search, date
 * windows, page layout, catalogue structure and stopping on an error are covered in turn.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "fixtures/process.h"
#include "fixtures/sl2_writer.h"
#include "run/in_process_run.h"

namespace vortel {
namespace {

using fixtures::FileSpec;
using test::Area;

// The names of the files each listed section shows, in order.
std::vector<std::vector<std::string>> ListedFiles(const std::string& listing) {
  std::vector<std::vector<std::string>> files;
  for (const test::Section& section : test::Sections(listing)) {
    std::vector<std::string> names;
    // Each line of a section counts as a file, so this suits runs without extended lines. A file
    // without a name gives an empty string.
    for (const std::string& line : section.lines)
      names.push_back(test::Trimmed(line.substr(0, 12)));
    files.push_back(names);
  }
  return files;
}

// The parts of a run that these tests look at. The report is kept apart from the listing, so that
// a test can ask for it to be empty.
struct Listed {
  int exitCode;
  std::string listing;
  std::string report;
};

// The listing goes to standard output, so what was written before an error can still be examined.
Listed RunOn(const fixtures::TempDir& dir, const std::vector<std::string>& args) {
  const test::ListingRun out = test::RunToStandardOutput(dir, args, "VORTEL.LST");
  return {out.run.exitCode, out.listing, out.run.report};
}

// The 8 blocks of 128 bytes are exactly 1 KB, so a listing made of such files has as many
// kilobytes as files.
FileSpec OneFile(const std::string& name) {
  return {.fileName = name + ".ZIP", .description = "In " + name, .fileSize = 8};
}

// A directory is listed when its level is at or below the limit, with both taken as signed 16-bit
// numbers. So 40000 becomes 40000 - 65536 = -25536, which lets in just LOW at -30000, and 65535
// becomes -1, which still admits NEG. An argument that is not a number turns into the position of
// its first bad character: "10A" counts as 3.
TEST(ListDirectoryTest, AccessLimitLeavesOutHigherDirectories) {
  fixtures::TempDir dir;
  std::vector<Area> areas;
  for (auto [name, level] : std::vector<std::pair<std::string, std::int16_t>>{
           {"L255", 255}, {"L256", 256}, {"NEG", -1}, {"L3", 3}, {"L4", 4}, {"LOW", -30000}}) {
    areas.push_back({{.name = name, .description = name, .accessLevel = level}, {OneFile(name)}});
  }
  test::WriteBoard(dir, areas);
  // A directory above the limit opens no file: its catalogue may be missing.
  ASSERT_EQ(std::remove((dir / "L256.SL2").c_str()), 0);

  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> sections;
  };
  // In the last case 300 alone would admit L256, so the run shows that the 4 after it replaces it.
  const std::vector<Case> cases = {
      {{}, {"L255", "NEG", "L3", "L4", "LOW"}},
      {{"255"}, {"L255", "NEG", "L3", "L4", "LOW"}},
      {{"3"}, {"NEG", "L3", "LOW"}},
      {{"10A"}, {"NEG", "L3", "LOW"}},  // stops at the letter, position 3
      {{"5X"}, {"NEG", "LOW"}},         // position 2
      {{"0"}, {"NEG", "LOW"}},
      {{"40000"}, {"LOW"}},                        // -25536
      {{"65535"}, {"NEG", "LOW"}},                 // -1
      {{"300", "4"}, {"NEG", "L3", "L4", "LOW"}},  // the last one counts
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "default" : c.args.front());
    const Listed run = RunOn(dir, c.args);
    EXPECT_EQ(run.exitCode, 0) << run.listing;
    EXPECT_EQ(test::SectionNames(run.listing), c.sections);
    // Each section holds one file of 1 KB, so the number of sections serves as both counts. Two
    // sections give "2 file(s) totaling 2 kilobyte(s)".
    EXPECT_EQ(test::GrandTotalLine(run.listing),
              test::GrandTotal(std::to_string(c.sections.size()) + " file(s) totaling " +
                               std::to_string(c.sections.size()) + " kilobyte(s)"));
  }
}

// The text is looked for anywhere in the name or in the description, whatever the case of its
// letters. A file with neither is left out even without a search, so of the seven files here six
// can appear. QUAKE.ZIP is found by "=doom" through its description alone.
TEST(ListDirectoryTest, SearchIsCaseInsensitiveInNameOrDescription) {
  fixtures::TempDir dir;
  test::WriteBoard(dir,
                   {{{.name = "GAMES", .description = "Games"},
                     {{.fileName = "DOOM.ZIP", .description = "Doom shareware", .fileSize = 8},
                      {.fileName = "QUAKE.ZIP", .description = "Not doom at all", .fileSize = 8},
                      {.fileName = "NODESC.TXT", .fileSize = 8},
                      {.description = "Nameless file", .fileSize = 8},
                      {.fileSize = 8},  // neither name nor description
                      {.fileName = "GRAVES.ZIP",
                       .description = "Gr\x84"
                                      "ber",
                       .fileSize = 8},
                      {.fileName = "WOLF3D.ZIP", .description = "Wolfenstein", .fileSize = 8}}}});
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> files;
  };
  // The empty name belongs to the file that has just a description.
  const std::vector<std::string> everyNamedOrDescribed = {"DOOM.ZIP", "QUAKE.ZIP",  "NODESC.TXT",
                                                          "",         "GRAVES.ZIP", "WOLF3D.ZIP"};
  // A lone "=" is an empty search and lists the same as no search. The bytes 84 and 8E are ä and Ä
  // in code page 437, so both spellings find GRAVES.ZIP. Those literals are split because the b
  // after the escape would otherwise be read as another hexadecimal digit.
  const std::vector<Case> cases = {
      {{}, everyNamedOrDescribed},
      {{"="}, everyNamedOrDescribed},
      {{"=doom"}, {"DOOM.ZIP", "QUAKE.ZIP"}},
      {{"=SHAREWARE"}, {"DOOM.ZIP"}},
      {{"=zip"}, {"DOOM.ZIP", "QUAKE.ZIP", "GRAVES.ZIP", "WOLF3D.ZIP"}},
      {{"=nodesc"}, {"NODESC.TXT"}},  // found in the name, no description needed
      {{"=nameless"}, {""}},
      {{"=gr\x84"
        "b"},
       {"GRAVES.ZIP"}},  // code page 437 letters fold too
      {{"=GR\x8e"
        "B"},
       {"GRAVES.ZIP"}},
      {{"=xyz"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "no search" : c.args.front());
    const Listed run = RunOn(dir, c.args);
    EXPECT_EQ(run.exitCode, 0);
    // Without a match the section itself is missing, so the expected value is an empty list and
    // not a list that holds one empty section.
    if (c.files.empty()) {
      EXPECT_EQ(ListedFiles(run.listing), (std::vector<std::vector<std::string>>{}));
    } else {
      EXPECT_EQ(ListedFiles(run.listing), (std::vector<std::vector<std::string>>{c.files}));
    }
    // The files are 1 KB each, so the count gives the kilobytes too. A total of nothing is shown
    // in bytes, as "0 byte(s)".
    EXPECT_EQ(
        test::GrandTotalLine(run.listing),
        test::GrandTotal(
            std::to_string(c.files.size()) + " file(s) totaling " +
            (c.files.empty() ? "0 byte(s)" : std::to_string(c.files.size()) + " kilobyte(s)")));
  }
}

// EMPTY has no files, and the one in NOMATCH fails the search, so neither may leave a heading or a
// totals line, and the 8000 blocks of OTHER.ZIP must stay out of the grand total. KEEP.ZIP has 16
// blocks, which is 2 KB.
TEST(ListDirectoryTest, DirectoryWithoutListedFilesLeavesNoTrace) {
  fixtures::TempDir dir;
  test::WriteBoard(dir, {{{.name = "EMPTY", .description = "Nothing"}, {}},
                         {{.name = "NOMATCH", .description = "Other"},
                          {{.fileName = "OTHER.ZIP", .description = "other", .fileSize = 8000}}},
                         {{.name = "MATCH", .description = "Kept"},
                          {{.fileName = "KEEP.ZIP", .description = "keep me", .fileSize = 16}}}});
  const Listed run = RunOn(dir, {"=KEEP"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(test::SectionNames(run.listing), (std::vector<std::string>{"MATCH"}));
  // The first and the last occurrence being the same means that no second totals line was written.
  EXPECT_EQ(run.listing.find("Directory contains"), run.listing.rfind("Directory contains"));
  EXPECT_EQ(test::GrandTotalLine(run.listing),
            test::GrandTotal("1 file(s) totaling 2 kilobyte(s)"));
}

TEST(ListDirectoryTest, SectionsTotalsAndGrandTotalByteForByte) {
  fixtures::TempDir dir;
  std::vector<FileSpec> many;
  // A thousand files of size 0 make the count need a separator, as 1,000, and show a total in
  // bytes without changing the sum of kilobytes.
  for (int i = 0; i < 1000; ++i)
    many.push_back({.fileName = "F" + std::to_string(i), .fileSize = 0});
  test::WriteBoard(dir, {{{.name = "FIRST", .description = "First area"},
                          {{.fileName = "A.ZIP",
                            .description = "Half",
                            .fileSize = 2400,
                            .year = 92,
                            .month = 6,
                            .day = 5},
                           {.fileName = "B.ZIP",
                            .description = "Other half",
                            .fileSize = 2400,
                            .year = 126,
                            .month = 12,
                            .day = 15,
                            .star = true}}},
                         {{.name = "SECOND", .description = "Second area"},
                          {{.fileName = "C.ZIP",
                            .description = "All of it",
                            .fileSize = 4800,
                            .year = 100,
                            .month = 1,
                            .day = 1,
                            .plus = true}}},
                         {{.name = "ZEROS", .description = "Empty files"}, many}});
  // FIRST holds two files of 2400 blocks, 300 KB each, and SECOND one of 4800 blocks, 600 KB.
  // Years are shown with two digits: 92 as 92, 126 as 26 and 100 as 00.
  const Listed run = RunOn(dir, {});
  ASSERT_EQ(run.exitCode, 0);

  // The shading bytes of code page 437 frame the description, 7 characters on either side with the
  // space included.
  const std::string open = "\xB2\xB2\xB1\xB1\xB0\xB0 ";
  const std::string close = " \xB0\xB0\xB1\xB1\xB2\xB2";
  const std::string head =
      " Filename   St   Size      Date       Description\r\n" + std::string(79, '\xCD') + "\r\n";
  // clang-format off
  const std::string expected =
      std::string(37, ' ') + "FIRST" + std::string(37, ' ') + "\r\n" +
      std::string(27, ' ') + open + "First area" + close + std::string(28, ' ') + "\r\n" +
      "\r\n" + head +
      "A.ZIP       " " " "    300.0" "K" "     6-05-92" "   " "Half\r\n"
      "B.ZIP       " "*" "    300.0" "K" "    12-15-26" "   " "Other half\r\n"
      "\r\n"
      "\x10 Directory contains 2 file(s) totaling 600 kilobyte(s)\r\n"
      "\r\n"
      "\r\n" +
      std::string(36, ' ') + "SECOND" + std::string(37, ' ') + "\r\n" +
      std::string(27, ' ') + open + "Second area" + close + std::string(27, ' ') + "\r\n" +
      "\r\n" + head +
      "C.ZIP       " "+" "    600.0" "K" "     1-01-00" "   " "All of it\r\n"
      "\r\n"
      "\x10 Directory contains 1 file(s) totaling 600 kilobyte(s)\r\n"
      "\r\n"
      "\r\n";
  // clang-format on
  const std::size_t start = run.listing.find(std::string(37, ' ') + "FIRST");
  ASSERT_NE(start, std::string::npos);
  EXPECT_EQ(run.listing.substr(start, expected.size()), expected);

  const std::vector<test::Section> sections = test::Sections(run.listing);
  ASSERT_EQ(sections.size(), 3u);
  // The third section is checked by its count and totals, not byte for byte. The grand total then
  // has 2 + 1 + 1000 = 1,003 files and 600 + 600 = 1200 KB, which is 1.17 MB and is shown as 1.2.
  EXPECT_EQ(sections[2].lines.size(), 1000u);
  EXPECT_EQ(sections[2].totals, "\x10 Directory contains 1,000 file(s) totaling 0 byte(s)");
  // A directory shown in megabytes or bytes still adds its kilobytes.
  EXPECT_EQ(test::GrandTotalLine(run.listing),
            test::GrandTotal("1,003 file(s) totaling 1.2 megabyte(s)"));
}

TEST(ListDirectoryTest, DateWindowsComeFromTheRunsOneClockReading) {
  // The run's clock reads Tuesday, 22 December 2026.
  fixtures::TempDir dir;
  // The dates stand on both sides of the limits. /DW reaches back 7 days to 15 December, which is
  // still included while the 14th is not; /DM reaches back to 22 November and leaves out the 21st.
  // OLDKIND and PASTMONTH store 2026 as 26 and must be treated like those with 126.
  test::WriteBoard(
      dir, {{{.name = "NEW", .description = "New files"},
             {{.fileName = "TODAY", .description = "d", .year = 126, .month = 12, .day = 22},
              {.fileName = "OLDKIND", .description = "d", .year = 26, .month = 12, .day = 16},
              {.fileName = "CUTOFF", .description = "d", .year = 126, .month = 12, .day = 15},
              {.fileName = "DAYBEFORE", .description = "d", .year = 126, .month = 12, .day = 14},
              {.fileName = "MONTHAGO", .description = "d", .year = 126, .month = 11, .day = 22},
              {.fileName = "PASTMONTH", .description = "d", .year = 26, .month = 11, .day = 21},
              {.fileName = "Y2000", .description = "d", .year = 100, .month = 1, .day = 1},
              {.fileName = "Y1999", .description = "d", .year = 99, .month = 6, .day = 1},
              {.fileName = "Y1985", .description = "d", .year = 85, .month = 1, .day = 1}}}});
  const std::vector<std::string> week = {"TODAY", "OLDKIND", "CUTOFF"};
  const std::vector<std::string> month = {"TODAY", "OLDKIND", "CUTOFF", "DAYBEFORE", "MONTHAGO"};
  // The files were put into the catalogue with the newest first, so the walk by date gives the
  // same order as the walk without arguments.
  const std::vector<std::string> all = {"TODAY",     "OLDKIND", "CUTOFF", "DAYBEFORE", "MONTHAGO",
                                        "PASTMONTH", "Y2000",   "Y1999",  "Y1985"};
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> files;
  };
  const std::vector<Case> cases = {
      {{"/DW"}, week},
      {{"/dw"}, week},
      {{"/DM"}, month},
      {{"/DM", "/DW"}, week},  // the week wins
      {{"/D"}, all},
      {{},
       {"TODAY", "OLDKIND", "CUTOFF", "DAYBEFORE", "MONTHAGO", "PASTMONTH", "Y2000", "Y1999",
        "Y1985"}},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += a + " ";
    SCOPED_TRACE(shown);
    const Listed run = RunOn(dir, c.args);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(ListedFiles(run.listing), (std::vector<std::vector<std::string>>{c.files}));
  }
}

// A catalogue can be walked in two ways, through its tree or along its date chain, and each has
// its own starting point in the header. A starting point of 0 means that there is nothing to walk.
// Each catalogue here has one of them cleared, so its file appears in one kind of run and the
// directory vanishes from the other.
TEST(ListDirectoryTest, EachWalkUsesOnlyItsOwnStartingPoint) {
  fixtures::TempDir dir;
  fixtures::DataFileImage noChain =
      fixtures::MakeFileCatalogue({{.fileName = "BYNAME.ZIP", .description = "d", .fileSize = 8}});
  // The tree stays whole, so the file is still found without /D.
  noChain.dateChainHead = 0;
  fixtures::DataFileImage noTree =
      fixtures::MakeFileCatalogue({{.fileName = "BYDATE.ZIP", .description = "d", .fileSize = 8}});
  // The date chain stays whole, so the file is still found with /D.
  noTree.treeRoot = 0;
  dir.Write("FILEDIR.SL2",
            fixtures::MakeDirectoryCatalogue({{.name = "NOCHAIN"}, {.name = "NOTREE"}}).Bytes());
  dir.Write("NOCHAIN.SL2", noChain.Bytes());
  dir.Write("NOTREE.SL2", noTree.Bytes());
  EXPECT_EQ(test::SectionNames(RunOn(dir, {}).listing), (std::vector<std::string>{"NOCHAIN"}));
  EXPECT_EQ(test::SectionNames(RunOn(dir, {"/D"}).listing), (std::vector<std::string>{"NOTREE"}));
}

// The position of the first record has to come from the header of the catalogue being read.
// FILEDIR.SL2 starts its records at 200 and ODD.SL2 at 1000, while PLAIN.SL2 keeps what the
// fixture gives it. PLAIN comes after ODD, so a layout carried over from the previous catalogue
// would fail as well.
TEST(ListDirectoryTest, CatalogueIsAddressedWithItsOwnHeader) {
  fixtures::TempDir dir;
  fixtures::DataFileImage directories = fixtures::MakeDirectoryCatalogue(
      {{.name = "ODD", .description = "Odd layout"}, {.name = "PLAIN", .description = "Plain"}},
      fixtures::TreeShape::RightChain, 170);
  directories.firstRecordOffset = 200;
  fixtures::DataFileImage odd =
      fixtures::MakeFileCatalogue({{.fileName = "ONE.ZIP", .description = "d", .fileSize = 8},
                                   {.fileName = "TWO.ZIP", .description = "d", .fileSize = 8}},
                                  fixtures::TreeShape::LeftChain, 300);
  odd.firstRecordOffset = 1000;
  dir.Write("FILEDIR.SL2", directories.Bytes());
  dir.Write("ODD.SL2", odd.Bytes());
  dir.Write("PLAIN.SL2", fixtures::MakeFileCatalogue({OneFile("THREE")}).Bytes());
  const Listed run = RunOn(dir, {});
  EXPECT_EQ(run.exitCode, 0) << run.report;
  // One tree is a chain of left links and the other of right links, and both have to come out in
  // the order in which the entries were given.
  EXPECT_EQ(ListedFiles(run.listing),
            (std::vector<std::vector<std::string>>{{"ONE.ZIP", "TWO.ZIP"}, {"THREE.ZIP"}}));
}

// Both kinds of failure end the run in the same way: FIRST stays listed, SECOND shows nothing,
// THIRD is not reached, no grand total is written, and the message is the last line of the
// listing. The exit code is 1 and the separate report stays empty.
TEST(ListDirectoryTest, CatalogueThatCannotBeReadEndsTheListing) {
  struct Case {
    const char* what;
    std::string secondCatalogue;  // "" leaves it missing
    std::string lastLinePrefix;
  };
  fixtures::DataFileImage cycle = fixtures::MakeFileCatalogue(
      {{.fileName = "A"}, {.fileName = "B"}}, fixtures::TreeShape::LeftChain);
  // Following left links would now go from 2 to 1 and back to 2 without end, so the walk has to
  // notice the loop. It goes left before it lists anything, so no file of SECOND appears.
  cycle.records[0][1] = 2;  // record 1's left link now leads back to record 2
  const std::vector<Case> cases = {
      {"missing", "", "Error opening SUB/SECOND.SL2....."},
      {"damaged tree", cycle.Bytes(), "SUB/SECOND.SL2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fixtures::TempDir dir;
    test::WriteBoard(dir, {{{.name = "FIRST", .description = "One"}, {OneFile("FIRST")}},
                           {{.name = "SECOND", .path = "SUB/", .description = "Two"}, {}},
                           {{.name = "THIRD", .description = "Three"}, {OneFile("THIRD")}}});
    // WriteBoard made a good catalogue for SECOND. It is removed for both cases, and the damaged
    // one is then written in its place.
    ASSERT_EQ(std::remove((dir / "SUB/SECOND.SL2").c_str()), 0);
    if (!c.secondCatalogue.empty()) dir.Write("SUB/SECOND.SL2", c.secondCatalogue);
    const Listed run = RunOn(dir, {});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.report, "");
    EXPECT_EQ(test::SectionNames(run.listing), (std::vector<std::string>{"FIRST"}));
    EXPECT_EQ(test::GrandTotalLine(run.listing), "");
    const std::vector<std::string> lines = test::SplitLines(run.listing);
    ASSERT_FALSE(lines.empty());
    // The line has to begin with the prefix. For the damaged tree just the name of the catalogue
    // is required, so the wording after it is left open.
    EXPECT_EQ(lines.back().rfind(c.lastLinePrefix, 0), 0u) << lines.back();
    EXPECT_EQ(run.listing.substr(run.listing.size() - 2), "\r\n");
  }
}

}  // namespace
}  // namespace vortel
