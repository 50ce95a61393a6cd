#include "run/run_context.h"
#include "run/run_steps.h"
#include "support/text.h"

namespace vortel {
namespace {

std::int32_t Increment(std::int32_t count) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(count) + 1u);
}

searchlight::DateCutoff MakeDateCutoff(const RunContext& ctx) {
  DayNumber cutoff = 0;
  if (ctx.options.lastWeek) {
    cutoff = AddToDate(Today(ctx.clock), -7, 0, 0);
  } else if (ctx.options.lastMonth) {
    cutoff = AddToDate(Today(ctx.clock), 0, -1, 0);
  }
  searchlight::DateCutoff result;
  DayNumberToDmy(cutoff, result.day, result.month, result.year);
  return result;
}

}  // namespace

namespace {

inline void WriteFoundFileEntry(RunContext& ctx, const UpCasedFinder& search) {
  const searchlight::FileRecord& file = ctx.fileRecordBuffer;
  // Case-insensitive, as the help screen promises: the search text is upper
  // case and so are the texts it is looked for in.
  if (!search.FoundIn(file.fileName()) && !search.FoundIn(file.description())) return;
  // An eighth exactly, as dividing by 8 gives it.
  const double sizeKb = static_cast<double>(file.fileSize()) * 0.125;
  ListingTotals& totals = ctx.totals;
  totals.directoryTotal += sizeKb;
  totals.directoryFileCount = Increment(totals.directoryFileCount);
  totals.listingFileCount = Increment(totals.listingFileCount);
  if (totals.directoryFileCount == 1) ctx.renderer->SectionHeader(*ctx.currentEntry);
  ctx.renderer->FileEntry(file, sizeKb);
}

}  // namespace

void ListDirectory(RunContext& ctx, const std::string& catalogueFileName) {
  std::int16_t maxAccess = 0;
  // A text that is no number yields the position where it stops being one.
  TextToInt(ctx.options.maxAccessText, maxAccess);
  ctx.totals.directoryFileCount = 0;
  ctx.totals.directoryTotal = 0.0;
  if (ctx.options.byDate) ctx.dateCutoff = MakeDateCutoff(ctx);
  if (ctx.currentEntry->accessLevel > maxAccess) return;

  searchlight::OpenFileCatalogue(ctx.fileCatalogue, CutText(catalogueFileName),
                                 ctx.fileCatalogueRoot);
  const searchlight::RootBlock& root = ctx.fileCatalogueRoot;
  if (root.treeRoot() != 0 || root.dateChainHead() != 0) {
    const UpCasedFinder search(ctx.options.searchText);
    auto visit = [&ctx, &search] { WriteFoundFileEntry(ctx, search); };
    if (ctx.options.byDate) {
      searchlight::WalkByDate(ctx.fileCatalogue, root.dateChainHead(), ctx.dateCutoff,
                              ctx.fileRecordBuffer, visit);
    } else {
      searchlight::WalkByName(ctx.fileCatalogue, root.treeRoot(), ctx.fileRecordBuffer, visit);
    }
    ctx.totals.listingTotal += ctx.totals.directoryTotal;
    if (ctx.totals.directoryFileCount > 0) {
      ctx.renderer->DirectoryTotals(ctx.totals.directoryFileCount, ctx.totals.directoryTotal);
      CheckListing(ctx);
    }
  }
  ctx.fileCatalogue.Close();
  CheckListing(ctx);
}

void WriteGrandTotal(RunContext& ctx) {
  ctx.renderer->GrandTotal(ctx.totals.listingFileCount, ctx.totals.listingTotal);
  CheckListing(ctx);
  int err = ctx.listing.Close();
  if (err != 0) StopWithRuntimeError(err, "closing the listing");
}

}  // namespace vortel
