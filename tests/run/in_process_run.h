// Whole runs of the program inside the test process: a board written by the
// fixture writer in a temporary folder, the real file system, a fixed clock
// and a console that keeps what it is told.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fixtures/board.h"
#include "fixtures/memory_host.h"
#include "fixtures/process.h"
#include "fixtures/sl2_writer.h"
#include "platform/host.h"
#include "run/run_context.h"

namespace vortel::test {

using CapturingConsole = fixtures::CaptureConsole;

// Tuesday, 22 December 2026, 21:05:00.
inline ClockReading TestClock() { return fixtures::FixedTestMoment(); }

// Runs in dir for the guard's life; the board's files are named relative to it.
class WorkingDirectory {
 public:
  explicit WorkingDirectory(const std::string& dir) {
    char buffer[PATH_MAX];
    if (::getcwd(buffer, sizeof buffer) == nullptr) throw std::runtime_error("getcwd failed");
    saved_ = buffer;
    if (::chdir(dir.c_str()) != 0) throw std::runtime_error("chdir failed: " + dir);
  }
  ~WorkingDirectory() {
    if (::chdir(saved_.c_str()) != 0) std::terminate();
  }
  WorkingDirectory(const WorkingDirectory&) = delete;
  WorkingDirectory& operator=(const WorkingDirectory&) = delete;

 private:
  std::string saved_;
};

struct InProcessRun {
  int exitCode = -1;
  std::string console;  // what the console was told
  std::string report;   // the run-time error report
  int clears = 0;
};

// vortel with these arguments (the program's name not included), run in
// folder on files, or on the real file system when none is given.
inline InProcessRun RunInFolder(const std::string& folder, const std::vector<std::string>& args,
                                platform::FileSystem* files = nullptr,
                                const ClockReading& clock = TestClock()) {
  platform::FixedClock fixedClock(clock);
  CapturingConsole console;
  InProcessRun result;
  {
    WorkingDirectory in(folder);
    // Made in the board's folder, where the run's relative names start.
    auto posix = platform::MakePosixFileSystem();
    result.exitCode =
        Main(platform::Host{files != nullptr ? *files : *posix, fixedClock, console}, args);
  }
  result.console = console.console;
  result.report = console.report;
  result.clears = console.clears;
  return result;
}

// The same, run in dir.
inline InProcessRun RunInProcess(const fixtures::TempDir& dir, const std::vector<std::string>& args,
                                 const ClockReading& clock = TestClock()) {
  return RunInFolder(dir.path(), args, nullptr, clock);
}

// A run whose listing goes to the file name in dir ("*name" is added to
// the arguments), and the bytes of that file after it.
struct ListingRun {
  InProcessRun run;
  std::string listing;
};

inline ListingRun RunToFile(const fixtures::TempDir& dir, std::vector<std::string> args,
                            const std::string& name) {
  args.push_back("*" + name);
  ListingRun out{RunInProcess(dir, args), ""};
  out.listing = fixtures::ReadFileBytes(dir / name);
  return out;
}

// A run with its listing on standard output, sent to the file name in dir
// for the run's length: a stopped run's listing stays there as far as it
// was written, where a listing named with "*" keeps its last whole version.
inline ListingRun RunToStandardOutput(const fixtures::TempDir& dir,
                                      const std::vector<std::string>& args,
                                      const std::string& name) {
  std::fflush(stdout);
  const int saved = ::dup(STDOUT_FILENO);
  const int file = ::open((dir / name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (saved < 0 || file < 0) throw std::runtime_error("cannot send standard output to " + name);
  ::dup2(file, STDOUT_FILENO);
  ::close(file);
  ListingRun out;
  try {
    out.run = RunInProcess(dir, args);
  } catch (...) {
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    throw;
  }
  ::dup2(saved, STDOUT_FILENO);
  ::close(saved);
  out.listing = fixtures::ReadFileBytes(dir / name);
  return out;
}

using Area = fixtures::BoardArea;
using fixtures::WriteBoard;

inline std::vector<std::string> SplitLines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) {
      if (start < bytes.size()) lines.push_back(bytes.substr(start));
      return lines;
    }
    lines.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
}

inline const std::string kBannerStart = "\xB2\xB2\xB1\xB1\xB0\xB0 ";
inline const std::string kRule(79, '\xCD');
inline const std::string kGrandTotalStart = "\xCD\xCD\x10 ";

// A directory's section as the listing shows it: the name of its first
// header line, its file lines (extended lines included) and its totals line.
struct Section {
  std::string name;
  std::vector<std::string> lines;
  std::string totals;
};

inline std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

inline std::vector<Section> Sections(const std::string& listing) {
  const std::vector<std::string> lines = SplitLines(listing);
  std::vector<Section> sections;
  for (std::size_t i = 0; i + 4 < lines.size(); ++i) {
    if (lines[i + 1].find(kBannerStart) == std::string::npos || lines[i + 4] != kRule) continue;
    Section section;
    section.name = Trimmed(lines[i]);
    std::size_t j = i + 5;
    for (; j < lines.size() && !lines[j].empty(); ++j) section.lines.push_back(lines[j]);
    if (j + 1 < lines.size()) section.totals = lines[j + 1];
    sections.push_back(section);
    i = j;
  }
  return sections;
}

inline std::vector<std::string> SectionNames(const std::string& listing) {
  std::vector<std::string> names;
  for (const Section& section : Sections(listing)) names.push_back(section.name);
  return names;
}

// The grand total line, or "" when the listing has none.
inline std::string GrandTotalLine(const std::string& listing) {
  for (const std::string& line : SplitLines(listing)) {
    if (line.rfind(kGrandTotalStart, 0) == 0) return line;
  }
  return "";
}

inline std::string GrandTotal(const std::string& countAndSize) {
  return kGrandTotalStart + "Listing contains " + countAndSize;
}

}  // namespace vortel::test
