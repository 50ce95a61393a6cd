#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "platform/command_tail.h"
#include "platform/cp437.h"
#include "platform/dos_error.h"
#include "platform/quiet_thread.h"
#include "run/long_options.h"
#include "run/options.h"
#include "run/run_context.h"
#include "support/settings.h"
#include "support/text.h"
#include "run/run_steps.h"

namespace vortel {

RunContext::RunContext(const platform::Host& h)
    : host(h),
      heapExhausted{StopKind::RuntimeError, platform::kHeapExhausted, std::string(kHeapExhaustedPlace)},
      listing(h.files),
      directoryCatalogue(h.files, nullptr, StopKind::ConsoleMessage),
      fileCatalogue(h.files, &listing, StopKind::ListingMessage) {}

void CheckListing(RunContext& ctx) {
  if (int err = ctx.listing.PendingError(); err != 0) {
    StopWithRuntimeError(err, "writing the listing");
  }
}

// Whether a line that ends the listing would go unseen there: the listing
// is no terminal, and is not the console itself.
bool ListingUnseen(RunContext& ctx) {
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
      message += kHostPrefix + std::string(kDirectoryCatalogueName) + " is " + kind + ", not a file";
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
  if (options.sinceDaysBack >= 0) options.sinceDay = std::max(0, Today(ctx.clock) - options.sinceDaysBack);
  if (options.sinceDay == kNoDate) return;
  options.byDate = true;
  if (options.lastWeek || options.lastMonth) {
    Warn(ctx, std::string("--since and ") + (options.lastWeek ? "/DW" : "/DM") +
                  " both narrow the listing by date; the later start, " +
                  IsoDay(DateWindowStart(options, ctx.clock)) + ", is used");
  }
}

void RunListing(RunContext& ctx) {
  ParseCommandLine(platform::SplitParameters(ctx.commandTail), ctx.options);
  if (ctx.searchGiven) ctx.options.searchText = UpCaseText(CutText(ctx.searchText));
  for (const std::string& warning : IgnoredParameterWarnings(
           ctx.arguments.empty() ? platform::SplitParameters(ctx.commandTail) : ctx.arguments)) {
    Warn(ctx, HostSpelling(ctx, warning));
  }
  // The clock is read once: the dated first line and every date window
  // come from the same moment.
  ctx.clock = ctx.host.clock.Now();
  ResolveDateWindow(ctx);
  if (ctx.format == ListingFormat::Site && !ctx.options.outputFileName.empty()) {
    StopWithConsoleMessage(std::string(settings::kHostPrefix) +
                           "--site writes its pages into its folder; leave out *" +
                           ctx.options.outputFileName);
  }
  ctx.web.narrowing = DescribeNarrowing(ctx.options, ctx.commandTail, ctx.clock);
  const listing::DocumentContext context{ctx.host.files, ctx.commandTail, ctx.web};
  if (ctx.audit) {
    // As many threads as the walk in pieces would take, and this one.
    const int want = ctx.host.walkThreads.workers;
    const unsigned threads = want >= 0 ? static_cast<unsigned>(want) + 1
                                       : std::min(platform::ProcessorsAvailable(), 8u);
    auto audit = listing::MakeAuditRenderer(ctx.listing, ctx.format == ListingFormat::Json, context, threads);
    ctx.auditReport = audit.get();
    ctx.renderer = std::move(audit);
  } else {
    ctx.renderer = listing::MakeRenderer(ctx.format, ctx.listing, ctx.options, context);
  }
  WritePreamble(ctx);
  SelectDirectories(ctx);
  WriteGrandTotal(ctx);
}

// A stop's line: "Runtime error N place." or the message, then a line end,
// made in the storage the context reserved at start, so that a stop for an
// exhausted heap can still be told. A place too long for it is cut.
std::string_view StopLine(RunContext& ctx, StopKind kind, int number, std::string_view text) {
  char* const out = ctx.stopLine.data();
  const std::size_t room = ctx.stopLine.size() - 2;
  std::size_t used = 0;
  auto put = [&](std::string_view piece) {
    const std::size_t count = std::min(piece.size(), room - used);
    std::memcpy(out + used, piece.data(), count);
    used += count;
  };
  DescribeInPieces(kind, number, text, put);
  std::memcpy(out + used, "\r\n", 2);  // NOLINT(bugprone-not-null-terminated-result): a counted text
  return std::string_view(out, used + 2);
}

// A run-time error in the host's words, for the line after its report:
// the host's own when its last failure is the one reported, else what the
// DOS number means at that place.
std::string StopInWords(int number, std::string_view where,
                        const platform::FileSystem::Failure& failure) {
  if (failure.error == number && !failure.words.empty()) return failure.words;
  const std::string place(where);
  switch (number) {
    case platform::kFileNotFound: return place + ": no such file";
    case platform::kPathNotFound: return place + ": no such folder";
    case platform::kTooManyOpenFiles: return place + ": too many open files; raise the limit (ulimit -n)";
    case platform::kAccessDenied: return place + ": access denied";
    case platform::kInvalidHandle:
      return place + ": standard output is closed; name a listing file with *FILE";
    case platform::kSeekError: return place + ": the position lies outside the file; it is damaged";
    case platform::kDiskReadError:
      return place + ": the file ends before the data it names; it is cut short or damaged";
    case platform::kDiskWriteError:
      return place + ": the write was not completed; the disk may be full";
    case platform::kHeapExhausted:
      return "memory ran out; allow the process more (ulimit -v) or list fewer areas at a time";
    default: return place + ": DOS error " + std::to_string(number);
  }
}

// The stop told where it belongs; its exit code.
int TellStop(RunContext& ctx, const RunStop& stop) {
  platform::Console& console = ctx.host.console;
  // Taken before the close, whose own failure would be another.
  platform::FileSystem::Failure failure = ctx.host.files.TakeFailure();
  // A JSON or HTML document carries the error itself; a report after it on
  // standard output would spoil the document, so it goes to the console.
  // The line in words follows it there.
  auto report = [&](int number, std::string_view place) {
    const std::string_view line = StopLine(ctx, StopKind::RuntimeError, number, place);
    if (ctx.format == ListingFormat::Text) {
      console.WriteReport(line);
    } else {
      console.Write(line);
    }
    // A failure of the close itself is a newer one.
    if (failure.error != number) {
      platform::FileSystem::Failure closing = ctx.host.files.TakeFailure();
      if (closing.error != 0) failure = std::move(closing);
    }
    // The words need the heap, which may be what ran out.
    try {
      console.Write(kHostPrefix + StopInWords(number, place, failure) + "\r\n");
    } catch (const std::bad_alloc&) {
    }
  };
  // The renderer's closing words may need the heap; the stop's line does not.
  auto closeListing = [&](bool withMessage) {
    if (ctx.renderer && ctx.listing.IsOpen()) {
      try {
        if (withMessage) ctx.renderer->MessageLine(stop.text);
        ctx.renderer->Incomplete(stop, ctx.totals);
      } catch (const std::bad_alloc&) {
      }
    }
    return ctx.listing.Close();
  };
  switch (stop.kind) {
    case StopKind::ListingMessage:
      if (ctx.listing.IsOpen() && ctx.renderer) {
        const bool unseen = ListingUnseen(ctx);
        if (int err = closeListing(true); err != 0) {
          report(err, "writing the listing");
          return err;
        }
        if (unseen) console.Write(StopLine(ctx, stop.kind, 0, stop.text));
      } else {
        console.Write(StopLine(ctx, stop.kind, 0, stop.text));
      }
      return stop.exitCode;
    case StopKind::ConsoleMessage:
      closeListing(false);
      console.Write(StopLine(ctx, stop.kind, 0, stop.text));
      return stop.exitCode;
    case StopKind::RuntimeError:
      closeListing(false);
      report(stop.exitCode, stop.text);
      return stop.exitCode;
  }
  return stop.exitCode;
}

// Ends a stopped run: the listing as far as it was written is flushed and
// closed, and the stop is told where it belongs. A line that ends the
// listing or a run-time error report also reaches the console when the
// operator would not see it where it was written. A listing file that was
// to replace its target whole is dropped instead: the last whole listing
// stays in place, and the console is told so after the stop's own words.
int FinishStoppedRun(RunContext& ctx, const RunStop& stop) {
  // A site's index says itself that the listing stopped, and its pages
  // went to a build folder of their own: it is put in place as it is.
  const bool dropped = ctx.format != ListingFormat::Site && ctx.listing.Abandon();
  const int code = TellStop(ctx, stop);
  if (dropped || ctx.listing.LeftTargetAsItWas()) {
    ctx.host.console.Write(kHostPrefix + std::string("the listing file ") +
                           HostSpelling(ctx, ctx.options.outputFileName) + " was left as it was\r\n");
  }
  return code;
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

// --areas: one line per area, tab-separated, for scripts and completion.
void ListAreas(RunContext& ctx) {
  // Standard output may be a board's file opened for writing too.
  ctx.host.files.ExpectInputs([&ctx] { return CatalogueInputs(ctx); });
  if (int err = ctx.listing.Open(""); err != 0) StopWithRuntimeError(err, "opening standard output");
  for (const searchlight::DirectoryEntry* entry = ctx.directories.head; entry != nullptr;
       entry = entry->next) {
    ctx.listing.Write(entry->name);
    ctx.listing.Write('\t');
    ctx.listing.Write(std::to_string(entry->accessLevel));
    ctx.listing.Write('\t');
    ctx.listing.Write(entry->description);
    ctx.listing.Write('\n');
    CheckListing(ctx);
  }
  if (int err = ctx.listing.Close(); err != 0) StopWithRuntimeError(err, "writing the areas");
}

int RunProgram(RunContext& ctx) {
  if (!ctx.quiet) ctx.host.console.Clear();
  if (ctx.commandTail.find('?') != std::string::npos) {
    ShowHelp(ctx.host.console);
    return 0;
  }
  // A stop's own words may find the heap exhausted too: the exit code is
  // told whatever happens.
  auto finish = [&ctx](const RunStop& stop) {
    try {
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
  if (!longOptions.error.empty()) {
    host.console.Write(std::string(settings::kHostPrefix) + longOptions.error + "\r\n");
    return 1;
  }
  // What was asked for on standard output and did not get there is a
  // failed write, reported as for a listing.
  auto output = [&host](const std::string& text, const char* what) {
    const int err = host.console.WriteOutput(text);
    if (err != 0) {
      host.console.WriteReport(
          Describe(RunStop{StopKind::RuntimeError, err, std::string("writing the ") + what}) + "\r\n");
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
    host.console.Write(std::string(settings::kHostPrefix) + "the command line is longer than 127 characters\r\n");
    return 1;
  }
  RunContext ctx(host);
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
  ctx.searchGiven = longOptions.searchGiven;
  ctx.searchText = std::move(searchText);
  // One thread is the walk as one; more walk pieces beside the run's own.
  if (longOptions.threads > 0) ctx.host.walkThreads.workers = longOptions.threads == 1 ? 0 : longOptions.threads;
  ctx.listing.SetEncoding(longOptions.encoding);
  return RunProgram(ctx);
}

}  // namespace vortel
