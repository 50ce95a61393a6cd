// The bash completion file: long options from --help, the codes of
// --encoding, and after "+" or "-" the board's area names from --areas.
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
  std::vector<std::string> args = {"-c", script, VORTEL_SOURCE_DIR "/packaging/bash-completion/vortel",
                                    VORTEL_BINARY};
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
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words.back());
    std::vector<std::string> words = {"vortel"};
    words.insert(words.end(), c.words.begin(), c.words.end());
    EXPECT_EQ(Complete(board, words), c.offered);
  }
}

}  // namespace
}  // namespace vortel::e2e
