#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "listing/html_parts.h"
#include "platform/quiet_thread.h"
#include "run/options.h"
#include "run/piece_walkers.h"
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
class AreaWalk {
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
      bool listed = false;
      switch (rules_.order) {
        case searchlight::ListingOrder::ByName:
          listed = ListInPieces();
          break;
        case searchlight::ListingOrder::ByDate:
          listed = ListByDateInPieces();
          break;
      }
      if (!listed) WalkAgain(0);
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

 private:
  // The walk by name of a long area in pieces, its subtrees walked on
  // threads beside this one. False when the area is not one to cut, and
  // nothing is listed; true when it is listed, or from the first piece out of
  // the plain, walked as one again, each record listed so far passed over.
  bool ListInPieces() {
    const platform::WalkThreads& want = ctx_.host.walkThreads;
    searchlight::MappedRecords records;
    PieceWalkers* walkers = nullptr;
    if (!Cuttable(records, walkers)) return false;
    // Deep enough for pieces of about the size asked for in a balanced tree.
    int depth = 1;
    while (depth < kDeepestCut && (records.Capacity() >> depth) > want.pieceRecords) ++depth;
    searchlight::VisitedRecords reached;
    std::vector<searchlight::TreePiece> pieces;
    if (!searchlight::SplitTree(records, root_.treeRoot(), depth, reached, pieces)) return false;
    std::size_t subtrees = 0;
    for (const searchlight::TreePiece& piece : pieces) subtrees += piece.subtree ? 1 : 0;
    // A tree far from balanced has few subtrees at the cut, and one of them
    // holds nearly all. A chain of right links, each to the next record, is
    // listed in runs of the records it is taken to hold; a chain of left
    // links, each to the one before, once all its links are read; any other
    // is walked as one, as fast as the pieces would list it. A piece that turns out
    // much larger than asked for, after a short way, has the area walked as
    // one too.
    if (subtrees * 2 < (std::size_t{1} << depth)) {
      if (searchlight::RunsRight(records, root_.treeRoot()))
        return ListRightChainInRuns(records, *walkers);
      return searchlight::HoldsLeftChain(records, root_.treeRoot()) &&
             ListLeftChainInRuns(records, *walkers);
    }
    if (!walkers->Begin(ctx_.host.files, entry_, records, rules_, 8 * want.pieceRecords))
      return false;
    ListPieces(*walkers, [&](std::uint64_t& listed) {
      std::size_t given = 0;  // the pieces looked at for a subtree to give
      for (const searchlight::TreePiece& piece : pieces) {
        for (; given < pieces.size() && !walkers->Full(); ++given) {
          if (pieces[given].subtree) walkers->GiveSubtree(pieces[given].record);
        }
        if (!piece.subtree) {
          ctx_.fileCatalogue.ReadRecord(piece.record, record_);
          if (searchlight::Judge(rules_, record_) == searchlight::RecordVerdict::List) {
            Take();
            ++listed;
          }
          continue;
        }
        PieceWalkers::Piece& made = walkers->Next();
        // A piece that met the top, an earlier piece or itself, or that
        // stopped, is the walk as one's to list.
        if (!Plain(made) || made.visited.Meets(reached)) return false;
        TakePiece(made);
        reached.Add(made.visited);
        listed += made.listed;
        walkers->Release();
      }
      return true;
    });
    return true;
  }

  // Lists pieces with list(listed), which counts the files it lists and
  // says whether they were plain to the end. The threads' walks are ended
  // however it ends; after a piece out of the plain the area is walked
  // again as one, the files listed passed over.
  template <class List>
  void ListPieces(PieceWalkers& walkers, List&& list) {
    std::uint64_t listed = 0;  // files listed so far
    bool plain = false;
    try {
      plain = list(listed);
    } catch (...) {
      walkers.End();
      throw;
    }
    walkers.End();
    if (plain) return;
    WalkAgain(listed);
  }

  // The oldest run given, listed, where the runs are taken to be a chain:
  // false when the chain is not as they took it; ended when it ends there.
  bool TakeOldestRun(PieceWalkers& walkers, std::uint64_t& listed, bool& ended) {
    PieceWalkers::Piece& made = walkers.Next();
    if (!Plain(made) || made.last == searchlight::ChainStep::Turns) return false;
    TakePiece(made);
    listed += made.listed;
    walkers.Release();
    ended = made.last == searchlight::ChainStep::Ends;
    return true;
  }

