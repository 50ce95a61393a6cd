// The built program against hostile surroundings: a full disk, folders,
// FIFOs and devices where files should be, an exhausted heap, and a board
// that rewrites a catalogue while it is being listed.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/expected_console.h"
#include "fixtures/process.h"
#include "fixtures/sanitized.h"
#include "fixtures/sl2_writer.h"
#include "searchlight/records.h"
#include "support/settings.h"
#include "support/text.h"

namespace vortel::fixtures {
namespace {

const std::string kProgress = "VORTEL -  Processing directories.  Please be patient...\r\n";

bool Complete(const std::string& listing) {
  const std::string end = CenterText(settings::kClosingNotice, 79) + "\r\n";
  return listing.find("\xCD\xCD\x10 Listing contains ") != std::string::npos &&
         listing.size() >= end.size() &&
         listing.compare(listing.size() - end.size(), end.size(), end) == 0;
}

void WriteBoard(const TempDir& board) {
  board.Write("FILEDIR.SL2",
              MakeDirectoryCatalogue({{"A", "", "Area A", 0}, {"B", "", "Area B", 0}}).Bytes());
  board.Write("A.SL2", MakeFileCatalogue({{"ONE.ZIP", "First", 1600, 92, 6, 5}}).Bytes());
  board.Write("B.SL2", MakeFileCatalogue({{"TWO.ZIP", "Second", 8, 26, 12, 20}}).Bytes());
}

void ExpectReport(const ProcessResult& r, int error) {
  EXPECT_EQ(r.signal, 0);
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitCode, error);
  EXPECT_EQ(r.out.rfind("Runtime error " + std::to_string(error) + " ", 0), 0u) << r.out;
  EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << r.out;
}

TEST(FaultsIo, ListingFileOnAFullDisk) {
  TempDir board;
  WriteBoard(board);
  const ProcessResult r = RunVortel({"*/dev/full"}, {.workDir = board.path()});
  ExpectReport(r, 101);
  EXPECT_EQ(r.err, kProgress + r.out +
                       "vortel: /dev/full: No space left on device; make room and run again\r\n");
}

TEST(FaultsIo, StandardOutputOnAFullDisk) {
  TempDir board;
  WriteBoard(board);
  // The report goes the same way as the listing and is lost with it; the
  // console has it too.
  const ProcessResult r = RunVortel({}, {.workDir = board.path(), .stdoutPath = "/dev/full"});
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.exitCode, 101);
  EXPECT_EQ(r.err,
            kProgress +
                "Runtime error 101 closing the listing.\r\n"
                "vortel: standard output: No space left on device; make room and run again\r\n");
}

// What stands where a file should be.
enum class Odd { Folder, Fifo, Device };

void MakeOdd(const TempDir& board, const std::string& name, Odd odd) {
  const std::string path = board / name;
  ::unlink(path.c_str());
  switch (odd) {
    case Odd::Folder:
      ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
      break;
    case Odd::Fifo:
      ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
      break;
    case Odd::Device:
      ASSERT_EQ(::symlink("/dev/zero", path.c_str()), 0);
      break;
  }
}

class OddFiles : public ::testing::TestWithParam<Odd> {};

const char* OddKind(Odd odd) {
  switch (odd) {
    case Odd::Folder:
      return "a folder";
    case Odd::Fifo:
      return "a FIFO";
    case Odd::Device:
      return "a device";
  }
  return "";
}

// A FIFO that nobody writes would block a reader for ever, and /dev/zero
// never ends: none of them is read, each is refused at its open, and the
// operator is told what stands there.
TEST_P(OddFiles, FiledirIsRefusedAtItsOpen) {
  TempDir board;
  WriteBoard(board);
  MakeOdd(board, "FILEDIR.SL2", GetParam());
  const ProcessResult r = RunVortel({}, {.workDir = board.path(), .timeoutSeconds = 20});
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, std::string("File FILEDIR.SL2 not found ...\r\n") + "vortel: FILEDIR.SL2 is " +
                       OddKind(GetParam()) + ", not a file\r\n");
}

