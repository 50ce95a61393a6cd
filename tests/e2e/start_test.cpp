// The run's start: the help screen, a missing or damaged FILEDIR.SL2, very
// deep directory trees and an over-long command line.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "e2e/expected.h"
#include "fixtures/expected_console.h"
#include "fixtures/expected_help.h"

namespace vortel::e2e {
namespace {

using fixtures::DataFileImage;
using fixtures::ProcessResult;
using fixtures::RunVortel;
using fixtures::TempDir;

// Gathers paths alone, in a set, so the unspecified order of directory iteration cannot make two
// calls differ. Bytes changed inside a file do not show here, which is why the help test reads
// LIST.TXT separately.
std::set<std::string> FolderContents(const TempDir& board) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(board.path())) {
    names.insert(entry.path().string());
  }
  return names;
}

std::string HelpScreen() {
  Expected help;
  help.Lines(fixtures::ExpectedHelpLines());
  return help.Text();
}

TEST(Start, QuestionMarkShowsHelpAndTouchesNoFile) {
  const std::string screen = HelpScreen();
  // Checks the expected text itself first; if the fixture had the wrong length, comparing the
  // program's output with it would prove little.
  ASSERT_EQ(SplitCrLf(screen).size(), 21u);  // 20 lines and the empty rest
  struct Case {
    std::vector<std::string> args;
    bool withBoard;
  };
  // The question mark counts alone, at the end of a longer argument as in "=game?", and after
  // other arguments. Two cases have no catalogue, so help must come before the search for one; the
  // third has a board from which LIST.TXT could really be written.
  for (const Case& c : {Case{{"?"}, false}, Case{{"*LIST.TXT", "=game?"}, false},
                        Case{{"*LIST.TXT", "/E", "?"}, true}}) {
    TempDir board;
    board.Write("LIST.TXT", "an older listing\r\n");
    if (c.withBoard) WriteBoard(board, {{{"GAMES", "", "Games", 0}, {}}});
    // Taken after the board is written and before the run, so that only the run can cause a
    // difference.
    const auto before = FolderContents(board);
    ProcessResult r = RunVortel(c.args, {.workDir = board.path()});
    SCOPED_TRACE(c.args.back());
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, screen);
    EXPECT_EQ(FolderContents(board), before);
    EXPECT_EQ(fixtures::ReadFileBytes(board / "LIST.TXT"), "an older listing\r\n");
  }
}

// With no catalogue to read, the run must fail before it replaces its target; the old bytes of
// LIST.TXT show that order.
TEST(Start, MissingCatalogueLeavesTheNamedListingAlone) {
  TempDir board;
  board.Write("LIST.TXT", "an older listing\r\n");
  ProcessResult r = RunVortel({"*LIST.TXT"}, {.workDir = board.path()});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, fixtures::ExpectedFiledirNotFound(board.path()));
  EXPECT_EQ(fixtures::ReadFileBytes(board / "LIST.TXT"), "an older listing\r\n");
}

// A short read is error 100, reported on standard output before anything
// else is written.
TEST(Start, CatalogueCutShortIsRuntimeError100) {
  DataFileImage image = fixtures::MakeDirectoryCatalogue(
      {{"GAMES", "", "Games", 0}, {"UTILS", "", "Utilities", 0}, {"TEXTS", "", "Texts", 0}});
  const std::string whole = image.Bytes();
  struct Case {
    const char* what;
    std::string bytes;
  };
  // All three cuts expect the same report, wherever in the file the bytes run out.
  for (const Case& c :
       {Case{"last record one byte short", whole.substr(0, whole.size() - 1)},
        Case{"no room for the root block", whole.substr(0, 100)}, Case{"empty file", ""}}) {
    SCOPED_TRACE(c.what);
    TempDir board;
    board.Write("FILEDIR.SL2", c.bytes);
    ProcessResult r = RunVortel({"*LIST.TXT"}, {.workDir = board.path()});
    EXPECT_EQ(r.exitCode, 100);
    // rfind with position 0 looks at the start only, so it yields 0 for a match and npos
    // otherwise: a "starts with" test. The wording after the prefix is left open.
    EXPECT_EQ(r.out.rfind("Runtime error 100 ", 0), 0u) << r.out;
    // On shorter output size() - 3 would wrap round and substr would throw, so the test ends here
    // instead.
    ASSERT_GE(r.out.size(), 3u);
    EXPECT_EQ(r.out.substr(r.out.size() - 3), ".\r\n");
    // The first line end must also be the last two bytes: in 30 bytes of output it has to sit at
    // 28.
    EXPECT_EQ(r.out.find("\r\n"), r.out.size() - 2) << "one line";
    // Standard output is no terminal: the console is told the same line,
    // and then the stop in words.
    EXPECT_EQ(r.err, r.out + fixtures::ExpectedStopWords(r.out));
    EXPECT_FALSE(fixtures::PathExists(board / "LIST.TXT"));
  }
}

