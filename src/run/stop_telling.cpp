// How a stopped run is told: the stop's line where it belongs (the
// listing, the console, or both when the listing would go unseen), a
// run-time error's report and the line in words after it, and the listing
// as far as it was written flushed, closed or dropped.
#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "platform/dos_error.h"
#include "run/run_context.h"
#include "run/run_steps.h"
#include "support/settings.h"

namespace vortel {
namespace {

using settings::kHostPrefix;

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
  // NOLINTNEXTLINE(bugprone-not-null-terminated-result): a counted text
  std::memcpy(out + used, "\r\n", 2);
  return std::string_view(out, used + 2);
}

// A run-time error in the host's words, for the line after its report:
// the host's own for the failure reported, when it had any, else what the
// DOS number means at that place.
std::string StopInWords(int number, std::string_view where, std::string_view words) {
  if (!words.empty()) return std::string(words);
  const std::string place(where);
  switch (number) {
    case platform::kFileNotFound:
      return place + ": no such file";
    case platform::kPathNotFound:
      return place + ": no such folder";
    case platform::kTooManyOpenFiles:
      return place + ": too many open files; raise the limit (ulimit -n)";
    case platform::kAccessDenied:
      return place + ": access denied";
    case platform::kInvalidHandle:
      return place + ": standard output is closed; name a listing file with *FILE";
    case platform::kSeekError:
      return place + ": the position lies outside the file; it is damaged";
    case platform::kDiskReadError:
      return place + ": the file ends before the data it names; it is cut short or damaged";
    case platform::kDiskWriteError:
      return place + ": the write was not completed; the disk may be full";
    case platform::kHeapExhausted:
      return "memory ran out; allow the process more (ulimit -v) or list fewer areas at a time";
    default:
      return place + ": DOS error " + std::to_string(number);
  }
}

// The stop told where it belongs; its exit code.
int TellStop(RunContext& ctx, const RunStop& stop) {
  platform::Console& console = ctx.host.console;
  // The close's own failure, which is the one reported when the stop's
  // number came without words.
  platform::HostStatus closed;
  // A JSON or HTML document carries the error itself; a report after it on
  // standard output would spoil the document, so it goes to the console.
  // The line in words follows it there.
  auto report = [&](int number, std::string_view place, std::string_view words) {
    const std::string_view line = StopLine(ctx, StopKind::RuntimeError, number, place);
    if (ctx.format == ListingFormat::Text) {
      console.WriteReport(line);
    } else {
      console.Write(line);
    }
    if (words.empty() && closed.error() == number) words = closed.words();
    // The words need the heap, which may be what ran out.
    try {
      console.Write(kHostPrefix + StopInWords(number, place, words) + "\r\n");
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
    closed = ctx.listing.Close();
    return closed;
  };
  switch (stop.kind) {
    case StopKind::ListingMessage:
      if (ctx.listing.IsOpen() && ctx.renderer) {
        const bool unseen = ListingUnseen(ctx);
        if (const platform::HostStatus& status = closeListing(true); !status.ok()) {
          report(status.error(), "writing the listing", status.words());
          return status.error();
        }
        if (unseen) console.Write(StopLine(ctx, stop.kind, 0, stop.text));
      } else {
        console.Write(StopLine(ctx, stop.kind, 0, stop.text));
      }
      return stop.exitCode;
    case StopKind::ConsoleMessage:
      (void)closeListing(false);
      console.Write(StopLine(ctx, stop.kind, 0, stop.text));
      return stop.exitCode;
    case StopKind::RuntimeError:
      (void)closeListing(false);
      report(stop.exitCode, stop.text, stop.words);
      return stop.exitCode;
  }
  return stop.exitCode;
}

}  // namespace

void TellRuntimeErrorInWords(RunContext& ctx, const RunStop& stop) {
  // The words need the heap, which may be what ran out.
  try {
    ctx.host.console.Write(kHostPrefix + StopInWords(stop.exitCode, stop.text, stop.words) +
                           "\r\n");
  } catch (const std::bad_alloc&) {
  }
}

// Ends a stopped run: the listing as far as it was written is flushed and
// closed, and the stop is told where it belongs. A line that ends the
// listing or a run-time error report also reaches the console when the
// operator would not see it where it was written. A listing file that was
// to replace its target whole is dropped instead: the last whole listing
// stays in place, and the console is told so after the stop's own words.
int FinishStoppedRun(RunContext& ctx, const RunStop& stop) {
  // A site is never put in place in part: the renderer drops the build.
  const bool site = ctx.format == ListingFormat::Site;
  const bool dropped = !site && ctx.listing.Abandon();
  const int code = TellStop(ctx, stop);
  if (site && ctx.siteBegun && stop.kind != StopKind::ConsoleMessage) {
    ctx.host.console.Write(kHostPrefix + std::string("the site in ") + ctx.web.siteFolder +
                           " was left as it was\r\n");
  } else if (!site && (dropped || ctx.listing.LeftTargetAsItWas())) {
    ctx.host.console.Write(kHostPrefix + std::string("the listing file ") +
                           HostSpelling(ctx, ctx.options.outputFileName) +
                           " was left as it was\r\n");
  }
  return code;
}

}  // namespace vortel