  // A chain of right links listed in runs of the records it is taken to
  // hold, from the root to the file's last record. Each run checks its
  // records' links in the order it lists them, so the area is listed as
  // the tree is, or walked again as one.
  bool ListRightChainInRuns(const searchlight::MappedRecords& records, PieceWalkers& walkers) {
    const platform::WalkThreads& want = ctx_.host.walkThreads;
    const std::int32_t first = root_.treeRoot();
    const auto last = static_cast<std::int32_t>(
        std::min<std::uint64_t>(records.Capacity(), std::numeric_limits<std::int32_t>::max()));
    if (first > last) return false;
    if (!walkers.Begin(ctx_.host.files, entry_, records, rules_, 0)) return false;
    ListPieces(walkers, [&](std::uint64_t& listed) {
      std::vector<std::int32_t> run;
      bool ended = false;
      std::int64_t n = first;
      while (!ended && n <= last) {
        while (run.size() < want.pieceRecords && n <= last)
          run.push_back(static_cast<std::int32_t>(n++));
        if (walkers.Full() && !TakeOldestRun(walkers, listed, ended)) return false;
        if (ended) break;
        walkers.GiveRun(run, PieceWalkers::RunOrder::NameRight,
                        n <= last ? static_cast<std::int32_t>(n) : 0);
      }
      while (!ended && walkers.Out()) {
        if (!TakeOldestRun(walkers, listed, ended)) return false;
      }
      return true;
    });
    return true;
  }

  // A chain of left links from the root down to record 1, every link read
  // already: its records listed in runs from record 1 up. Listed before its
  // links were read, a chain broken above record 1 would list records the
  // tree does not reach.
  bool ListLeftChainInRuns(const searchlight::MappedRecords& records, PieceWalkers& walkers) {
    const platform::WalkThreads& want = ctx_.host.walkThreads;
    const std::int32_t root = root_.treeRoot();
    if (!walkers.Begin(ctx_.host.files, entry_, records, rules_, 0)) return false;
    ListPieces(walkers, [&](std::uint64_t& listed) {
      std::vector<std::int32_t> run;
      for (std::int64_t n = 1; n <= root;) {
        while (run.size() < want.pieceRecords && n <= root)
          run.push_back(static_cast<std::int32_t>(n++));
        if (walkers.Full() && !TakeOldest(walkers, listed)) return false;
        walkers.GiveRun(run, PieceWalkers::RunOrder::Name);
      }
      while (walkers.Out()) {
        if (!TakeOldest(walkers, listed)) return false;
      }
      return true;
    });
    return true;
  }

  // The oldest piece given, listed; false when it is out of the plain.
  bool TakeOldest(PieceWalkers& walkers, std::uint64_t& listed) {
    PieceWalkers::Piece& made = walkers.Next();
    if (!Plain(made)) return false;
    TakePiece(made);
    listed += made.listed;
    walkers.Release();
    return true;
  }

