// A board as it is found on a Linux machine: catalogue paths on a DOS drive,
// files in lower case; and the listing's bytes on and off a terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "fixtures/process.h"
#include "fixtures/sl2_writer.h"

namespace vortel::fixtures {
namespace {

struct Area {
  DirectorySpec directory;
  std::string hostFolder;  // where its catalogue lies below the board's folder
  std::vector<FileSpec> files;
};

std::vector<Area> Areas(bool dosPaths) {
  auto path = [dosPaths](const char* area) {
    return dosPaths ? std::string("C:\\SLBBS\\FILES\\") + area + "\\"
                    : std::string("files/") + area + "/";
  };
  return {
      {{"GAMES", path("GAMES"), "Games for DOS", 0},
       "files/games",
       {{"DOOM.ZIP", "Knee-deep in the dead", 9000, 94, 2, 17, "Shareware episode", ""},
        {"TETRIS.ZIP", "Falling blocks", 80, 90, 6, 6}}},
      {{"UTILS", path("UTILS"), "Utilities \xB3 tools", 0},
       "files/utils",
       {{"PKZ204G.EXE", "PKZIP 2.04g", 1600, 93, 2, 1, "The archiver", "everyone uses"}}},
      {{"NEWUPL", path("NEWUPL"), "New uploads", 0}, "files/newupl", {}},
  };
}

void Put(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  WriteBytes(path, bytes);
}

// Writes the board into folder: the catalogues below it under the host
// spelling given, FILEDIR.SL2, the header file and a list file.
void WriteBoard(const std::string& folder, bool dosPaths, bool lowerCase) {
  std::vector<DirectorySpec> directories;
  for (const Area& area : Areas(dosPaths)) {
    directories.push_back(area.directory);
    std::string catalogue = area.hostFolder + "/" + area.directory.name + ".SL2";
    if (lowerCase) {
      for (char& c : catalogue) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    Put(folder + "/" + catalogue, MakeFileCatalogue(area.files).Bytes());
  }
  Put(folder + (lowerCase ? "/filedir.sl2" : "/FILEDIR.SL2"),
      MakeDirectoryCatalogue(directories).Bytes());
  Put(folder + (lowerCase ? "/vortel.hdr" : "/VORTEL.HDR"), "Welcome to the board\r\n");
  Put(folder + (lowerCase ? "/pick.lst" : "/PICK.LST"), "UTILS\r\ngames\r\n");
}

ProcessOptions At(const std::string& folder, std::vector<std::string> env = {}) {
  ProcessOptions options{.workDir = folder, .env = std::move(env)};
  if (!FakeTimeLibrary().empty()) options.fakeTime = "@1994-03-01 10:20:30";
  return options;
}

std::string WithoutFirstLine(const std::string& listing) {
  std::size_t end = listing.find("\r\n");
  return end == std::string::npos ? listing : listing.substr(end + 2);
}

// The listing without its dated first line when the clock cannot be fixed.
std::string Comparable(const std::string& listing) {
  return FakeTimeLibrary().empty() ? WithoutFirstLine(listing) : listing;
}

TEST(Native, ABoardOnADosDriveListsAsTheSameBoardWithHostPaths) {
  TempDir wild;  // wild/c is drive C:, the board is C:\SLBBS
  WriteBoard(wild / "c/slbbs", /*dosPaths=*/true, /*lowerCase=*/true);
  TempDir host;
  WriteBoard(host.path(), /*dosPaths=*/false, /*lowerCase=*/false);

  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"/E"}, {"/D", "+@pick.lst"}, {"+UTILS", "+GAMES"}}) {
    ProcessResult fromHost = RunVortel(args, At(host.path()));
    ProcessResult fromWild =
        RunVortel(args, At(wild / "c/slbbs", {"VORTEL_DRIVE_C=" + wild / "c"}));
    ASSERT_EQ(fromHost.exitCode, 0) << fromHost.out << fromHost.err;
    EXPECT_EQ(fromWild.exitCode, 0) << fromWild.err;
    EXPECT_NE(fromHost.out.find("PKZ204G.EXE"), std::string::npos);
    EXPECT_NE(fromHost.out.find("Welcome to the board\r\n"), std::string::npos);
    EXPECT_EQ(Comparable(fromWild.out), Comparable(fromHost.out)) << args[0];
    EXPECT_EQ(fromWild.err, fromHost.err);
  }
}

