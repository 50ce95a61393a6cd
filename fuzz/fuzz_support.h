// What the fuzz targets share: a board in memory, one whole run over it, and
// the promises every run keeps whatever its input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fixtures/memory_host.h"
#include "platform/command_tail.h"
#include "run/long_options.h"
#include "run/options.h"
#include "run/run_context.h"
#include "support/settings.h"
#include "support/text.h"

namespace vortel::fuzz {

// The parts of a board input, in this order, separated by kFrameMark:
// command tail, FILEDIR.SL2, catalogue A.SL2, catalogue B.SL2, header file
// VORTEL.HDR, list file L.TXT. Missing parts are missing files.
inline constexpr std::string_view kFrameMark = "\n#VORTEL#\n";
inline constexpr const char* kBoardFileNames[] = {"FILEDIR.SL2", "A.SL2", "B.SL2", "VORTEL.HDR",
                                                  "L.TXT"};

inline std::vector<std::string> SplitFrames(std::string_view input) {
  std::vector<std::string> parts;
  for (;;) {
    std::size_t at = input.find(kFrameMark);
    if (at == std::string_view::npos) {
      parts.emplace_back(input);
      return parts;
    }
    parts.emplace_back(input.substr(0, at));
    input.remove_prefix(at + kFrameMark.size());
  }
}

inline std::string JoinFrames(const std::vector<std::string>& parts) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += kFrameMark;
    out += parts[i];
  }
  return out;
}

[[noreturn]] inline void Broken(const char* promise, const std::string& detail) {
  std::fprintf(stderr, "broken promise: %s\n%s\n", promise, detail.c_str());
  std::abort();
}

struct RunOutcome {
  int exitCode = 0;
  std::string listing;  // standard output or the named listing file
  std::string console;
  std::string report;
};

// The promises of one finished run.
inline void CheckOutcome(const RunOutcome& r, bool noListing) {
  const bool known = r.exitCode == 0 || r.exitCode == 1 || (r.exitCode >= 2 && r.exitCode <= 6) ||
                     (r.exitCode >= 19 && r.exitCode <= 25) || r.exitCode == 31 ||
                     r.exitCode == 100 || r.exitCode == 101 || r.exitCode == 203;
  if (!known) Broken("exit codes are 0, 1 or an error number", std::to_string(r.exitCode));
  if (noListing) return;
  const std::string tail = CenterText(settings::kClosingNotice, 79) + "\r\n";
  if (r.exitCode == 0) {
    if (r.listing.size() < tail.size() ||
        r.listing.compare(r.listing.size() - tail.size(), tail.size(), tail) != 0 ||
        r.listing.find("\xCD\xCD\x10 Listing contains ") == std::string::npos) {
      Broken("exit 0 only after a complete listing", r.listing.substr(0, 2000));
    }
  }
  if (!r.report.empty()) {
    const std::string expected = "Runtime error " + std::to_string(r.exitCode) + " ";
    if (r.report.rfind(expected, 0) != 0 || r.report.find('\n') != r.report.size() - 1) {
      Broken("a run-time error report is one line with the exit code", r.report);
    }
  }
  // A --board that cannot be opened is told in one console line, before any listing.
  const bool boardNotOpened = r.exitCode >= 19 && r.exitCode <= 24;
  if (r.exitCode > 1 && !boardNotOpened && r.report.empty()) {
    Broken("an error exit has its report", r.console);
  }
}

// One run of the program over the board in files: through vortel::Main with
// the arguments given, or through RunProgram with a raw command tail.
inline RunOutcome RunBoard(fixtures::MemoryFileSystem& files,
                           const std::vector<std::string>* arguments, std::string tail,
                           const platform::WalkThreads& walk = {}, bool keepGoing = false) {
  fixtures::FaultFileSystem counted(files);
  platform::FixedClock clock(fixtures::FixedTestMoment());
  fixtures::CaptureConsole console;
  platform::Host host{counted, clock, console, walk};
  RunOutcome r;
  bool textListing = true;
  bool noListing = false;  // help, version or a refused command line
  if (arguments != nullptr) {
    r.exitCode = Main(host, *arguments);
    std::vector<std::string> dosArguments;
    const LongOptions longOptions = TakeLongOptions(*arguments, dosArguments);
    textListing = longOptions.format == ListingFormat::Text && !longOptions.audit;
    noListing = longOptions.help || longOptions.version || longOptions.areas ||
                !longOptions.error.ok() || !platform::BuildCommandTail(dosArguments, tail);
  } else {
    RunContext ctx(host);
    ctx.commandTail = tail;
    ctx.keepGoing = keepGoing;
    r.exitCode = RunProgram(ctx);
  }
  noListing = noListing || tail.find('?') != std::string::npos;
  ListingOptions options;
  ParseCommandLine(platform::SplitParameters(tail), options);
  const std::string& outputName = options.outputFileName;
  if (files.OpenHandles() != 0)
    Broken("every file opened is closed", std::to_string(files.OpenHandles()));
  r.listing = outputName.empty() ? files.standardOutput
                                 : (files.Has(outputName) ? files.Contents(outputName) : "");
  r.console = console.console;
  r.report = console.report;
  // An area passed over is told in the listing, not by a report.
  if (textListing && !keepGoing) CheckOutcome(r, noListing);
  return r;
}

}  // namespace vortel::fuzz