  // The same for the walk by date: runs of the date chain, whose links are
  // taken in one pass and followed here, listed on the threads. Only without
  // a date window, which may end the walk after its first few records: then
  // no file is dated before the walk's cutoff.
  bool ListByDateInPieces() {
    if (DateWindowStart(ctx_.options, ctx_.clock) > 0) return false;
    const platform::WalkThreads& want = ctx_.host.walkThreads;
    searchlight::MappedRecords records;
    PieceWalkers* walkers = nullptr;
    if (!Cuttable(records, walkers)) return false;
    // A chain that runs from each record to the one before it (uploads in
    // the order they came) is taken to go on so, and each run checks it;
    // any other has its links taken in one pass and followed here.
    const std::int32_t head = root_.dateChainHead();
    const bool back = searchlight::StepsBack(records, head);
    std::vector<std::int32_t> links;
    if (!back) {
      links = ctx_.fileCatalogue.DateLinks();
      if (links.empty()) return false;
    }
    if (!walkers->Begin(ctx_.host.files, entry_, records, rules_, 0)) return false;
    ListPieces(*walkers, [&](std::uint64_t& listed) {
      searchlight::VisitedRecords reached;
      std::vector<std::int32_t> run;
      bool ended = false;  // a run that stepped back found the chain's end
      std::int32_t n = head;
      while (!ended) {
        while (run.size() < want.pieceRecords && n > 0) {
          if (back) {
            run.push_back(n--);
            continue;
          }
          // A link past the records taken, or to a record reached before,
          // is the walk as one's to tell about, once what comes before it
          // is listed.
          if (static_cast<std::size_t>(n) > links.size() || !reached.Mark(n)) return false;
          run.push_back(n);
          n = links[static_cast<std::size_t>(n) - 1];
        }
        if (run.empty()) break;
        if (walkers->Full() && !TakeOldestRun(*walkers, listed, ended)) return false;
        if (ended) break;
        walkers->GiveRun(run,
                         back ? PieceWalkers::RunOrder::DateBack : PieceWalkers::RunOrder::Date,
                         n > 0 ? n : 0);
      }
      while (!ended && walkers->Out()) {
        if (!TakeOldestRun(*walkers, listed, ended)) return false;
      }
      return true;
    });
    return true;
  }

  // Whether the area is one to list in pieces: its catalogue mapped, long
  // enough, and threads at hand.
  bool Cuttable(searchlight::MappedRecords& records, PieceWalkers*& walkers) {
    if (!ctx_.fileCatalogue.MappedFileRecords(records) ||
        records.Capacity() < ctx_.host.walkThreads.from) {
      return false;
    }
    walkers = Walkers();
    return walkers != nullptr;
  }

  // Whether a piece can be listed as it is: walked whole, its catalogue not
  // cut short since (nor shorter than mapped, for a piece that did not
  // check for it), and its sizes such that the totals come out as they do
  // file by file.
  bool Plain(const PieceWalkers::Piece& piece) const {
    return piece.whole && (!piece.ownPagesOnly || ctx_.fileCatalogue.StillFullLength()) &&
           !ctx_.fileCatalogue.MappingCut() && TotalsStayExact(piece.magnitude);
  }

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

  // A piece's entries and totals, as its records would have been taken.
  void TakePiece(const PieceWalkers::Piece& piece) {
    ++ctx_.piecesListed;
    if (piece.listed == 0) return;
    if (ctx_.totals.area.files == 0) ctx_.renderer->SectionHeader(entry_);
    ctx_.renderer->EntriesMadeElsewhere(piece.bytes.view());
    CheckListing(ctx_);
    Count(piece.listed, static_cast<double>(piece.eighths) * 0.125);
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
  bool TotalsStayExact(std::uint64_t magnitude) const {
    constexpr double kExactEighths = 4503599627370496.0;  // 2^52, a margin below 2^53
    const double eighths = static_cast<double>(magnitude);
    const listing::ListingTotals& totals = ctx_.totals;
    return eighths < kExactEighths &&
           std::abs(totals.listing.kilobytes) * 8.0 + eighths < kExactEighths &&
           std::abs(totals.area.kilobytes) * 8.0 + eighths < kExactEighths;
  }

  PieceWalkers* Walkers() {
    if (!ctx_.pieceWalkersTried) {
      ctx_.pieceWalkersTried = true;
      const int want = ctx_.host.walkThreads.workers;
      // The walk keeps a processor for itself and the writing.
      const unsigned others = platform::ProcessorsAvailable() - 1;
      const unsigned threads =
          want >= 0 ? static_cast<unsigned>(want) : (others < kMostThreads ? others : kMostThreads);
      // With one, the run's thread makes pieces beside it while it waits.
      if (threads >= 1) ctx_.pieceWalkers = PieceWalkers::Start(*ctx_.renderer, threads);
    }
    return ctx_.pieceWalkers.get();
  }

  static constexpr int kDeepestCut = 16;
  static constexpr unsigned kMostThreads = 7;

  // The record just read, which the rules list: counted and handed to the
  // renderer.
  inline void Take() {
    const searchlight::FileRecord& file = record_;
    const double sizeKb = searchlight::SizeInKilobytes(file);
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
  int err = ctx.listing.Close();
  if (err != 0) StopWithRuntimeError(err, "closing the listing");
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
