#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "listing/documents/html_parts.h"
#include "run/options.h"
#include "run/piece_listing.h"
#include "run/run_context.h"
#include "run/run_steps.h"
#include "searchlight/file_catalogue.h"
#include "support/text.h"

namespace vortel {
namespace {

searchlight::DateCutoff MakeDateCutoff(const RunContext& ctx) {
  searchlight::DateCutoff result;
  DayNumberToDmy(DateWindowStart(ctx.options, ctx.clock), result.day, result.month, result.year);
  return result;
}

// The walk of one area: what it reads and finds belongs to it and ends with
// it. Only the totals are the run's, as the stop report needs them.
class AreaWalk final : public AreaPieces {
 public:
  AreaWalk(RunContext& ctx, const searchlight::DirectoryEntry& entry)
      : ctx_(ctx),
        entry_(entry),
        search_(ctx.options.searchText),
        rules_{ctx.options.byDate ? searchlight::ListingOrder::ByDate
                                  : searchlight::ListingOrder::ByName,
               MakeDateCutoff(ctx), &search_} {}

  void List(const std::string& catalogueFileName) {
    searchlight::OpenFileCatalogue(ctx_.fileCatalogue, CutText(catalogueFileName), root_);
    if (root_.treeRoot() != 0 || root_.dateChainHead() != 0) {
      const PiecesOutcome pieces = ctx_.pieces.List({entry_, ctx_.fileCatalogue, root_, rules_,
                                                     DateWindowStart(ctx_.options, ctx_.clock) > 0},
                                                    ctx_.host.files, *ctx_.renderer, *this);
      if (pieces.end == PiecesOutcome::End::WalkAsOne) WalkAgain(pieces.listed);
      ctx_.fileCatalogue.CheckStillWhole();
      const listing::FileTotals& area = ctx_.totals.area;
      if (area.files > 0) {
        ctx_.renderer->DirectoryTotals(area.files, area.kilobytes);
        CheckListing(ctx_);
      }
    }
    ctx_.fileCatalogue.Close();
    CheckListing(ctx_);
  }

  void Take(const searchlight::FileRecord& file) override {
    Take(file, searchlight::SizeInKilobytes(file));
  }

  // A piece's entries and totals, as its records would have been taken.
  void TakePiece(const PieceWalkers::Piece& piece) override {
    if (piece.listed == 0) return;
    if (ctx_.totals.area.files == 0) ctx_.renderer->SectionHeader(entry_);
    ctx_.renderer->EntriesMadeElsewhere(piece.bytes.view());
    CheckListing(ctx_);
    Count(piece.listed, static_cast<double>(piece.eighths) * 0.125);
  }

 private:
  // The walk as one, the first files it lists passed over: they are the
  // ones listed already, as that walk reaches them in the same order.
  void WalkAgain(std::uint64_t listed) {
    std::uint64_t over = listed;
    searchlight::WalkListing(ctx_.fileCatalogue, root_, rules_, record_, [&] {
      if (over > 0) {
        --over;
        return;
      }
      Take();
    });
  }

  // Files listed, added to the area's totals and the listing's.
  void Count(std::uint32_t files, double sizeKb) {
    listing::ListingTotals& totals = ctx_.totals;
    totals.area.files =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(totals.area.files) + files);
    totals.area.kilobytes += sizeKb;
    totals.listing.files =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(totals.listing.files) + files);
    totals.listing.kilobytes += sizeKb;
  }

  // Whether the totals, added a piece at a time, come out as file by file:
  // sums of eighths stay exact while they stay below 2^53 eighths.
  bool TotalsStayExact(std::uint64_t magnitude) const override {
    constexpr double kExactEighths = 4503599627370496.0;  // 2^52, a margin below 2^53
    const double eighths = static_cast<double>(magnitude);
    const listing::ListingTotals& totals = ctx_.totals;
    return eighths < kExactEighths &&
           std::abs(totals.listing.kilobytes) * 8.0 + eighths < kExactEighths &&
           std::abs(totals.area.kilobytes) * 8.0 + eighths < kExactEighths;
  }

  // The record just read, which the rules list: counted and handed to the
  // renderer.
  inline void Take() { Take(record_, searchlight::SizeInKilobytes(record_)); }
  inline void Take(const searchlight::FileRecord& file, double sizeKb) {
    if (ctx_.totals.area.files == 0) ctx_.renderer->SectionHeader(entry_);
    ctx_.renderer->FileEntry(file, sizeKb);
    Count(1, sizeKb);
  }

  RunContext& ctx_;
  const searchlight::DirectoryEntry& entry_;
  const UpCasedFinder search_;
  const searchlight::RecordRules rules_;
  searchlight::RootBlock root_;
  searchlight::FileRecord record_;
};

}  // namespace

void ListDirectory(RunContext& ctx, const searchlight::DirectoryEntry& entry,
                   const std::string& catalogueFileName) {
  ctx.totals.area = {};
  if (entry.accessLevel > ctx.options.MaxAccess()) return;
  ctx.renderer->AreaBegun(entry, catalogueFileName);
  try {
    AreaWalk(ctx, entry).List(catalogueFileName);
  } catch (const RunStop& stop) {
    if (!PassOverArea(ctx, entry, stop)) throw;
  }
}

void WriteGrandTotal(RunContext& ctx) {
  ctx.renderer->GrandTotal(ctx.totals.listing.files, ctx.totals.listing.kilobytes);
  CheckListing(ctx);
  if (platform::HostStatus status = ctx.listing.Close(); !status.ok())
    platform::StopWithHostFailure(status, "closing the listing");
  ctx.renderer->Closed();
  if (ctx.format == ListingFormat::Html &&
      ctx.totals.listing.files > listing::html::kFilesOnOnePage) {
    Warn(ctx, "the page lists " + GroupedNumber(ctx.totals.listing.files) +
                  " files; browsers grow slow past " +
                  GroupedNumber(listing::html::kFilesOnOnePage) +
                  " files on one page, and --site=DIR splits the listing into pages");
  }
}

}  // namespace vortel