TEST_P(OddFiles, CatalogueIsRefusedAtItsOpen) {
  TempDir board;
  WriteBoard(board);
  MakeOdd(board, "B.SL2", GetParam());
  const ProcessResult r = RunVortel({}, {.workDir = board.path(), .timeoutSeconds = 20});
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitCode, 1);
  const std::string message = "Error opening B.SL2.....\r\n";
  ASSERT_GE(r.out.size(), message.size());
  EXPECT_EQ(r.out.substr(r.out.size() - message.size()), message);
  EXPECT_NE(r.out.find("ONE.ZIP"), std::string::npos);
}

TEST_P(OddFiles, HeaderAndListFilesArePassedOverQuietly) {
  TempDir board;
  WriteBoard(board);
  board.Write("L.LST", "B\r\n");
  const ProcessResult reference =
      RunVortel({"+@MISSING.LST", "+@L.LST"}, {.workDir = board.path()});
  MakeOdd(board, "VORTEL.HDR", GetParam());
  MakeOdd(board, "MISSING.LST", GetParam());
  const ProcessResult r =
      RunVortel({"+@MISSING.LST", "+@L.LST"}, {.workDir = board.path(), .timeoutSeconds = 20});
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, reference.out);
  EXPECT_TRUE(Complete(r.out));
  EXPECT_NE(r.out.find("TWO.ZIP"), std::string::npos);
  EXPECT_EQ(r.out.find("ONE.ZIP"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Kinds, OddFiles, ::testing::Values(Odd::Folder, Odd::Fifo, Odd::Device),
                         [](const auto& info) {
                           switch (info.param) {
                             case Odd::Folder:
                               return std::string("Folder");
                             case Odd::Fifo:
                               return std::string("Fifo");
                             case Odd::Device:
                               return std::string("Device");
                           }
                           return std::string();
                         });

TEST(FaultsIo, HeaderNamedAsADeviceIsNotRead) {
  TempDir board;
  WriteBoard(board);
  const ProcessResult reference = RunVortel({"!NONE"}, {.workDir = board.path()});
  const ProcessResult r =
      RunVortel({"!/dev/zero"}, {.workDir = board.path(), .timeoutSeconds = 20});
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, reference.out);
}

TEST(FaultsIo, ListingThatIsAFolderCannotBeCreated) {
  TempDir board;
  WriteBoard(board);
  MakeOdd(board, "OUT", Odd::Folder);
  const ProcessResult r = RunVortel({"*OUT"}, {.workDir = board.path()});
  ExpectReport(r, 5);
  EXPECT_EQ(r.err, kProgress + r.out + "vortel: OUT: a folder, not a file; name a file\r\n");
}

TEST(FaultsIo, ExhaustedHeapIsRuntimeError203) {
#ifdef VORTEL_SANITIZED
  GTEST_SKIP() << "the sanitizers reserve more address space than the limit allows";
#else
  // 150,000 directories with full-length paths and descriptions take some
  // 36 MB of entries; the process may map 24 MB in all.
  TempDir board;
  DataFileImage image;
  image.recordLength = 110;
  const int count = 150000;
  std::vector<std::pair<std::int32_t, std::int32_t> > links;
  image.treeRoot = BuildTree(count, TreeShape::Balanced, links);
  std::string bytes = image.Bytes();
  for (int i = 0; i < count; ++i) {
    const std::vector<std::uint8_t> r = DirectoryRecordBytes(
        {"D" + std::to_string(i), std::string(40, 'p'), std::string(40, 'd'), 0}, links[i].first,
        links[i].second, 110);
    bytes.append(r.begin(), r.end());
  }
  board.Write("FILEDIR.SL2", bytes);
  const ProcessResult r =
      RunProcess("/bin/sh", {"-c", "ulimit -v 24000 && exec \"$0\"", VORTEL_BINARY},
                 {.workDir = board.path()});
  ExpectReport(r, 203);
  EXPECT_EQ(r.err, r.out +
                       "vortel: memory ran out; allow the process more (ulimit -v) or list fewer "
                       "areas at a time\r\n");
  // An HTML document carries the error itself; the report, made without
  // the heap, goes to the console alone.
  const ProcessResult html = RunProcess(
      "/bin/sh", {"-c", "ulimit -v 24000 && exec \"$0\" --html '*OUT.HTML'", VORTEL_BINARY},
      {.workDir = board.path()});
  EXPECT_EQ(html.exitCode, 203);
  EXPECT_EQ(html.out, "");
  EXPECT_EQ(html.err,
            "Runtime error 203 allocating memory.\r\n"
            "vortel: memory ran out; allow the process more (ulimit -v) or list fewer areas at a "
            "time\r\n");
#endif
}

