// The on-disk check of the documents: once read every file's folder again,
// so that a board copied to this host in lower case took time that grew
// with the square of an area's files. The system calls it makes are counted
// with strace for a small and a ten times larger area: they do not grow.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "fixtures/listing_schema.h"
#include "fixtures/process.h"
#include "fixtures/sanitized.h"
#include "fixtures/sl2_writer.h"

namespace vortel::fixtures {
namespace {

struct Calls {
  int folderOpens = 0;  // opens of the area's folder
  int fileLookups = 0;  // calls on a listed file's own name
  int onDisk = 0;       // files the document says are there
};

bool HaveStrace() { return RunProcess("/usr/bin/env", {"strace", "-V"}).exitCode == 0; }

Calls RunOnArea(int count) {
  TempDir board;
  std::vector<FileSpec> files;
  for (int i = 0; i < count; ++i) {
    const std::string name = "LISTED" + std::to_string(100 + i) + ".Z";
    files.push_back({.fileName = name, .description = "File"});
    std::string lower = name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    board.Write("area/" + lower, "");
  }
  board.Write("area/AREA.SL2", MakeFileCatalogue(files).Bytes());
  board.Write("FILEDIR.SL2", MakeDirectoryCatalogue({{"AREA", "area/", "The area", 0}}).Bytes());
  const std::string log = board / "strace.log";
  const ProcessResult r =
      RunProcess("/usr/bin/env",
                 {"strace", "-f", "-qq", "-o", log, "-e",
                  "trace=open,openat,stat,lstat,newfstatat,statx,access,faccessat,getdents64",
                  VORTEL_BINARY, "--json"},
                 // LeakSanitizer cannot run under ptrace; the sanitizers' other
                 // checks still do.
                 {.workDir = board.path(),
                  .env = {"ASAN_OPTIONS=detect_leaks=0:abort_on_error=1"},
                  .stdoutPath = board / "out.json"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(SchemaMisfit(board / "out.json"), "");
  Calls calls;
  std::istringstream lines(ReadFileBytes(log));
  for (std::string line; std::getline(lines, line);) {
    if (line.find("O_DIRECTORY") != std::string::npos &&
        line.find("/area\"") != std::string::npos) {
      ++calls.folderOpens;
    }
    if (line.find("listed") != std::string::npos || line.find("LISTED") != std::string::npos) {
      ++calls.fileLookups;
    }
  }
  const std::string doc = ReadFileBytes(board / "out.json");
  for (std::size_t at = doc.find("\"onDisk\": true"); at != std::string::npos;
       at = doc.find("\"onDisk\": true", at + 1)) {
    ++calls.onDisk;
  }
  return calls;
}

TEST(FolderReadForEveryFile, LookupSystemCallsStayConstantPerFolder) {
  if (!HaveStrace()) GTEST_SKIP() << "strace is not installed";
  const Calls small = RunOnArea(10);
  const Calls large = RunOnArea(100);
  EXPECT_EQ(small.onDisk, 10);
  EXPECT_EQ(large.onDisk, 100);
  EXPECT_EQ(small.folderOpens, 1);
  EXPECT_EQ(large.folderOpens, 1);
  EXPECT_EQ(small.fileLookups, 0);
  EXPECT_EQ(large.fileLookups, 0);
}

// Every folder read fails for want of a file handle (a limit of four: the
// three standard streams and the catalogue being listed). The files are
// not known to be missing: the documents say unknown, and the console says
// which folder could not be read and why; the run still lists.
TEST(FolderThatCannotBeRead, FilesAreUnknownNotMissing) {
#ifdef VORTEL_SANITIZED
  GTEST_SKIP()
      << "UBSan's check of a virtual call opens a pipe, which four handles leave no room for";
#endif
  TempDir board;
  board.Write("area/AREA.SL2",
              MakeFileCatalogue({{.fileName = "THERE.ZIP", .description = "On disk"},
                                 {.fileName = "GONE.ZIP", .description = "Not on disk"}})
                  .Bytes());
  board.Write("area/there.zip", "");
  board.Write("FILEDIR.SL2", MakeDirectoryCatalogue({{"AREA", "area/", "The area", 0}}).Bytes());
  struct Case {
    const char* what;
    std::string option;
    std::vector<std::string> want;
    std::vector<std::string> never;
  };
  const Case cases[] = {
      {"JSON",
       "--json",
       {"\"onDisk\": null, \"hostPath\": null"},
       {"\"onDisk\": false", "\"onDisk\": true"}},
      {"HTML",
       "--html",
       {"<td class=\"c-disk\">?</td>"},
       {"class=\"missing\"", "c-disk\">no<", "c-disk\">yes<"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string out = board / "out";
    // Handles the test's own runner left open would count against the limit.
    const ProcessResult r = RunProcess("/usr/bin/env",
                                       {"python3", "-c",
                                        "import os, resource, sys\n"
                                        "os.closerange(3, 1 << 16)\n"
                                        "resource.setrlimit(resource.RLIMIT_NOFILE, (4, 4))\n"
                                        "os.execv(sys.argv[1], sys.argv[1:])\n",
                                        VORTEL_BINARY, c.option},
                                       {.workDir = board.path(), .stdoutPath = out});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("vortel: cannot read the folder "), std::string::npos) << r.err;
    EXPECT_NE(
        r.err.find("/area (Too many open files): whether its files are on disk is unknown\r\n"),
        std::string::npos)
        << r.err;
    const std::string doc = ReadFileBytes(out);
    for (const std::string& want : c.want) EXPECT_NE(doc.find(want), std::string::npos) << want;
    for (const std::string& never : c.never) EXPECT_EQ(doc.find(never), std::string::npos) << never;
    if (c.option == "--json") {
      EXPECT_EQ(SchemaMisfit(out), "");
    }
  }
}

}  // namespace
}  // namespace vortel::fixtures