// FILEDIR.SL2 of count records of 9 bytes (just the links) linked into one
// long chain; every directory has an empty name.
std::string DegenerateCatalogue(std::int32_t count, bool leftOnly) {
  // The image supplies only the header here; the records are appended by hand. For a count of 3,
  // leftOnly starts at record 3 and goes 3, 2, 1, while the other form starts at 1 and goes 1, 2,
  // 3. Link 0 ends both chains.
  DataFileImage image;
  image.recordLength = 9;
  image.treeRoot = leftOnly ? count : 1;
  std::string bytes = image.Bytes();
  // A million records come to 9,000,000 bytes, reserved at once so that the appends need not
  // reallocate. The cast comes before the multiplication, which is then done in size_t.
  bytes.reserve(bytes.size() + static_cast<std::size_t>(count) * 9);
  std::vector<std::uint8_t> record(9, 0);
  for (std::int32_t n = 1; n <= count; ++n) {
    const std::int32_t left = leftOnly ? n - 1 : 0;
    const std::int32_t right = !leftOnly && n < count ? n + 1 : 0;
    fixtures::SetLinks(record, left, right);
    bytes.append(record.begin(), record.end());
  }
  return bytes;
}

// A tree this deep would need a million nested calls from a loader that recurses once per level.
TEST(Start, MillionRecordChainsLoad) {
  // +NOTHERE matches no directory, so the listing is the preamble and the
  // closing block alone, after the whole tree has been read.
  Expected listing;
  listing.Closing("0", "0 byte(s)");
  const std::string closing = listing.Text();
  // Both directions are run, because a walk can loop along one side of a tree and still recurse
  // along the other.
  for (bool leftOnly : {true, false}) {
    SCOPED_TRACE(leftOnly ? "left-only" : "right-only");
    TempDir board;
    board.Write("FILEDIR.SL2", DegenerateCatalogue(1'000'000, leftOnly));
    ProcessResult r = RunVortel({"+NOTHERE"}, {.workDir = board.path(), .timeoutSeconds = 300});
    // An exhausted stack would end the run by a signal; checking this first tells that apart from
    // an ordinary error exit.
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, std::string(kProgress) +
                         "vortel: no area named NOTHERE; vortel --areas lists the areas\r\n");
    // Only the end is compared, since the preamble carries the time of the run and the clock is
    // not fixed here.
    ASSERT_GE(r.out.size(), closing.size());
    EXPECT_EQ(r.out.substr(r.out.size() - closing.size()), closing);
  }
}

TEST(Start, DamagedTreeStopsWithOneConsoleLine) {
  // The pair at index i holds the left and right links of record i + 1, as records are numbered
  // from 1. So {0, 2}, {0, 3}, {0, 1} leads from record 1 to 2 to 3 and back to 1.
  auto chain = [](std::vector<std::pair<std::int32_t, std::int32_t>> links, std::int32_t root) {
    DataFileImage image;
    image.recordLength = 160;
    image.treeRoot = root;
    for (std::size_t i = 0; i < links.size(); ++i) {
      image.records.push_back(fixtures::DirectoryRecordBytes(
          {"AREA" + std::to_string(i + 1), "", "Area", 0}, links[i].first, links[i].second));
    }
    return image.Bytes();
  };
  struct Case {
    const char* what;
    std::string bytes;
  };
  // The shared subtree has no loop: record 2 is both children of record 1 and is simply reached
  // twice. In the last case the record is sound and only the root number is bad.
  for (const Case& c :
       {Case{"right links in a loop", chain({{0, 2}, {0, 3}, {0, 1}}, 1)},
        Case{"left link back to the root", chain({{2, 0}, {1, 0}}, 1)},
        Case{"shared subtree", chain({{2, 2}, {0, 0}}, 1)},
        Case{"negative link", chain({{0, -7}}, 1)}, Case{"negative root", chain({{0, 0}}, -1)}}) {
    SCOPED_TRACE(c.what);
    TempDir board;
    board.Write("FILEDIR.SL2", c.bytes);
    ProcessResult r = RunVortel({"*LIST.TXT"}, {.workDir = board.path()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("vortel: FILEDIR.SL2 is damaged: ", 0), 0u) << r.err;
    ASSERT_GE(r.err.size(), 2u);
    EXPECT_EQ(r.err.find("\r\n"), r.err.size() - 2) << "one line: " << r.err;
    EXPECT_FALSE(fixtures::PathExists(board / "LIST.TXT"));
  }
}

// The tail is " " + the arguments joined by blanks; 127 characters is the
// most DOS passes.
TEST(Start, CommandTailOver127CharactersStopsBeforeAnything) {
  // The board is complete, so nothing but the length of the command tail can stop the first run.
  TempDir board;
  WriteBoard(board, {{{"GAMES", "", "Games", 0}, {}}});
  const std::string name = "*LIST.TXT";                  // tail so far: 10
  const std::string fits = "=" + std::string(116, 'A');  // + 1 + 117 = 128
  ProcessResult tooLong = RunVortel({name, fits}, {.workDir = board.path()});
  EXPECT_EQ(tooLong.exitCode, 1);
  EXPECT_EQ(tooLong.out, "");
  // Pins the limit that the message must mention, not its whole wording.
  EXPECT_NE(tooLong.err.find("127"), std::string::npos) << tooLong.err;
  EXPECT_EQ(tooLong.err.find("\r\n"), tooLong.err.size() - 2) << "one line: " << tooLong.err;
  EXPECT_FALSE(fixtures::PathExists(board / "LIST.TXT"));

  // The other side of the boundary: 10 characters, a blank and 116 more make 127, and the same
  // kind of command must now run to its end.
  const std::string justFits = "=" + std::string(115, 'A');  // 127 in all
  ProcessResult ok = RunVortel({name, justFits}, {.workDir = board.path()});
  EXPECT_EQ(ok.exitCode, 0);
  EXPECT_EQ(ok.err, kProgress);
  EXPECT_TRUE(fixtures::PathExists(board / "LIST.TXT"));
}

}  // namespace
}  // namespace vortel::e2e
