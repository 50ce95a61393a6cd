/*
 * Opens a listing run's output and writes what comes ahead of the areas. The file system is told
 * of the possible inputs and the uploads first, then the site or listing is opened, then the
 * renderer writes its preamble and any header lines. The clock, options and renderer in the
 * context must be set beforehand, as RunListing does. A failed lock or open stops the run; a
 * header file that cannot be opened costs at most a warning.
 */
#include "platform/dos_error.h"
#include "platform/text_file.h"
#include "run/run_context.h"
#include "run/run_steps.h"
#include "support/settings.h"

namespace vortel {

void LockSiteFolder(platform::FileSystem& files, platform::Console& console,
                    const std::string& folder, bool wait) {
  // Tried without waiting first, so that the operator can be told before the second call waits.
  int err = files.LockFolder(folder, listing::SiteLockMark(), false);
  if (err == platform::FileSystem::kLockBusy) {
    if (!wait) {
      StopWithConsoleMessage(std::string(settings::kHostPrefix) +
                                 "another run is writing the site in " + folder +
                                 "; with --no-wait this one stops and leaves it be",
                             platform::kAccessDenied);
    }
    console.Write(std::string(settings::kHostPrefix) + "another run is writing the site in " +
                  folder + "; waiting for it to end\r\n");
    err = files.LockFolder(folder, listing::SiteLockMark(), true);
  }
  platform::StopOnListingClash(files, err);
  if (err != 0) StopWithRuntimeError(err, "locking the site folder " + folder);
}

void WritePreamble(RunContext& ctx) {
  if (!ctx.quiet)
    ctx.host.console.Write("VORTEL -  Processing directories.  Please be patient...\r\n");
  const std::string& output = ctx.options.outputFileName;
  ctx.host.files.ExpectInputs([&ctx] { return PossibleInputs(ctx); });
  ctx.host.files.ExpectUploads(BoardUploads(ctx));
  if (ctx.format == ListingFormat::Site) {
    LockSiteFolder(ctx.host.files, ctx.host.console, ctx.web.siteFolder, ctx.web.waitForLock);
    if (int err = listing::OpenSiteIndex(ctx.host.files, ctx.listing, ctx.web); err != 0) {
      StopWithRuntimeError(err, "creating the site index in " + ctx.web.siteFolder);
    }
    // Set only once the index is open: a stop while locking or opening leaves it false.
    ctx.siteBegun = true;
  } else if (int err = ctx.listing.Open(output); err != 0) {
    StopWithRuntimeError(err, output.empty() ? std::string("opening standard output")
                                             : "creating the listing file " + output);
  }
  ctx.renderer->Preamble(ctx.clock);
  CheckListing(ctx);

  // The header file is optional: one that cannot be opened is passed over,
  // with a word when the operator named it.
  const std::string& name = ctx.options.headerFileName;
  const std::string place =
      name.empty() ? std::string("standard input") : "the header file " + name;
  // With an empty name and standard input withheld, the first operand is already true, so nothing
  // is read and no warning follows.
  const bool opened =
      (name.empty() && !ctx.headerFromStandardInput) ||
      platform::ForEachLine(ctx.host.files, name, place, [&ctx](const std::string& line) {
        ctx.renderer->HeaderLine(line);
        CheckListing(ctx);
      });
  if (!opened && ctx.options.headerFileNamed) {
    Warn(ctx, "cannot open the header file " + HostSpelling(ctx, name));
  }
}

}  // namespace vortel
