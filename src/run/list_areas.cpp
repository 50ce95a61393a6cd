// --areas: the areas FILEDIR.SL2 names, for scripts and the shell's
// completion, instead of a listing.
#include <string>

#include "run/run_context.h"
#include "run/run_steps.h"

namespace vortel {

// --areas: one line per area, tab-separated, for scripts and completion.
void ListAreas(RunContext& ctx) {
  // Standard output may be a board's file opened for writing too.
  ctx.host.files.ExpectInputs([&ctx] { return CatalogueInputs(ctx); });
  if (int err = ctx.listing.Open(""); err != 0)
    StopWithRuntimeError(err, "opening standard output");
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

}  // namespace vortel
