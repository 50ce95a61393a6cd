// Every rendering run through a real terminal (a pseudo-terminal), on a
// board whose names, descriptions and header are made to drive one: the
// bytes that reach the terminal are checked for anything a terminal reads
// as a command. A terminal whose locale is not UTF-8 reads bytes 0x80 to
// 0x9F as C1 controls; one whose locale is UTF-8 reads the characters
// U+0080 to U+009F so; both read ESC and the other C0 controls.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fixtures/board.h"

extern char** environ;

namespace vortel::e2e {
namespace {

using fixtures::TempDir;

struct TerminalRun {
  int exitCode = -1;
  std::string shown;  // every byte the terminal received, standard output and error alike
};

// Runs the program with standard output and standard error on one
// pseudo-terminal in raw mode, so that the bytes read there are the bytes
// the program wrote. TERM is "dumb", so the console is not cleared: the
// clearing is the program's own escape, the one that may be sent.
TerminalRun RunOnTerminal(const std::string& folder, const std::vector<std::string>& args,
                          const std::string& locale) {
  TerminalRun run;
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
    ADD_FAILURE() << "no pseudo-terminal";
    return run;
  }
  const std::string slaveName = ::ptsname(master);
  const int slave = ::open(slaveName.c_str(), O_RDWR | O_NOCTTY);
  termios mode{};
  if (slave < 0 || ::tcgetattr(slave, &mode) != 0) {
    ADD_FAILURE() << "cannot open " << slaveName;
    return run;
  }
  ::cfmakeraw(&mode);
  ::tcsetattr(slave, TCSANOW, &mode);

  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    if (entry.rfind("LANG=", 0) == 0 || entry.rfind("LC_", 0) == 0 || entry.rfind("TERM=", 0) == 0)
      continue;
    env.push_back(entry);
  }
  env.push_back("LC_ALL=" + locale);
  env.push_back("TERM=dumb");
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  const std::string program = VORTEL_BINARY;
  std::vector<std::string> argStrings{program};
  argStrings.insert(argStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argStrings) argv.push_back(a.data());
  argv.push_back(nullptr);

  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setsid();
    const int in = ::open("/dev/null", O_RDONLY);
    ::dup2(in, 0);
    ::dup2(slave, 1);
    ::dup2(slave, 2);
    ::close(master);
    if (::chdir(folder.c_str()) != 0) ::_exit(126);
    ::execve(program.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(slave);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  char buffer[65536];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0) {
      ::kill(pid, SIGKILL);
      ADD_FAILURE() << "timed out";
      break;
    }
    pollfd wait{master, POLLIN, 0};
    if (::poll(&wait, 1, static_cast<int>(left)) < 0) continue;
    const ssize_t got = ::read(master, buffer, sizeof buffer);
    if (got <= 0) break;  // EIO once every holder of the other side has closed it
    run.shown.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(master);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  return run;
}

// The first thing in shown that a terminal of that kind takes as a command,
// or that is not text it can show; "" when there is none. Line ends and
// tabs are the only controls allowed.
std::string FirstCommand(const std::string& shown, bool utf8Terminal, bool asciiOnly) {
  auto at = [&](std::size_t i, const char* what) {
    return std::string(what) + " at byte " + std::to_string(i) + ": ..." +
           shown.substr(i >= 20 ? i - 20 : 0, 40) + "...";
  };
  for (std::size_t i = 0; i < shown.size();) {
    const auto b = static_cast<unsigned char>(shown[i]);
    if (b == 0x1B) return at(i, "ESC");
    if ((b < 0x20 && b != '\r' && b != '\n' && b != '\t') || b == 0x7F)
      return at(i, "a C0 control");
    if (b < 0x80) {
      ++i;
      continue;
    }
    if (asciiOnly) return at(i, "a byte that is not ASCII");
    if (!utf8Terminal) {
      if (b <= 0x9F) return at(i, "a C1 control byte");
      ++i;
      continue;
    }
    // A UTF-8 terminal: well-formed UTF-8, and no U+0080 to U+009F.
    const std::size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
    if (length == 0 || b < 0xC2 || b > 0xF4 || i + length > shown.size()) return at(i, "no UTF-8");
    std::uint32_t code = b & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(shown[i + k]);
      if ((next & 0xC0) != 0x80) return at(i, "no UTF-8");
      code = (code << 6) | (next & 0x3F);
    }
    if ((length == 3 && code < 0x800) || (length == 4 && code < 0x10000) ||
        (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) {
      return at(i, "no UTF-8");
    }
    if (code >= 0x80 && code <= 0x9F) return at(i, "a C1 control character");
    i += length;
  }
  return "";
}

// What drives a terminal: escape sequences that set the window's title and
// clear the screen, CSI, DCS and OSC as bytes and as UTF-8, and code page
// 437 letters whose UTF-8 holds bytes 0x80 to 0x9F (É is U+00C9, C3 89).
const std::string kHostile =
    "\x1b]0;OWNED\a\x1b[2J\x9b"
    "2J\x90\xc2\x9b"
    "2J\x9d\x07";

class TerminalOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fixtures::WriteBoard(board_, {{{"GAMES", "",
                                    "Games \x1b[2J"
                                    "\x90T\x9b",
                                    10},
                                   {{"TETRIS.ZIP", "Falling blocks " + kHostile, 8, 92, 3, 5,
                                     "\x9b"
                                     "31m" +
                                         kHostile},
                                    {"\x1b[2J.ZIP", "A name that clears", 8, 92, 3, 6}}}});
    board_.Write("VORTEL.HDR", "Welcome " + kHostile +
                                   "\r\n\x9b"
                                   "2J\r\n");
    board_.Write("TETRIS.ZIP", "on disk");
  }
  TempDir board_;
};

struct Format {
  const char* what;
  std::vector<std::string> args;
  bool document;  // JSON or HTML, or text asked for in UTF-8: ASCII alone on a terminal that is not
                  // UTF-8
  bool listsFiles = true;
};

TEST_F(TerminalOutputTest, NoRenderingSendsATerminalACommand) {
  const std::string title =
      "--title=T \x1b]0;X\a\xc2\x9b"
      "2J\x9b\xc2\x90";
  const std::string linkBase =
      "--link-base=http://x/\xc2\x9b"
      "2J/";
  const Format formats[] = {
      {"text", {"/X"}, false},
      {"text in UTF-8", {"/X", "--encoding=utf-8"}, true},
      {"text in code page 437", {"/X", "--encoding=cp437"}, false},
      {"JSON", {"--json", title}, true},
      {"JSON lines", {"--json-lines", title}, true},
      {"HTML", {"--html", title, linkBase}, true},
      {"a warning naming an area asked for", {"+\x1b[2J\xc2\x9b"}, false, false},
      {"the areas", {"--areas"}, false, false},
      {"the help", {"--help"}, false, false},
  };
  for (const bool utf8 : {false, true}) {
    for (const Format& format : formats) {
      SCOPED_TRACE(std::string(format.what) + (utf8 ? ", UTF-8 terminal" : ", 8-bit terminal"));
      const TerminalRun run = RunOnTerminal(board_.path(), format.args, utf8 ? "C.UTF-8" : "C");
      EXPECT_NE(run.exitCode, -1);
      if (format.listsFiles) {
        EXPECT_NE(run.shown.find("TETRIS"), std::string::npos) << run.shown;
      }
      EXPECT_EQ(FirstCommand(run.shown, utf8, !utf8 && format.document), "");
    }
  }
}

// On a terminal the areas and the audit are tables a reader can follow:
// their own tabs become columns, their line ends end lines, and the
// board's letters come in the terminal's encoding. Through a pipe they
// stay tab-separated (HostAreas, Audit).
TEST(TerminalTables, AreasAndTheAuditAreShownInColumns) {
  TempDir board;
  fixtures::WriteBoard(board, {{{"GAMES", "g/", "Games \x82t\xE9", 10}, {}},
                               {{"DOORS", "d/", "Doors", 255}, {{"LORD.ZIP", "Red Dragon", 8}}}});
  board.Write("g/NEWFILE.ZIP", "new");
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string locale;
    std::string shown;
  };
  const Case cases[] = {
      {"areas, UTF-8",
       {"--areas"},
       "C.UTF-8",
       "GAMES   10  Games \xC3\xA9t\xCE\x98\r\n"
       "DOORS  255  Doors\r\n"},
      {"areas, 8-bit",
       {"--areas"},
       "C",
       "GAMES   10  Games ?t\xE9\r\n"
       "DOORS  255  Doors\r\n"},
      {"audit",
       {"--audit", "--quiet"},
       "C.UTF-8",
       "finding    area   file         detail\n"
       "orphan     GAMES  NEWFILE.ZIP\n"
       "missing    DOORS  LORD.ZIP\n"
       "total             damaged      0\n"
       "total             missing      1\n"
       "total             size         0\n"
       "total             duplicate    0\n"
       "total             orphan       1\n"
       "total             link         0\n"
       "total             unknown      0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TerminalRun run = RunOnTerminal(board.path(), c.args, c.locale);
    EXPECT_EQ(run.shown, c.shown);
  }
}

// The characters that may not reach the terminal raw are still there, in
// the document's own ASCII form.
TEST_F(TerminalOutputTest, WhatMayNotGoRawIsWrittenInTheDocumentsOwnEscapes) {
  const TerminalRun json = RunOnTerminal(board_.path(), {"--json"}, "C");
  EXPECT_NE(json.shown.find("\"Games \\u2190[2J\\u00c9T\\u00a2\""), std::string::npos)
      << json.shown;
  const TerminalRun html = RunOnTerminal(board_.path(), {"--html", "--title=caf\xc3\xa9"}, "C");
  EXPECT_NE(html.shown.find("<h1>caf&#xe9;</h1>"), std::string::npos) << html.shown;
  const TerminalRun utf8Html = RunOnTerminal(board_.path(),
                                             {"--html",
                                              "--title=\xc2\x9b"
                                              "caf\xc3\xa9",
                                              "--link-base=http://x/\xc2\x9b/"},
                                             "C.UTF-8");
  EXPECT_NE(utf8Html.shown.find("<h1>&#x9b;caf\xc3\xa9</h1>"), std::string::npos) << utf8Html.shown;
  EXPECT_NE(utf8Html.shown.find("<a href=\"http://x/&#x9b;/TETRIS.ZIP\">"), std::string::npos)
      << utf8Html.shown;
}

}  // namespace
}  // namespace vortel::e2e
