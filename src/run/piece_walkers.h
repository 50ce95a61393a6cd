// Threads that walk pieces of a long area (the subtrees of its tree by
// name, or runs of its date chain), each into a piece of listing of its
// own, while the walk's thread writes the pieces out in order. A few
// pieces are out at a time, so what is held does not grow with the board.
#pragma once

#include <atomic>
#include <cassert>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "listing/renderer.h"
#include "searchlight/record_rules.h"
#include "searchlight/subtree_walk.h"
#include "searchlight/visited_records.h"
#include "support/chunk_buffer.h"
#include "support/text.h"

namespace vortel {

class PieceWalkers {
 public:
  // What one piece's walk made.
  struct Piece {
    ChunkBuffer bytes;                    // its entries
    searchlight::VisitedRecords visited;  // a subtree's records
    std::uint32_t listed = 0;             // files listed
    std::int64_t eighths = 0;             // their sizes, in eighths of a kilobyte
    std::uint64_t magnitude = 0;          // the sum of the sizes' magnitudes
    // Walked to its end, nothing out of the plain, and no record that ends
    // the walk met.
    bool whole = false;
    // Only its records' own pages checked: plain only while the file is
    // still as long as it was mapped.
    bool ownPagesOnly = false;
    // How a run taken to be a chain ended: at a record that ends the chain,
    // or at one that leads elsewhere (the walk as one's to follow). Its walk
    // stops after that record.
    searchlight::ChainStep last = searchlight::ChainStep::Holds;
  };

  // How a run's records are walked.
  // A chain taken to be one is checked in the order it is listed, so no
  // record is listed before the links that lead to it are seen.
  enum class RunOrder {
    Name,       // in name order, records whose links were checked
    NameRight,  // a tree taken to be a chain of right links, each to the next record
    Date,       // down a date chain whose links were followed
    DateBack,   // down a date chain taken to run from each record to the one before
  };
  // The listing order whose rules a run's records are judged by.
  static searchlight::ListingOrder ListedAs(RunOrder order);

  // Threads making the renderer's entries, the run's thread making them
  // too while it would wait; null when the renderer makes them only itself
  // or no thread could be started.
  static std::unique_ptr<PieceWalkers> Start(const listing::ListingRenderer& renderer,
                                             unsigned threads);
  PieceWalkers(const PieceWalkers&) = delete;
  PieceWalkers& operator=(const PieceWalkers&) = delete;
  ~PieceWalkers();

  // Pieces of records of the area follow, listing the files the rules
  // list (the area's, as its walk as one has them: a piece whose order is
  // not theirs lists nothing and is not whole); a subtree's walk that
  // reaches more than mostRecords records gives up. False when the makers
  // cannot make this area's entries.
  bool Begin(platform::NameFinder& files, const searchlight::DirectoryEntry& area,
             const searchlight::MappedRecords& records, const searchlight::RecordRules& rules,
             std::uint64_t mostRecords);
  // Whether every piece is out: the oldest must be taken before another
  // is given.
  bool Full() const { return given_ - next_ == slots_.size(); }
  // Whether a piece given is not yet taken.
  bool Out() const { return given_ != next_; }
  // The next piece: the subtree at root, walked by name.
  void GiveSubtree(std::int32_t root);
  // The next piece: these records in this order (taken from run). A run
  // taken to be a chain checks each record's link to the next (the last's
  // to next).
  void GiveRun(std::vector<std::int32_t>& run, RunOrder order, std::int32_t next = 0);
  // The oldest piece given, once it is made; the first failure of a thread
  // (memory exhausted) is thrown here.
  Piece& Next();
  // Done with the piece Next gave.
  void Release() {
    assert(Out());
    ++next_;
  }
  // Stops the walks still out and waits for them: the area is listed
  // otherwise from here, or it has ended.
  void End();
  // Pieces the run's thread made itself, so far.
  std::uint64_t MadeHere() const { return madeHere_; }

 private:
  struct Slot {
    Piece piece;
    std::int32_t root = 0;          // a subtree's
    std::vector<std::int32_t> run;  // or a run's records
    RunOrder order = RunOrder::NameRight;
    std::int32_t next = 0;  // where the last record of a DateBack run leads
    std::exception_ptr failure;
    std::atomic<std::uint32_t> made{0};
  };

  PieceWalkers() = default;
  Slot& Prepare();
  void Queue();
  void Work(listing::EntryMaker& maker);
  // Walks the slot's piece and marks it made, with any failure in it.
  void Make(Slot& slot, listing::EntryMaker& maker);
  void Walk(Slot& slot, listing::EntryMaker& maker);
  // Whether the run's record i, at `at`, links as its run takes it to.
  static bool ChainHolds(Slot& slot, std::size_t i, const std::uint8_t* at);

  std::vector<std::unique_ptr<listing::EntryMaker>> makers_;
  std::vector<std::thread> threads_;
  std::vector<std::unique_ptr<Slot>> slots_;  // piece k in slot k % size
  searchlight::MappedRecords records_;
  searchlight::RecordRules rules_;
  std::uint64_t mostRecords_ = 0;
  std::size_t next_ = 0;   // the piece Next gives
  std::size_t given_ = 0;  // pieces given so far
  std::uint64_t madeHere_ = 0;
  std::atomic<bool> stop_{false};

  std::mutex mutex_;
  std::condition_variable work_;
  std::deque<std::size_t> queue_;  // pieces for the threads, oldest first
  bool ending_ = false;
};

}  // namespace vortel