// Address-space limits from too little for the loader to ample: a run
// lists or reports error 203, and never aborts, as it did when memory was
// short before main (a table allocated while the program was still being
// set up, then an exception that found no room to be thrown).
TEST(FaultsIo, MemoryShortFromTheStartIsRuntimeError203NotAnAbort) {
#ifdef VORTEL_SANITIZED
  GTEST_SKIP() << "the sanitizers reserve more address space than the limit allows";
#else
  TempDir board;
  WriteBoard(board);
  int listed = 0;
  int reported = 0;
  for (int kilobytes = 3000; kilobytes <= 10000; kilobytes += 40) {
    SCOPED_TRACE(kilobytes);
    const ProcessResult r = RunProcess(
        "/bin/sh",
        {"-c", "ulimit -v " + std::to_string(kilobytes) + " && exec \"$0\"", VORTEL_BINARY},
        {.workDir = board.path()});
    EXPECT_EQ(r.signal, 0);
    // Too little for the loader to start the program at all.
    if (r.exitCode == 127 &&
        (r.err.find("error while loading shared libraries") != std::string::npos ||
         r.err.find("cannot allocate TLS") != std::string::npos)) {
      continue;
    }
    if (r.exitCode == 203) {
      ++reported;
      EXPECT_EQ(r.out.substr(r.out.rfind("Runtime error")),
                "Runtime error 203 allocating memory.\r\n");
      EXPECT_NE(r.err.find("Runtime error 203 allocating memory.\r\n"), std::string::npos) << r.err;
    } else {
      EXPECT_EQ(r.exitCode, 0) << r.err;
      ++listed;
    }
  }
  EXPECT_GT(reported, 0);
  EXPECT_GT(listed, 0);
#endif
}

// Standard streams that are closed or lead nowhere: each run ends with a
// word on the console, and no board file is read as standard input or
// written as standard output.
TEST(FaultsIo, EveryStopIsToldOnTheConsole) {
  TempDir board;
  WriteBoard(board);
  std::vector<FileSpec> many;
  for (int i = 0; i < 3000; ++i) many.push_back({"F" + std::to_string(i) + ".ZIP", "A file", 8});
  board.Write("A.SL2", MakeFileCatalogue(many).Bytes());
  const std::string filedir = ReadFileBytes(board / "FILEDIR.SL2");
  struct Case {
    const char* what;
    const char* script;  // run by sh, with $0 the program
    std::string err;
  };
  const Case cases[] = {
      {"standard output on a full disk", "exec \"$0\" >/dev/full",
       kProgress + "Runtime error 101 writing the listing.\r\n"
                   "vortel: standard output: No space left on device; make room and run again\r\n"},
      {"standard output closed", "exec \"$0\" >&-",
       kProgress + "Runtime error 6 opening standard output.\r\n"
                   "vortel: opening standard output: standard output is closed; name a listing "
                   "file with *FILE\r\n"},
      {"a reader that goes away, the broken pipe ignored",
       "trap '' PIPE; (\"$0\"; echo \"exit $?\" >&2) | head -c 1 >/dev/null",
       kProgress +
           "Runtime error 101 writing the listing.\r\nvortel: standard output: Broken pipe\r\n"
           "exit 101\n"},
      {"standard input closed, the header read from it",
       "exec \"$0\" '!' '*OUT.TXT' <&-; echo never", kProgress},
      {"standard error closed", "\"$0\" '*ERR.TXT' 2>&-; echo \"exit $?\" >&2", "exit 0\n"},
      {"the help on a full disk", "\"$0\" --help >/dev/full; echo \"exit $?\" >&2",
       "Runtime error 101 writing the help.\r\nexit 101\n"},
      {"the version on a full disk", "\"$0\" --version >/dev/full; echo \"exit $?\" >&2",
       "Runtime error 101 writing the version.\r\nexit 101\n"},
      {"the version with standard output closed", "\"$0\" --version >&-; echo \"exit $?\" >&2",
       "Runtime error 101 writing the version.\r\nexit 101\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ProcessResult r = RunProcess("/bin/sh", {"-c", c.script, VORTEL_BINARY},
                                       {.workDir = board.path(), .timeoutSeconds = 20});
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(ReadFileBytes(board / "FILEDIR.SL2"), filedir);
  }
  // Read from a closed standard input, the header is empty: one empty line
  // after the dated line's two, never the bytes of a board's file.
  const std::string listing = ReadFileBytes(board / "OUT.TXT");
  const std::size_t first = listing.find("\r\n");
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(listing.substr(first, 8), "\r\n\r\n\r\n\r\n");
  EXPECT_TRUE(Complete(listing));
}

