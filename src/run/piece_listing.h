// A long area listed in pieces on threads beside the run's own, byte for
// byte as the walk as one lists it: by name, its tree cut into subtrees or,
// for a chain of right or of left links, into runs of record numbers; by
// date, runs of its date chain. The threads are the run's: started for the
// first area long enough, and kept for the rest.
#pragma once

#include <cstdint>
#include <memory>

#include "listing/renderer.h"
#include "platform/host.h"
#include "run/piece_walkers.h"
#include "searchlight/data_file.h"
#include "searchlight/directory_entry.h"
#include "searchlight/record_rules.h"
#include "searchlight/records.h"
#include "searchlight/subtree_walk.h"

namespace vortel {

// The threads beside the run's own that its pieces and its audit take: as
// many as asked, else one fewer than the processors at hand (the run's
// thread keeps one for itself and the writing), at most 7.
unsigned WorkersBeside(const platform::WalkThreads& want);

// The area's walk, as the pieces hand it what they list.
class AreaPieces {
 public:
  // A record the run's thread read that the rules list.
  virtual void Take(const searchlight::FileRecord& file) = 0;
  // A piece's entries and totals, as its records would have been taken.
  virtual void TakePiece(const PieceWalkers::Piece& piece) = 0;
  // Whether the totals, added a piece of this magnitude (a sum of eighths)
  // at a time, come out as file by file.
  virtual bool TotalsStayExact(std::uint64_t magnitude) const = 0;

 protected:
  ~AreaPieces() = default;
};

// What listing an area in pieces came to.
struct PiecesOutcome {
  enum class End {
    Listed,     // every file of the area listed
    WalkAsOne,  // the area is the walk as one's, past the files listed already
  };
  End end = End::WalkAsOne;
  std::uint64_t listed = 0;  // for WalkAsOne: the files that walk passes over
};

// One area's catalogue and what it is listed by.
struct AreaToCut {
  const searchlight::DirectoryEntry& entry;
  searchlight::DataFile& catalogue;
  const searchlight::RootBlock& root;
  const searchlight::RecordRules& rules;
  bool dateWindow;  // a window may end a walk by date after a few records
};

class PieceListing {
 public:
  // want is read when the first area is cut: the run sets it from its
  // options after it is made.
  explicit PieceListing(const platform::WalkThreads& want) : want_(want) {}

  // Lists the area in pieces where it is one to cut; else nothing is
  // listed and the outcome is the walk as one's. files is asked where the
  // listed files are on disk, renderer makes the pieces' entries.
  PiecesOutcome List(const AreaToCut& cut, platform::NameFinder& files,
                     const listing::ListingRenderer& renderer, AreaPieces& area);

  // Pieces listed on the threads so far, so that a test can tell they ran.
  std::uint64_t PiecesListed() const { return piecesListed_; }
  // The threads, once started; null before, or when none could be.
  const PieceWalkers* Threads() const { return walkers_.get(); }

 private:
  friend class AreaCut;
  PieceWalkers* Walkers(const listing::ListingRenderer& renderer);

  const platform::WalkThreads& want_;
  std::unique_ptr<PieceWalkers> walkers_;
  bool tried_ = false;
  std::uint64_t piecesListed_ = 0;
};

}  // namespace vortel