TEST(Native, ADriveWithoutAFolderStopsAtItsFirstCatalogueAndSaysWhatToSet) {
  TempDir wild;
  WriteBoard(wild / "c/slbbs", true, true);
  ProcessResult r = RunVortel({}, At(wild / "c/slbbs", {"VORTEL_DRIVE_D=" + wild.path()}));
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.out.find("\r\nError opening C:\\SLBBS\\FILES\\GAMES\\GAMES.SL2.....\r\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("DOOM.ZIP"), std::string::npos);
  const std::string note = "vortel: set VORTEL_DRIVE_C to the folder that holds drive C:\r\n";
  ASSERT_NE(r.err.find(note), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find(note), r.err.rfind(note));
}

// Runs the program in folder with standard output on a pseudo-terminal in
// raw mode (so line ends pass unchanged) and returns what the terminal got.
// Nothing when this machine has no pseudo-terminals.
std::optional<std::string> RunOnTerminal(const std::vector<std::string>& args,
                                         const std::string& folder,
                                         const std::vector<std::string>& env) {
  int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0) return std::nullopt;
  const char* slaveName =
      ::grantpt(master) == 0 && ::unlockpt(master) == 0 ? ::ptsname(master) : nullptr;
  int slave = slaveName != nullptr ? ::open(slaveName, O_RDWR | O_NOCTTY) : -1;
  if (slave < 0) {
    ::close(master);
    return std::nullopt;
  }
  termios raw{};
  ::tcgetattr(slave, &raw);
  ::cfmakeraw(&raw);
  ::tcsetattr(slave, TCSANOW, &raw);
  pid_t child = ::fork();
  if (child == 0) {
    ::dup2(slave, STDOUT_FILENO);
    int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDERR_FILENO);
    if (::chdir(folder.c_str()) != 0) ::_exit(127);
    for (const std::string& e : env) ::putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> argv{const_cast<char*>(VORTEL_BINARY)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(VORTEL_BINARY, argv.data());
    ::_exit(127);
  }
  ::close(slave);
  std::string got;
  char buffer[4096];
  for (;;) {
    pollfd p{master, POLLIN, 0};
    if (::poll(&p, 1, 30000) <= 0) break;  // a hung child; the checks fail
    ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // EIO once the program has closed the terminal
    got.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(master);
  int status = 0;
  ::waitpid(child, &status, 0);
  return got;
}

TEST(Native, AUtf8TerminalShowsTheListingInUtf8) {
  TempDir board;
  WriteBoard(board.path(), false, false);
  ASSERT_EQ(RunVortel({"*ref.lst"}, At(board.path())).exitCode, 0);
  const std::string toFile = ReadFileBytes(board / "ref.lst");
  std::string expected;
  // The characters this listing uses, as the screen shows them.
  const std::map<unsigned char, const char*> shownAs = {{0x10, "\u25BA"}, {0xB0, "\u2591"},
                                                        {0xB1, "\u2592"}, {0xB2, "\u2593"},
                                                        {0xB3, "\u2502"}, {0xCD, "\u2550"}};
  for (unsigned char c : WithoutFirstLine(toFile)) {
    auto it = shownAs.find(c);
    expected +=
        it != shownAs.end() ? std::string(it->second) : std::string(1, static_cast<char>(c));
  }
  ASSERT_NE(expected.find("\u2550\u2550\u2550"), std::string::npos);

  const auto shown = RunOnTerminal({}, board.path(), {"LC_ALL=", "LC_CTYPE=", "LANG=C.UTF-8"});
  if (!shown) GTEST_SKIP() << "no pseudo-terminal on this machine";
  EXPECT_EQ(WithoutFirstLine(*shown), expected);
  // Under a locale that is not UTF-8 the terminal gets the bytes unchanged,
  // but for the control byte of the totals' triangle, shown as "?".
  const auto plain = RunOnTerminal({}, board.path(), {"LC_ALL=C", "LANG=C.UTF-8"});
  ASSERT_TRUE(plain);
  std::string plainExpected = WithoutFirstLine(toFile);
  std::replace(plainExpected.begin(), plainExpected.end(), '\x10', '?');
  EXPECT_EQ(WithoutFirstLine(*plain), plainExpected);
}

TEST(Native, OnlyATerminalGetsUtf8AndFilesAndPipesGetCodePage437) {
  TempDir board;
  WriteBoard(board.path(), false, false);
  const std::vector<std::string> utf8 = {"LC_ALL=", "LC_CTYPE=", "LANG=C.UTF-8"};
  ProcessResult piped = RunVortel({}, At(board.path(), utf8));
  ProcessResult toFile = RunVortel({"*out.lst"}, At(board.path(), utf8));
  ProcessOptions redirected = At(board.path(), utf8);
  redirected.stdoutPath = board / "redirected.lst";
  ProcessResult toRedirect = RunVortel({}, redirected);
  ASSERT_EQ(piped.exitCode, 0);
  ASSERT_EQ(toFile.exitCode, 0);
  ASSERT_EQ(toRedirect.exitCode, 0);

  // Created as spelled, not upper-cased.
  ASSERT_TRUE(PathExists(board / "out.lst"));
  for (const std::string& listing :
       {piped.out, ReadFileBytes(board / "out.lst"), ReadFileBytes(board / "redirected.lst")}) {
    EXPECT_NE(listing.find("\xCD\xCD\xCD"), std::string::npos);
    EXPECT_NE(listing.find("\x10"), std::string::npos);
    EXPECT_NE(listing.find("\xB3 tools"), std::string::npos);
    EXPECT_EQ(listing.find("═"), std::string::npos);
  }
  EXPECT_EQ(Comparable(ReadFileBytes(board / "out.lst")), Comparable(piped.out));
}

// Whether text holds a control byte other than in a CR LF line end, or, when
// c1 is set, a byte from 0x80 to 0x9F.
bool HoldsRawControl(const std::string& text, bool c1) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      ++i;
      continue;
    }
    if (b < 0x20 || b == 0x7F || (c1 && b >= 0x80 && b <= 0x9F)) return true;
  }
  return false;
}