// A board rewrites a catalogue in place, over and over, while it is listed:
// every run ends by the rules (a complete listing, a damaged or short file
// reported), never by a signal or a hang. The longer catalogue is listed in
// pieces on threads where the machine has processors to spare, so its
// threads too meet pages that go away under them.
class CatalogueRewritten : public ::testing::TestWithParam<int> {};

TEST_P(CatalogueRewritten, WhileListed) {
  TempDir board;
  board.Write("FILEDIR.SL2", MakeDirectoryCatalogue({{"A", "", "Area A", 0}}).Bytes());
  std::vector<FileSpec> files;
  for (int i = 0; i < GetParam(); ++i)
    files.push_back({"F" + std::to_string(i), "File " + std::to_string(i), i, 90, 1, 1});
  const std::string first = MakeFileCatalogue(files, TreeShape::Balanced).Bytes();
  const std::string second = MakeFileCatalogue(files, TreeShape::LeftChain).Bytes();
  board.Write("A.SL2", first);
  const std::string path = board / "A.SL2";

  const pid_t writer = ::fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    // Only system calls here: the child of a test process.
    for (unsigned round = 0;; ++round) {
      const std::string& bytes = round % 2 == 0 ? second : first;
      int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC);
      if (fd < 0) ::_exit(1);
      std::size_t done = 0;
      while (done < bytes.size()) {
        // Small pieces, so readers meet the file half-written.
        ssize_t n =
            ::write(fd, bytes.data() + done, std::min<std::size_t>(4096, bytes.size() - done));
        if (n <= 0) ::_exit(1);
        done += static_cast<std::size_t>(n);
      }
      ::close(fd);
      // A rest between rewrites, so that some runs meet a whole file.
      ::usleep(10000);
    }
  }
  int complete = 0;
  for (int run = 0; run < 30; ++run) {
    const ProcessResult r = RunVortel({}, {.workDir = board.path(), .timeoutSeconds = 20});
    EXPECT_EQ(r.signal, 0) << "run " << run;
    EXPECT_FALSE(r.timedOut) << "run " << run;
    EXPECT_TRUE(r.exitCode == 0 || r.exitCode == 1 || r.exitCode == 100) << r.exitCode;
    if (r.exitCode == 0) {
      EXPECT_TRUE(Complete(r.out));
      ++complete;
    }
  }
  ::kill(writer, SIGKILL);
  ::waitpid(writer, nullptr, 0);
  RecordProperty("complete_runs", complete);
}

INSTANTIATE_TEST_SUITE_P(FaultsIo, CatalogueRewritten, ::testing::Values(3000, 20000),
                         [](const auto& info) { return std::to_string(info.param) + "Files"; });

