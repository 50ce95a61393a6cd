#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/archive/archive_file_system.h"
#include "platform/command_tail.h"
#include "platform/cp437.h"
#include "platform/dos_error.h"
#include "run/long_options.h"
#include "run/options.h"
#include "run/piece_listing.h"
#include "run/run_context.h"
#include "run/run_steps.h"
#include "support/settings.h"
#include "support/text.h"

namespace vortel {

RunContext::RunContext(const platform::Host& h)
    : host(h),
      heapExhausted{StopKind::RuntimeError, platform::kHeapExhausted,
                    std::string(kHeapExhaustedPlace)},
      listing(h.files, h.files),
      directoryCatalogue(h.files, h.files, nullptr, StopKind::ConsoleMessage),
      fileCatalogue(h.files, h.files, &listing, StopKind::ListingMessage) {}

void CheckListing(RunContext& ctx) {
  if (const platform::HostStatus& status = ctx.listing.PendingFailure(); !status.ok()) {
    platform::StopWithHostFailure(status, "writing the listing");
  }
}

bool ListingUnseen(RunContext& ctx) {
  // A stopped site is left as it was: the stop is told nowhere but here.
  if (ctx.format == ListingFormat::Site) return true;
  return !ctx.listing.IsTerminal() &&
         !(ctx.options.outputFileName.empty() && ctx.host.console.SharesStandardOutput());
}

bool PassOverArea(RunContext& ctx, const searchlight::DirectoryEntry& entry, const RunStop& stop) {
  const bool catalogues = stop.kind == StopKind::ListingMessage ||
                          (stop.kind == StopKind::RuntimeError && ctx.fileCatalogue.Faulted() &&
                           stop.exitCode != platform::kHeapExhausted);
  if (!ctx.keepGoing || !catalogues || ctx.listing.PendingError() != 0) return false;
  try {
    ctx.fileCatalogue.Close();
  } catch (const RunStop&) {
    // A catalogue that failed already: its close has nothing to add.
  }
  const std::string line = Describe(stop);
  ctx.renderer->AreaPassedOver({entry.name, line, stop.exitCode}, ctx.totals);
  CheckListing(ctx);
  if (ListingUnseen(ctx)) ctx.host.console.Write(line + "\r\n");
  if (stop.kind == StopKind::RuntimeError) TellRuntimeErrorInWords(ctx, stop);
  if (ctx.areasPassedOver++ == 0) ctx.firstPassedOverExit = stop.exitCode;
  return true;
}

void Warn(RunContext& ctx, const std::string& text) {
  if (!ctx.warnings) return;
  ctx.host.console.Write(settings::kHostPrefix + text + "\r\n");
}

std::string HostSpelling(const RunContext& ctx, const std::string& name) {
  return ctx.host.files.NamesAreUtf8() ? platform::Cp437NameToUtf8(name) : name;
}

namespace {

using settings::kHostPrefix;

void LoadDirectoryCatalogue(RunContext& ctx) {
  if (ctx.directoryCatalogue.Open(kDirectoryCatalogueName) != 0) {
    std::string message = std::string("File ") + kDirectoryCatalogueName + " not found ...\r\n";
    // Found, but no file: the operator is told what it is; else where it
    // was looked for.
    const std::string kind = ctx.host.files.KindOfNonFile(kDirectoryCatalogueName);
    if (!kind.empty()) {
      message +=
          kHostPrefix + std::string(kDirectoryCatalogueName) + " is " + kind + ", not a file";
    } else {
      const std::string folder = ctx.host.files.CurrentFolder();
      message += kHostPrefix + std::string("looked for it in ") +
                 (folder.empty() ? std::string("the current folder") : folder) +
                 "; run vortel in the board's folder, the one that holds " +
                 kDirectoryCatalogueName;
    }
    StopWithConsoleMessage(message);
  }
  ctx.directoryCatalogue.ReadDataFileHeader();
  searchlight::RootBlock root;
  ctx.directoryCatalogue.ReadRootBlock(root);
  searchlight::DirectoryRecord record;
  searchlight::LoadDirectoryTree(ctx.directoryCatalogue, root.treeRoot(), record, ctx.directories);
  ctx.directoryCatalogue.Close();
}

// --since given as days counts back from the run's day; with /DM or /DW
// too, the later start is the window's, and the operator is told.
void ResolveDateWindow(RunContext& ctx) {
  ListingOptions& options = ctx.options;
  if (options.sinceDaysBack >= 0)
    options.sinceDay = std::max(0, Today(ctx.clock) - options.sinceDaysBack);
  if (options.sinceDay == kNoDate) return;
  options.byDate = true;
  if (options.lastWeek || options.lastMonth) {
    Warn(ctx, std::string("--since and ") + (options.lastWeek ? "/DW" : "/DM") +
                  " both narrow the listing by date; the later start, " +
                  IsoDay(DateWindowStart(options, ctx.clock)) + ", is used");
  }
}

// An audit compares every file each catalogue lists: one narrowed by date
// or by a search would call the files it passed over orphans. The order
// by date alone changes nothing in it, and the walk by name reads every
// record the tree holds.
void RefuseNarrowedAudit(RunContext& ctx) {
  if (!ctx.audit) return;
  ListingOptions& options = ctx.options;
  std::vector<std::string> narrowing;
  if (options.lastWeek) narrowing.emplace_back("/DW");
  if (options.lastMonth) narrowing.emplace_back("/DM");
  if (options.sinceDay != kNoDate) narrowing.emplace_back("--since");
  if (ctx.searchGiven) {
    narrowing.emplace_back("--search");
  } else if (!options.searchText.empty()) {
    narrowing.emplace_back("=" + options.searchText);
  }
  if (narrowing.empty()) {
    options.byDate = false;
    return;
  }
  std::string named;
  for (std::size_t i = 0; i < narrowing.size(); ++i) {
    named += (i == 0 ? "" : i + 1 == narrowing.size() ? " and " : ", ") + narrowing[i];
  }
  StopWithConsoleMessage(std::string(settings::kHostPrefix) +
                         "--audit compares every file the catalogues list, whatever its date "
                         "or description; leave out " +
                         HostSpelling(ctx, named));
}

void RunListing(RunContext& ctx) {
  ParseCommandLine(platform::SplitParameters(ctx.commandTail), ctx.options);
  if (!ctx.outputOverride.empty()) ctx.options.outputFileName = ctx.outputOverride;
  if (ctx.searchGiven) ctx.options.searchText = UpCaseText(CutText(ctx.searchText));
  for (const std::string& warning : IgnoredParameterWarnings(
           ctx.arguments.empty() ? platform::SplitParameters(ctx.commandTail) : ctx.arguments)) {
    Warn(ctx, HostSpelling(ctx, warning));
  }
  // The clock is read once: the dated first line and every date window
  // come from the same moment.
  ctx.clock = ctx.host.clock.Now();
  ResolveDateWindow(ctx);
  RefuseNarrowedAudit(ctx);
  if (ctx.format == ListingFormat::Site && !ctx.options.outputFileName.empty()) {
    StopWithConsoleMessage(std::string(settings::kHostPrefix) +
                           "--site writes its pages into its folder; leave out *" +
                           ctx.options.outputFileName);
  }
  ctx.web.narrowing = DescribeNarrowing(ctx.options, ctx.commandTail, ctx.clock);
  // With threads beside the walk's, the site's search index takes one of its own.
  ctx.web.searchBeside = WorkersBeside(ctx.host.walkThreads) > 0;
  const listing::DocumentContext context{ctx.host.files, ctx.commandTail, ctx.web};
  if (ctx.audit) {
    // As many threads as the walk in pieces would take, and this one.
    const unsigned threads = WorkersBeside(ctx.host.walkThreads) + 1;
    auto audit = listing::MakeAuditRenderer(ctx.listing, ctx.format == ListingFormat::Json, context,
                                            threads);
    ctx.auditReport = audit.get();
    ctx.renderer = std::move(audit);
  } else {
    ctx.renderer = listing::MakeRenderer(ctx.format, ctx.listing, ctx.options, context);
    if (ctx.wrapRenderer) ctx.renderer = ctx.wrapRenderer(std::move(ctx.renderer));
  }
  WritePreamble(ctx);
  SelectDirectories(ctx);
  WriteGrandTotal(ctx);
}

// Host set-up that the run lacked (a drive without a folder) is told on the
// console once, after the listing; so is each folder whose files could not
// be looked for on disk.
int WithSetupNote(RunContext& ctx, int exitCode) {
  try {
    for (const std::string& failure : ctx.host.files.TakeLookupFailures()) Warn(ctx, failure);
    std::string note = ctx.host.files.TakeSetupNote();
    if (!note.empty()) ctx.host.console.Write(kHostPrefix + note + "\r\n");
  } catch (const std::bad_alloc&) {
  }
  return exitCode;
}

}  // namespace

int RunProgram(RunContext& ctx) {
  if (!ctx.quiet) ctx.host.console.Clear();
  for (const std::string& note : ctx.optionNotes) Warn(ctx, note);
  if (ctx.commandTail.find('?') != std::string::npos) {
    ShowHelp(ctx.host.console);
    return 0;
  }
  // A stop's own words may find the heap exhausted too: the exit code is
  // told whatever happens.
  auto finish = [&ctx](const RunStop& stop) {
    try {
      ctx.stopWords = Describe(stop);
      return WithSetupNote(ctx, FinishStoppedRun(ctx, stop));
    } catch (const std::bad_alloc&) {
      return stop.exitCode;
    }
  };
  try {
    LoadDirectoryCatalogue(ctx);
    if (ctx.listAreas) {
      ListAreas(ctx);
    } else {
      RunListing(ctx);
    }
    ctx.directories.FreeDirectoryList();
    if (ctx.areasPassedOver > 0) {
      Warn(ctx, std::to_string(ctx.areasPassedOver) +
                    (ctx.areasPassedOver == 1 ? " area could not be read and was passed over"
                                              : " areas could not be read and were passed over"));
    }
    if (ctx.auditReport != nullptr) {
      return WithSetupNote(ctx, ctx.auditReport->FindingCount() > 0 ? kAuditFindingsExit : 0);
    }
    return WithSetupNote(ctx, ctx.firstPassedOverExit);
  } catch (const RunStop& stop) {
    return finish(stop);
  } catch (const std::bad_alloc&) {
    // The list is the heap's big user: given back, the report can be made.
    ctx.directories.FreeDirectoryList();
    return finish(ctx.heapExhausted);
  }
}

int Main(const platform::Host& host, const std::vector<std::string>& arguments) {
  std::vector<std::string> dosArguments;
  const LongOptions longOptions = TakeLongOptions(arguments, dosArguments);
  if (!longOptions.error.ok()) {
    host.console.Write(std::string(settings::kHostPrefix) + longOptions.error.words() + "\r\n");
    return 1;
  }
  // What was asked for on standard output and did not get there is a
  // failed write, reported as for a listing.
  auto output = [&host](const std::string& text, const char* what) {
    const int err = host.console.WriteOutput(text);
    if (err != 0) {
      host.console.WriteReport(
          Describe(RunStop{StopKind::RuntimeError, err, std::string("writing the ") + what}) +
          "\r\n");
    }
    return err;
  };
  if (longOptions.version) {
    return output(std::string(settings::kProgramName) + " " + settings::kVersion + "\n", "version");
  }
  if (longOptions.help) {
    // Asked for in the Unix way, help goes to standard output, so it pages.
    std::string screen;
    for (const std::string& line : HelpScreenLines()) screen += line + "\n";
    for (const std::string& line : UnixHelpLines()) screen += line + "\n";
    return output(screen, "help");
  }
  // Typed on a UTF-8 host, a text such as "=café" means the board's code
  // page letter; arguments with anything code page 437 lacks stay bytes.
  std::string searchText = longOptions.searchText;
  if (host.files.NamesAreUtf8()) {
    auto toCodePage = [](std::string& argument) {
      std::string cp437;
      if (platform::Utf8ToCp437(argument, cp437)) argument = std::move(cp437);
    };
    toCodePage(searchText);
    for (std::string& argument : dosArguments) toCodePage(argument);
  }
  std::string tail;
  if (!platform::BuildCommandTail(dosArguments, tail)) {
    host.console.Write(std::string(settings::kHostPrefix) +
                       "the command line is longer than 127 characters\r\n");
    return 1;
  }
  // --board: the board's files are read from there, the rest as before.
  if (longOptions.boards.size() > 1 || !longOptions.boardsList.empty()) {
    return RunCollection(host, longOptions, tail, dosArguments, searchText);
  }
  if (!longOptions.outDir.empty()) {
    host.console.Write(std::string(settings::kHostPrefix) +
                       "--out-dir is for a collection of boards (--board more than once, or "
                       "--boards); one board's listing goes where *FILE says\r\n");
    return 1;
  }
  std::unique_ptr<platform::FileSystem> boardFiles;
  if (!longOptions.board.empty()) {
    platform::archive::BoardOpening opening =
        platform::archive::OpenBoard(longOptions.board, host.files, platform::ProcessEnvironment());
    if (opening.files == nullptr) {
      host.console.Write(std::string(settings::kHostPrefix) + opening.words + "\r\n");
      return opening.exitCode;
    }
    boardFiles = std::move(opening.files);
  }
  RunContext ctx(boardFiles == nullptr
                     ? host
                     : platform::Host{*boardFiles, host.clock, host.console, host.walkThreads});
  SetUpRun(ctx, longOptions, tail, std::move(dosArguments), std::move(searchText));
  return RunProgram(ctx);
}

void SetUpRun(RunContext& ctx, const LongOptions& longOptions, const std::string& tail,
              std::vector<std::string> dosArguments, std::string searchText) {
  ctx.commandTail = tail;
  ctx.arguments = std::move(dosArguments);
  ctx.format = longOptions.format;
  ctx.web = longOptions.web;
  ctx.quiet = longOptions.quiet;
  ctx.listAreas = longOptions.areas;
  ctx.keepGoing = longOptions.keepGoing;
  ctx.audit = longOptions.audit;
  ctx.options.sinceDay = longOptions.sinceDay;
  ctx.options.sinceDaysBack = longOptions.sinceDaysBack;
  ctx.warnings = longOptions.warnings;
  ctx.optionNotes = longOptions.notes;
  ctx.searchGiven = longOptions.searchGiven;
  ctx.searchText = std::move(searchText);
  // One thread is the walk as one; more walk pieces beside the run's own.
  if (longOptions.threads > 0)
    ctx.host.walkThreads.workers = longOptions.threads == 1 ? 0 : longOptions.threads;
  ctx.listing.SetEncoding(longOptions.encoding);
}

}  // namespace vortel
