#include <new>
#include <string>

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
    const std::string folder = ctx.host.files.CurrentFolder();
    StopWithConsoleMessage(std::string("File ") + kDirectoryCatalogueName + " not found ...\r\n" +
                           kHostPrefix + "looked for it in " +
                           (folder.empty() ? std::string("the current folder") : folder) +
                           "; run vortel in the board's folder, the one that holds " +
                           kDirectoryCatalogueName);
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
        ctx.renderer->Incomplete(stop, ctx.totals);
        if (int err = ctx.listing.Close(); err != 0) {
          report(Describe(RunStop{StopKind::RuntimeError, err, "writing the listing"}) + "\r\n");
          return err;
        }
      } else {
        console.Write(stop.text + "\r\n");
      }
      return exitCode;
    case StopKind::ConsoleMessage:
      if (ctx.renderer && ctx.listing.IsOpen()) ctx.renderer->Incomplete(stop, ctx.totals);
      ctx.listing.Close();
      console.Write(stop.text + "\r\n");
      return exitCode;
    case StopKind::RuntimeError:
      if (ctx.renderer && ctx.listing.IsOpen()) ctx.renderer->Incomplete(stop, ctx.totals);
      ctx.listing.Close();
      report(Describe(stop) + "\r\n");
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
  try {
    try {
      LoadDirectoryCatalogue(ctx);
      if (ctx.listAreas) {
        ListAreas(ctx);
      } else {
        RunListing(ctx);
      }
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
  if (!longOptions.error.empty()) {
    host.console.Write(std::string(settings::kHostPrefix) + longOptions.error + "\r\n");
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
    for (const std::string& line : UnixHelpLines()) screen += line + "\n";
    host.console.WriteReport(screen);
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
  ctx.quiet = longOptions.quiet;
  ctx.listAreas = longOptions.areas;
  ctx.listing.SetEncoding(longOptions.encoding);
  return RunProgram(ctx);
}

}  // namespace vortel
