#include "run/piece_listing.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "platform/quiet_thread.h"
#include "searchlight/file_catalogue.h"
#include "searchlight/visited_records.h"

namespace vortel {

namespace {
constexpr int kDeepestCut = 16;
constexpr unsigned kMostThreads = 7;
}  // namespace

unsigned WorkersBeside(const platform::WalkThreads& want) {
  if (want.workers >= 0) return static_cast<unsigned>(want.workers);
  const unsigned others = platform::ProcessorsAvailable() - 1;
  return others < kMostThreads ? others : kMostThreads;
}

PieceWalkers* PieceListing::Walkers(const listing::ListingRenderer& renderer) {
  if (!tried_) {
    tried_ = true;
    const unsigned threads = WorkersBeside(want_);
    // With one, the run's thread makes pieces beside it while it waits.
    if (threads >= 1) walkers_ = PieceWalkers::Start(renderer, threads);
  }
  return walkers_.get();
}

// One area cut into pieces: its strategies, each ending in the area listed
// or in the walk as one's, past the files listed so far.
class AreaCut {
 public:
  AreaCut(PieceListing& listing, const AreaToCut& cut, platform::NameFinder& files,
          const listing::ListingRenderer& renderer, AreaPieces& area)
      : listing_(listing),
        want_(listing.want_),
        entry_(cut.entry),
        catalogue_(cut.catalogue),
        root_(cut.root),
        rules_(cut.rules),
        dateWindow_(cut.dateWindow),
        files_(files),
        renderer_(renderer),
        area_(area) {}

  PiecesOutcome List() {
    switch (rules_.order) {
      case searchlight::ListingOrder::ByName:
        return ListInPieces();
      case searchlight::ListingOrder::ByDate:
        return ListByDateInPieces();
    }
    return AsOne(0);
  }

 private:
  static PiecesOutcome AsOne(std::uint64_t listed) {
    return {PiecesOutcome::End::WalkAsOne, listed};
  }