// A catalogue cut short by another process while it is listed, the
// listing held up by a pipe that is read slowly, so that the cut lands in
// the middle of the walk, anywhere in a record: the run lists the records
// it read whole and ends with error 100, or lists them all with exit 0;
// never exit 0 with a record missing or read as zeros.
struct CutCase {
  const char* name;
  std::vector<std::string> args;
};
class CatalogueCutShort : public ::testing::TestWithParam<CutCase> {};

TEST_P(CatalogueCutShort, WhileListed) {
  constexpr int kRecords = 40000;
  TempDir board;
  board.Write("FILEDIR.SL2", MakeDirectoryCatalogue({{"A", "", "Area A", 0}}).Bytes());
  std::vector<FileSpec> files;
  for (int i = 0; i < kRecords; ++i) {
    FileSpec f{
        "F" + std::to_string(100000 + i) + ".ZIP", "File " + std::to_string(i), 8 * i, 90, 1, 1};
    if (i % 100 == 7) f.recordMark = searchlight::kSkippedRecordMark;
    files.push_back(f);
  }
  const std::string catalogue = MakeFileCatalogue(files).Bytes();
  board.Write("A.SL2", catalogue);
  // The listing but its dated first line.
  const auto body = [](const std::string& listing) {
    const std::size_t first = listing.find("\r\n");
    return first == std::string::npos ? std::string() : listing.substr(first + 2);
  };
  const ProcessResult whole = RunVortel(GetParam().args, {.workDir = board.path()});
  ASSERT_EQ(whole.exitCode, 0);
  const std::string wholeBody = body(whole.out);
  int complete = 0;
  for (int run = 0; run < 24; ++run) {
    board.Write("A.SL2", catalogue);
    // Anywhere from a quarter of the way in to near the end, inside a record.
    const std::size_t cut =
        141 + 256 * static_cast<std::size_t>(kRecords / 4 + run * 1231) + (run * 53) % 256;
    std::vector<std::string> args = {
        "-c",
        "(\"$0\" \"$@\" >&3; echo $? >rc) 3>&1 | { head -c 65536 >part; truncate -s " +
            std::to_string(cut) + " A.SL2; cat >>part; }",
        VORTEL_BINARY};
    args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
    const ProcessResult r =
        RunProcess("/bin/sh", args, {.workDir = board.path(), .timeoutSeconds = 30});
    ASSERT_FALSE(r.timedOut);
    const int exitCode = std::stoi(ReadFileBytes(board / "rc"));
    const std::string listing = body(ReadFileBytes(board / "part"));
    SCOPED_TRACE("run " + std::to_string(run) + ", cut at " + std::to_string(cut));
    if (exitCode == 0) {
      EXPECT_EQ(listing, wholeBody);
      ++complete;
      continue;
    }
    EXPECT_EQ(exitCode, 100) << r.err;
    EXPECT_NE(r.err.find("Runtime error 100 reading "), std::string::npos) << r.err;
    // What was listed is the whole listing's beginning, up to the stop.
    const std::size_t lastLine = listing.rfind("\r\n", listing.size() > 2 ? listing.size() - 3 : 0);
    const std::string before =
        lastLine == std::string::npos ? std::string() : listing.substr(0, lastLine + 2);
    EXPECT_EQ(wholeBody.compare(0, before.size(), before), 0)
        << listing.substr(before.size() > 300 ? before.size() - 300 : 0, 600);
    EXPECT_EQ(listing.find('\0'), std::string::npos);
  }
  RecordProperty("complete_runs", complete);
}

INSTANTIATE_TEST_SUITE_P(FaultsIo, CatalogueCutShort,
                         ::testing::Values(CutCase{"ByNameInOneWalk", {"--threads=1"}},
                                           CutCase{"ByNameOnThreads", {"--threads=4"}},
                                           CutCase{"ByDateInOneWalk", {"--threads=1", "/D"}},
                                           CutCase{"ByDateOnThreads", {"--threads=4", "/D"}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vortel::fixtures