TEST(Native, ABoardsControlBytesNeverReachTheTerminalRaw) {
  // A description with terminal commands in it; an area whose path holds a
  // host file's name, a NUL, and commands to set the window's title and
  // clear the screen; an area whose catalogue's name holds an escape and
  // which is too short, for the run-time error report.
  const std::string trapPath = std::string("/etc/passwd\0", 12) + "\x1b]0;OWNED\a\x1b[2J";
  struct Case {
    const char* what;
    std::vector<DirectorySpec> areas;
    std::vector<std::string> utf8Lines;   // lines the UTF-8 terminal shows
    std::vector<std::string> plainLines;  // lines the other terminal shows
  };
  const Case cases[] = {
      {"a description and a path with a NUL",
       {{"ODD", "", "Odd", 0}, {"X", trapPath, "Trap", 0}},
       {"BELL.TXT           1.0K     1-01-92   a\u2022 b\u25D8 c\u266B d\u263C e\u266Af "
        "\u00A2\u00A3\u00A5\r\n",
        "Error opening /etc/passwd\u2400\u2190]0;OWNED\u2022\u2190[2JX.SL2.....\r\n"},
       {"BELL.TXT           1.0K     1-01-92   a? b? c? d? e?f ???\r\n",
        "Error opening /etc/passwd??]0;OWNED??[2JX.SL2.....\r\n"}},
      {"a run-time error report naming a file with an escape",
       {{"E\x1b[2J", "", "Short", 0}},
       {"Runtime error 100 reading the root block of E\u2190[2J.SL2.\r\n"},
       {"Runtime error 100 reading the root block of E?[2J.SL2.\r\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir board;
    Put(board / "FILEDIR.SL2", MakeDirectoryCatalogue(c.areas).Bytes());
    Put(board / "ODD.SL2",
        MakeFileCatalogue({{"BELL.TXT", "a\a b\b c\x0e d\x0f e\rf \x9b\x9c\x9d", 8, 92, 1, 1}})
            .Bytes());
    Put(board / "E\x1b[2J.SL2", MakeFileCatalogue({}).Bytes().substr(0, 100));
    const auto utf8 = RunOnTerminal({}, board.path(), {"LC_ALL=", "LC_CTYPE=", "LANG=C.UTF-8"});
    if (!utf8) GTEST_SKIP() << "no pseudo-terminal on this machine";
    const auto plain = RunOnTerminal({}, board.path(), {"LC_ALL=C"});
    ASSERT_TRUE(plain);
    for (const std::string& line : c.utf8Lines)
      EXPECT_NE(utf8->find(line), std::string::npos) << line << *utf8;
    for (const std::string& line : c.plainLines)
      EXPECT_NE(plain->find(line), std::string::npos) << line << *plain;
    EXPECT_FALSE(HoldsRawControl(*utf8, false));
    EXPECT_FALSE(HoldsRawControl(*plain, true));
  }
}

}  // namespace
}  // namespace vortel::fixtures