  // The walk by name of a long area in pieces, its subtrees walked on
  // threads beside this one. The walk as one's, with nothing listed, when
  // the area is not one to cut; else listed, or from the first piece out
  // of the plain the walk as one's, each record listed so far passed over.
  PiecesOutcome ListInPieces() {
    const platform::WalkThreads& want = want_;
    searchlight::MappedRecords records;
    PieceWalkers* walkers = nullptr;
    if (!Cuttable(records, walkers)) return AsOne(0);
    // Deep enough for pieces of about the size asked for in a balanced tree.
    int depth = 1;
    while (depth < kDeepestCut && (records.Capacity() >> depth) > want.pieceRecords) ++depth;
    searchlight::VisitedRecords reached;
    std::vector<searchlight::TreePiece> pieces;
    if (!searchlight::SplitTree(records, root_.treeRoot(), depth, reached, pieces)) return AsOne(0);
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
      if (!searchlight::HoldsLeftChain(records, root_.treeRoot())) return AsOne(0);
      return ListLeftChainInRuns(records, *walkers);
    }
    if (!walkers->Begin(files_, entry_, records, rules_, 8 * want.pieceRecords)) return AsOne(0);
    return ListPieces(*walkers, [&](std::uint64_t& listed) {
      std::size_t given = 0;  // the pieces looked at for a subtree to give
      for (const searchlight::TreePiece& piece : pieces) {
        for (; given < pieces.size() && !walkers->Full(); ++given) {
          if (pieces[given].subtree) walkers->GiveSubtree(pieces[given].record);
        }
        if (!piece.subtree) {
          catalogue_.ReadRecord(piece.record, record_);
          if (searchlight::Judge(rules_, record_) == searchlight::RecordVerdict::List) {
            area_.Take(record_);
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
  }

  // Lists pieces with list(listed), which counts the files it lists and
  // says whether they were plain to the end. The threads' walks are ended
  // however it ends; after a piece out of the plain the area is the walk
  // as one's, the files listed passed over.
  template <class List>
  PiecesOutcome ListPieces(PieceWalkers& walkers, List&& list) {
    std::uint64_t listed = 0;  // files listed so far
    bool plain = false;
    try {
      plain = list(listed);
    } catch (...) {
      walkers.End();
      throw;
    }
    walkers.End();
    if (plain) return {PiecesOutcome::End::Listed, listed};
    return AsOne(listed);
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
  PiecesOutcome ListRightChainInRuns(const searchlight::MappedRecords& records,
                                     PieceWalkers& walkers) {
    const platform::WalkThreads& want = want_;
    const std::int32_t first = root_.treeRoot();
    const auto last = static_cast<std::int32_t>(
        std::min<std::uint64_t>(records.Capacity(), std::numeric_limits<std::int32_t>::max()));
    if (first > last) return AsOne(0);
    if (!walkers.Begin(files_, entry_, records, rules_, 0)) return AsOne(0);
    return ListPieces(walkers, [&](std::uint64_t& listed) {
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
  }

  // A chain of left links from the root down to record 1, every link read
  // already: its records listed in runs from record 1 up. Listed before its
  // links were read, a chain broken above record 1 would list records the
  // tree does not reach.
  PiecesOutcome ListLeftChainInRuns(const searchlight::MappedRecords& records,
                                    PieceWalkers& walkers) {
    const platform::WalkThreads& want = want_;
    const std::int32_t root = root_.treeRoot();
    if (!walkers.Begin(files_, entry_, records, rules_, 0)) return AsOne(0);
    return ListPieces(walkers, [&](std::uint64_t& listed) {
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
  PiecesOutcome ListByDateInPieces() {
    if (dateWindow_) return AsOne(0);
    const platform::WalkThreads& want = want_;
    searchlight::MappedRecords records;
    PieceWalkers* walkers = nullptr;
    if (!Cuttable(records, walkers)) return AsOne(0);
    // A chain that runs from each record to the one before it (uploads in
    // the order they came) is taken to go on so, and each run checks it;
    // any other has its links taken in one pass and followed here.
    const std::int32_t head = root_.dateChainHead();
    const bool back = searchlight::StepsBack(records, head);
    std::vector<std::int32_t> links;
    if (!back) {
      links = catalogue_.DateLinks(WorkersBeside(want_));
      if (links.empty()) return AsOne(0);
    }
    if (!walkers->Begin(files_, entry_, records, rules_, 0)) return AsOne(0);
    return ListPieces(*walkers, [&](std::uint64_t& listed) {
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
  }

  // Whether the area is one to list in pieces: its catalogue mapped, long
  // enough, and threads at hand.
  bool Cuttable(searchlight::MappedRecords& records, PieceWalkers*& walkers) {
    const std::optional<searchlight::MappedRecords> mapped = catalogue_.MappedFileRecords();
    if (!mapped || mapped->Capacity() < want_.from) return false;
    records = *mapped;
    walkers = listing_.Walkers(renderer_);
    return walkers != nullptr;
  }

  // Whether a piece can be listed as it is: walked whole, its catalogue not
  // cut short since (nor shorter than mapped, for a piece that did not
  // check for it), and its sizes such that the totals come out as they do
  // file by file.
  bool Plain(const PieceWalkers::Piece& piece) const {
    return piece.whole && (!piece.ownPagesOnly || catalogue_.StillFullLength()) &&
           !catalogue_.MappingCut() && area_.TotalsStayExact(piece.magnitude);
  }

  void TakePiece(const PieceWalkers::Piece& piece) {
    ++listing_.piecesListed_;
    area_.TakePiece(piece);
  }

  PieceListing& listing_;
  const platform::WalkThreads& want_;
  const searchlight::DirectoryEntry& entry_;
  searchlight::DataFile& catalogue_;
  const searchlight::RootBlock& root_;
  const searchlight::RecordRules& rules_;
  const bool dateWindow_;
  platform::NameFinder& files_;
  const listing::ListingRenderer& renderer_;
  AreaPieces& area_;
  searchlight::FileRecord record_;  // a record of the top of a cut tree
};

PiecesOutcome PieceListing::List(const AreaToCut& cut, platform::NameFinder& files,
                                 const listing::ListingRenderer& renderer, AreaPieces& area) {
  return AreaCut(*this, cut, files, renderer, area).List();
}

}  // namespace vortel
