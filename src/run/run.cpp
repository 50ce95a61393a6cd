#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "platform/command_tail.h"
#include "platform/cp437.h"
#include "platform/dos_error.h"
#include "run/long_options.h"
#include "run/options.h"
#include "run/run_context.h"
#include "support/settings.h"
#include "run/run_steps.h"

namespace vortel {

RunContext::RunContext(const platform::Host& h)
    : host(h),
      heapExhausted{StopKind::RuntimeError, platform::kHeapExhausted, "allocating memory"},
      listing(h.files),
      directoryCatalogue(h.files, nullptr, StopKind::ConsoleMessage),
      fileCatalogue(h.files, &listing, StopKind::ListingMessage) {}

void CheckListing(RunContext& ctx) {
  if (int err = ctx.listing.PendingError(); err != 0) {
    StopWithRuntimeError(err, "writing the listing");
  }
}

void Warn(RunContext& ctx, const std::string& text) {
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

void RunListing(RunContext& ctx) {
  ParseCommandLine(platform::SplitParameters(ctx.commandTail), ctx.options);
  if (ctx.format == ListingFormat::Site && !ctx.options.outputFileName.empty()) {
    StopWithConsoleMessage(std::string(settings::kHostPrefix) +
                           "--site writes its pages into its folder; leave out *" +
                           ctx.options.outputFileName);
  }
  ctx.web.narrowing = DescribeNarrowing(ctx.options, ctx.commandTail);
  ctx.renderer = listing::MakeRenderer(ctx.format, ctx.listing, ctx.options,
                                       {ctx.host.files, ctx.commandTail, ctx.web});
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

// Ends a stopped run: the listing as far as it was written is flushed and
// closed, and the stop is told where it belongs. A line that ends the
// listing or a run-time error report also reaches the console when the
// operator would not see it where it was written.
int FinishStoppedRun(RunContext& ctx, const RunStop& stop) {
  platform::Console& console = ctx.host.console;
  // A JSON or HTML document carries the error itself; a report after it on
  // standard output would spoil the document, so it goes to the console.
  auto report = [&](int number, std::string_view place) {
    const std::string_view line = StopLine(ctx, StopKind::RuntimeError, number, place);
    if (ctx.format == ListingFormat::Text) {
      console.WriteReport(line);
    } else {
      console.Write(line);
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
        const bool unseen =
            !ctx.listing.IsTerminal() &&
            !(ctx.options.outputFileName.empty() && console.SharesStandardOutput());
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

// Host set-up that the run lacked (a drive without a folder) is told on the
// console once, after the listing.
int WithSetupNote(RunContext& ctx, int exitCode) {
  try {
    std::string note = ctx.host.files.TakeSetupNote();
    if (!note.empty()) ctx.host.console.Write(kHostPrefix + note + "\r\n");
  } catch (const std::bad_alloc&) {
  }
  return exitCode;
}

}  // namespace

// --areas: one line per area, tab-separated, for scripts and completion.
void ListAreas(RunContext& ctx) {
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
    return WithSetupNote(ctx, 0);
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
  if (longOptions.version) {
    host.console.WriteOutput(std::string(settings::kProgramName) + " " + settings::kVersion + "\n");
    return 0;
  }
  if (longOptions.help) {
    // Asked for in the Unix way, help goes to standard output, so it pages.
    std::string screen;
    for (const std::string& line : HelpScreenLines()) screen += line + "\n";
    for (const std::string& line : UnixHelpLines()) screen += line + "\n";
    host.console.WriteOutput(screen);
    return 0;
  }
  // Typed on a UTF-8 host, a text such as "=café" means the board's code
  // page letter; arguments with anything code page 437 lacks stay bytes.
  if (host.files.NamesAreUtf8()) {
    for (std::string& argument : dosArguments) {
      std::string cp437;
      if (platform::Utf8ToCp437(argument, cp437)) argument = std::move(cp437);
    }
  }
  std::string tail;
  if (!platform::BuildCommandTail(dosArguments, tail)) {
    host.console.Write(std::string(settings::kHostPrefix) + "the command line is longer than 127 characters\r\n");
    return 1;
  }
  RunContext ctx(host);
  ctx.commandTail = tail;
  ctx.format = longOptions.format;
  ctx.web = longOptions.web;
  ctx.quiet = longOptions.quiet;
  ctx.listAreas = longOptions.areas;
  // One thread is the walk as one; more walk pieces beside the run's own.
  if (longOptions.threads > 0) ctx.host.walkThreads.workers = longOptions.threads == 1 ? 0 : longOptions.threads;
  ctx.listing.SetEncoding(longOptions.encoding);
  return RunProgram(ctx);
}

}  // namespace vortel
