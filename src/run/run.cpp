#include <new>
#include <string>

#include "platform/command_tail.h"
#include "platform/dos_error.h"
#include "run/long_options.h"
#include "run/run_context.h"
#include "support/settings.h"
#include "run/run_steps.h"

namespace vortel {

RunContext::RunContext(const platform::Host& h)
    : host(h),
      listing(h.files),
      directoryCatalogue(h.files, nullptr, StopKind::ConsoleMessage),
      fileCatalogue(h.files, &listing, StopKind::ListingMessage) {}

void CheckListing(RunContext& ctx) {
  if (int err = ctx.listing.PendingError(); err != 0) {
    StopWithRuntimeError(err, "writing the listing");
  }
}

namespace {

void LoadDirectoryCatalogue(RunContext& ctx) {
  if (ctx.directoryCatalogue.Open(kDirectoryCatalogueName) != 0) {
    StopWithConsoleMessage(std::string("File ") + kDirectoryCatalogueName + " not found ...");
  }
  ctx.directoryCatalogue.ReadDataFileHeader();
  ctx.directoryCatalogue.ReadRootBlock(ctx.catalogueRoot);
  searchlight::LoadDirectoryTree(ctx.directoryCatalogue, ctx.catalogueRoot.treeRoot(),
                                 ctx.directoryRecordBuffer, ctx.directories);
  ctx.directoryCatalogue.Close();
}

void RunListing(RunContext& ctx) {
  ParseCommandLine(platform::SplitParameters(ctx.commandTail), ctx.options);
  ctx.renderer = listing::MakeRenderer(ctx.format, ctx.listing, ctx.options,
                                       {ctx.host.files, ctx.commandTail});
  WritePreamble(ctx);
  SelectDirectories(ctx);
  WriteGrandTotal(ctx);
}

// Ends a stopped run: the listing as far as it was written is flushed and
// closed, and the stop is told where it belongs.
int FinishStoppedRun(RunContext& ctx, const RunStop& stop) {
  platform::Console& console = ctx.host.console;
  int exitCode = stop.exitCode;
  // A JSON or HTML document carries the error itself; a report after it on
  // standard output would spoil the document, so it goes to the console.
  auto report = [&](const std::string& text) {
    if (ctx.format == ListingFormat::Text) {
      console.WriteReport(text);
    } else {
      console.Write(text);
    }
  };
  switch (stop.kind) {
    case StopKind::ListingMessage:
      if (ctx.listing.IsOpen() && ctx.renderer) {
        ctx.renderer->MessageLine(stop.text);
        ctx.renderer->Incomplete(stop);
        if (int err = ctx.listing.Close(); err != 0) {
          report("Runtime error " + std::to_string(err) + " writing the listing.\r\n");
          return err;
        }
      } else {
        console.Write(stop.text + "\r\n");
      }
      return exitCode;
    case StopKind::ConsoleMessage:
      if (ctx.renderer && ctx.listing.IsOpen()) ctx.renderer->Incomplete(stop);
      ctx.listing.Close();
      console.Write(stop.text + "\r\n");
      return exitCode;
    case StopKind::RuntimeError:
      if (ctx.renderer && ctx.listing.IsOpen()) ctx.renderer->Incomplete(stop);
      ctx.listing.Close();
      report("Runtime error " + std::to_string(stop.exitCode) + " " + stop.text + ".\r\n");
      return exitCode;
  }
  return exitCode;
}

// Host set-up that the run lacked (a drive without a folder) is told on the
// console once, after the listing.
int WithSetupNote(RunContext& ctx, int exitCode) {
  try {
    std::string note = ctx.host.files.TakeSetupNote();
    if (!note.empty()) ctx.host.console.Write(note + "\r\n");
  } catch (const std::bad_alloc&) {
  }
  return exitCode;
}

}  // namespace

int RunProgram(RunContext& ctx) {
  ctx.host.console.Clear();
  if (ctx.commandTail.find('?') != std::string::npos) {
    ShowHelp(ctx.host.console);
    return 0;
  }
  try {
    try {
      LoadDirectoryCatalogue(ctx);
      RunListing(ctx);
      ctx.directories.FreeDirectoryList();
      return WithSetupNote(ctx, 0);
    } catch (const std::bad_alloc&) {
      // The list is the heap's big user: given back, the report can be made.
      ctx.directories.FreeDirectoryList();
      StopWithRuntimeError(platform::kHeapExhausted, "allocating memory");
    }
  } catch (const RunStop& stop) {
    try {
      return WithSetupNote(ctx, FinishStoppedRun(ctx, stop));
    } catch (const std::bad_alloc&) {
      return stop.exitCode;
    }
  }
}

int Main(const platform::Host& host, const std::vector<std::string>& arguments) {
  std::vector<std::string> dosArguments;
  const LongOptions longOptions = TakeLongOptions(arguments, dosArguments);
  if (longOptions.formatConflict) {
    host.console.Write("vortel: --json and --html cannot be used together\r\n");
    return 1;
  }
  if (!longOptions.unknown.empty()) {
    host.console.Write("vortel: unknown option " + longOptions.unknown + " (vortel --help lists the options)\r\n");
    return 1;
  }
  if (longOptions.version) {
    host.console.WriteReport(std::string(settings::kProgramName) + " " + settings::kVersion + "\n");
    return 0;
  }
  if (longOptions.help) {
    // Asked for in the Unix way, help goes to standard output, so it pages.
    std::string screen;
    for (const std::string& line : HelpScreenLines()) screen += line + "\n";
    host.console.WriteReport(screen);
    return 0;
  }
  std::string tail;
  if (!platform::BuildCommandTail(dosArguments, tail)) {
    host.console.Write("The command line is longer than 127 characters.\r\n");
    return 1;
  }
  RunContext ctx(host);
  ctx.commandTail = tail;
  ctx.format = longOptions.format;
  return RunProgram(ctx);
}

}  // namespace vortel
