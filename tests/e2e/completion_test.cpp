// The bash completion file: long options from --help, the codes of
// --encoding, folders after --site, files after "!", "*", "+@" and "-@",
// the slash flags, and after "+" or "-" the board's area names from --areas.
#include <gtest/gtest.h>

#include "e2e/expected.h"

namespace vortel::e2e {
namespace {

using fixtures::ProcessResult;
using fixtures::RunProcess;
using fixtures::TempDir;

// The completions bash would offer for the last of words, as bash splits
// "vortel ..." into words (an "=" is a word of its own).
std::string Complete(const TempDir& board, const std::vector<std::string>& words) {
  const std::string script =
      "source \"$0\" && COMP_WORDS=(\"${@}\") && COMP_CWORD=$(($# - 1)) && _vortel && "
      "printf '%s\\n' \"${COMPREPLY[@]}\"";
  std::vector<std::string> args = {
      "-c", script, VORTEL_SOURCE_DIR "/packaging/bash-completion/vortel", VORTEL_BINARY};
  args.insert(args.end(), words.begin(), words.end());
  const ProcessResult r = RunProcess("/bin/bash", args, {.workDir = board.path()});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return r.out;
}

TEST(Completion, OffersOptionsCodesAndAreaNames) {
  TempDir board;
  WriteBoard(board, {{{"GAMES", "", "Games", 10}, {}},
                     {{"GAMEDEV", "", "Game making", 10}, {}},
                     {{"UTILS", "", "Utilities", 0}, {}}});
  struct Case {
    std::vector<std::string> words;  // after "vortel"
    std::string offered;
  };
  const Case cases[] = {
      {{"--q"}, "--quiet\n"},
      {{"--enc"}, "--encoding=\n"},
      {{"--encoding", "=", "u"}, "utf-8\n"},
      {{"--encoding", "="}, "utf-8\ncp437\n"},
      {{"--h"}, "--help\n--html\n"},
      {{"/E", "+GAM"}, "+GAMES\n+GAMEDEV\n"},
      {{"-U"}, "-UTILS\n"},
      {{"+X"}, "\n"},
      // The program upper-cases what selects, so the completion does too.
      {{"+gam"}, "+GAMES\n+GAMEDEV\n"},
      {{"-u"}, "-UTILS\n"},
      {{"/d"}, "/D\n/DM\n/DW\n"},
      {{"/E"}, "/E\n/ER\n"},
      {{"--encoding", "c"}, "cp437\n"},
      {{"--site", "=", "w"}, "www/\n"},
      {{"--site", "w"}, "www/\n"},
      // After --board, files and folders; then the areas of that board.
      {{"--board", "=", "w"}, "www/\n"},
      // A collection's list of boards is a file; its text listings' folder a folder.
      {{"--boards", "=", "L"}, "LIST.TXT\n"},
      {{"--out-dir", "=", "w"}, "www/\n"},
      {{"--out-dir", "F"}, "\n"},
      {{"--board", "=", "other", "+Z"}, "+ZMODEM\n"},
      {{"--board", "other", "-Z"}, "-ZMODEM\n"},
      {{"!VORTEL."}, "\\!VORTEL.HDR\n"},
      {{"\\!VORTEL."}, "\\!VORTEL.HDR\n"},
      {{"*FILES"}, "\\*FILES.TXT\n"},
      {{"+@LIS"}, "+@LIST.TXT\n"},
      {{"-@LIS"}, "-@LIST.TXT\n"},
  };
  board.Write("VORTEL.HDR", "Welcome\r\n");
  board.Write("FILES.TXT", "");
  board.Write("LIST.TXT", "GAMES\r\n");
  board.Write("www/index.html", "");
  board.Write("other/FILEDIR.SL2",
              fixtures::MakeDirectoryCatalogue({{"ZMODEM", "", "Protocols", 10}}).Bytes());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words.back());
    std::vector<std::string> words = {"vortel"};
    words.insert(words.end(), c.words.begin(), c.words.end());
    EXPECT_EQ(Complete(board, words), c.offered);
  }
}

// Area names are the board's data: a name that reads as shell code is
// offered as the literal name, quoted, and nothing in it is run.
TEST(Completion, HostileAreaNamesRunNothingAndCompleteAsTheyAre) {
  TempDir board;
  WriteBoard(board, {{{"$(sh x)", "", "Substitution", 0}, {}, false},
                     {{"`sh y`", "", "Backticks", 0}, {}, false},
                     {{"A;sh z", "", "Semicolon", 0}, {}, false},
                     {{"C*", "", "Star", 0}, {}, false},
                     {{"C D", "", "Blank", 0}, {}, false},
                     {{"T\tAB", "", "A tab", 0}, {}, false},
                     {{"L\nF", "", "A line feed", 0}, {}, false},
                     {{"R\rCR", "", "A carriage return", 0}, {}, false},
                     {{"B\\S", "", "A backslash", 0}, {}, false},
                     {{"GAMES", "", "Games", 0}, {}}});
  for (const char* script : {"x", "y", "z"}) {
    board.Write(script, std::string("touch RAN_") + script + "\n");
  }
  struct Case {
    std::string typed;
    std::string offered;
  };
  const Case cases[] = {
      {"+$", "+\\$\\(sh\\ x\\)\n"},
      {"+\\$\\(", "+\\$\\(sh\\ x\\)\n"},
      {"-`", "-\\`sh\\ y\\`\n"},
      {"+a", "+A\\;sh\\ z\n"},
      {"+C", "+C\\*\n+C\\ D\n"},
      {"+c\\ ", "+C\\ D\n"},
      // A tab, a line feed, a return and a backslash come back from their
      // escapes in --areas, and each is offered whole, quoted.
      {"+t", "$'+T\\tAB'\n"},
      {"+L", "$'+L\\nF'\n"},
      {"-r", "$'-R\\rCR'\n"},
      {"+b", "+B\\\\S\n"},
      {"-",
       "-\\$\\(sh\\ x\\)\n-\\`sh\\ y\\`\n-A\\;sh\\ z\n-C\\*\n-C\\ D\n$'-T\\tAB'\n"
       "$'-L\\nF'\n$'-R\\rCR'\n-B\\\\S\n-GAMES\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(Complete(board, {"vortel", c.typed}), c.offered);
  }
  for (const char* ran : {"RAN_x", "RAN_y", "RAN_z"}) {
    EXPECT_FALSE(fixtures::PathExists(board / ran)) << ran;
  }
}

}  // namespace
}  // namespace vortel::e2e
