#include <cstdint>
#include <string>

#include "run/run_context.h"
#include "run/run_steps.h"
#include "searchlight/file_catalogue.h"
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

// The walk of one area: what it reads and finds belongs to it and ends with
// it. Only the totals are the run's, as the stop report needs them.
class AreaWalk {
 public:
  AreaWalk(RunContext& ctx, const searchlight::DirectoryEntry& entry)
      : ctx_(ctx), entry_(entry), search_(ctx.options.searchText) {}

  void List(const std::string& catalogueFileName) {
    searchlight::OpenFileCatalogue(ctx_.fileCatalogue, CutText(catalogueFileName), root_);
    if (root_.treeRoot() != 0 || root_.dateChainHead() != 0) {
      auto visit = [this] { Take(); };
      if (ctx_.options.byDate) {
        searchlight::WalkByDate(ctx_.fileCatalogue, root_.dateChainHead(), MakeDateCutoff(ctx_),
                                record_, visit);
      } else {
        searchlight::WalkByName(ctx_.fileCatalogue, root_.treeRoot(), record_, visit);
      }
      const listing::FileTotals& area = ctx_.totals.area;
      if (area.files > 0) {
        ctx_.renderer->DirectoryTotals(area.files, area.kilobytes);
        CheckListing(ctx_);
      }
    }
    ctx_.fileCatalogue.Close();
    CheckListing(ctx_);
  }

 private:
  // The record just read: filtered, counted and handed to the renderer.
  inline void Take() {
    const searchlight::FileRecord& file = record_;
    // Case-insensitive, as the help screen promises: the search text is upper
    // case and so are the texts it is looked for in.
    if (!search_.FoundIn(file.fileName()) && !search_.FoundIn(file.description())) return;
    // An eighth exactly, as dividing by 8 gives it.
    const double sizeKb = static_cast<double>(file.fileSize()) * 0.125;
    listing::ListingTotals& totals = ctx_.totals;
    if (totals.area.files == 0) ctx_.renderer->SectionHeader(entry_);
    ctx_.renderer->FileEntry(file, sizeKb);
    totals.area.files = Increment(totals.area.files);
    totals.area.kilobytes += sizeKb;
    totals.listing.files = Increment(totals.listing.files);
    totals.listing.kilobytes += sizeKb;
  }

  RunContext& ctx_;
  const searchlight::DirectoryEntry& entry_;
  const UpCasedFinder search_;
  searchlight::RootBlock root_;
  searchlight::FileRecord record_;
};

}  // namespace

void ListDirectory(RunContext& ctx, const searchlight::DirectoryEntry& entry,
                   const std::string& catalogueFileName) {
  ctx.totals.area = {};
  if (entry.accessLevel > ctx.options.MaxAccess()) return;
  AreaWalk(ctx, entry).List(catalogueFileName);
}

void WriteGrandTotal(RunContext& ctx) {
  ctx.renderer->GrandTotal(ctx.totals.listing.files, ctx.totals.listing.kilobytes);
  CheckListing(ctx);
  int err = ctx.listing.Close();
  if (err != 0) StopWithRuntimeError(err, "closing the listing");
}

}  // namespace vortel
