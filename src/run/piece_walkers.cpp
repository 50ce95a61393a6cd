#include "run/piece_walkers.h"

#include <cassert>
#include <system_error>
#include <utility>

#include "platform/prefetch.h"
#include "platform/quiet_thread.h"

namespace vortel {
namespace {

// What one piece may hold before its walk gives up and the area is walked
// as one from there: with a few pieces out, memory stays small.
constexpr std::size_t kMostPieceBytes = std::size_t{2} << 20;
// How far ahead in a run its records are asked for: they lie anywhere.
constexpr std::size_t kRunAhead = 16;

}  // namespace

std::unique_ptr<PieceWalkers> PieceWalkers::Start(const listing::ListingRenderer& renderer,
                                                  unsigned threads) {
  if (threads == 0) return nullptr;
  std::unique_ptr<PieceWalkers> walkers(new PieceWalkers());
  // One maker for each thread, and the last for the run's own.
  for (unsigned i = 0; i <= threads; ++i) {
    std::unique_ptr<listing::EntryMaker> maker = renderer.MakeEntryMaker();
    if (maker == nullptr) return nullptr;
    walkers->makers_.push_back(std::move(maker));
  }
  // A piece for each thread to make, and two made and waiting, so the
  // threads go on while the walk's thread writes.
  for (unsigned i = 0; i < threads + 2; ++i) walkers->slots_.push_back(std::make_unique<Slot>());
  for (unsigned i = 0; i < threads; ++i) {
    listing::EntryMaker* own = walkers->makers_[i].get();
    PieceWalkers* self = walkers.get();
    try {
      walkers->threads_.push_back(platform::StartQuietThread([self, own] { self->Work(*own); }));
    } catch (const std::system_error&) {
      if (walkers->threads_.empty()) return nullptr;
      break;
    }
  }
  return walkers;
}

PieceWalkers::~PieceWalkers() {
  End();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ending_ = true;
  }
  work_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

bool PieceWalkers::Begin(platform::NameFinder& files, const searchlight::DirectoryEntry& area,
                         const searchlight::MappedRecords& records,
                         const searchlight::RecordRules& rules, std::uint64_t mostRecords) {
  for (const auto& maker : makers_) {
    if (!maker->EnterArea(files, area)) return false;
  }
  records_ = records;
  rules_ = rules;
  mostRecords_ = mostRecords;
  next_ = 0;
  given_ = 0;
  stop_.store(false);
  return true;
}

PieceWalkers::Slot& PieceWalkers::Prepare() {
  // A slot still out holds a piece not yet written: reusing it would lose
  // that piece and put the next one out of order.
  assert(!Full());
  Slot& slot = *slots_[given_ % slots_.size()];
  Piece& piece = slot.piece;
  piece.bytes.Clear();
  piece.visited = searchlight::VisitedRecords();
  piece.listed = 0;
  piece.eighths = 0;
  piece.magnitude = 0;
  piece.ownPagesOnly = false;
  piece.whole = false;
  piece.last = searchlight::ChainStep::Holds;
  slot.root = 0;
  slot.run.clear();
  slot.failure = nullptr;
  slot.made.store(0);
  return slot;
}

void PieceWalkers::Queue() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(given_);
  }
  ++given_;
  work_.notify_one();
}

void PieceWalkers::GiveSubtree(std::int32_t root) {
  Prepare().root = root;
  Queue();
}

void PieceWalkers::GiveRun(std::vector<std::int32_t>& run, RunOrder order, std::int32_t next) {
  Slot& slot = Prepare();
  slot.run.swap(run);
  slot.order = order;
  slot.next = next;
  Queue();
}

PieceWalkers::Piece& PieceWalkers::Next() {
  // A piece never given would be waited for for ever.
  assert(Out());
  Slot& slot = *slots_[next_ % slots_.size()];
  // Rather than wait, the run's thread makes a piece no thread has taken
  // yet: on two processors it is half the hands.
  while (slot.made.load(std::memory_order_acquire) == 0) {
    std::size_t index = 0;
    bool taken = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!queue_.empty()) {
        index = queue_.front();
        queue_.pop_front();
        taken = true;
      }
    }
    if (taken) {
      Make(*slots_[index % slots_.size()], *makers_.back());
      ++madeHere_;
      continue;
    }
    slot.made.wait(0, std::memory_order_acquire);
  }
  if (slot.failure != nullptr) {
    std::exception_ptr failure = slot.failure;
    End();
    std::rethrow_exception(failure);
  }
  return slot.piece;
}

void PieceWalkers::End() {
  stop_.store(true);
  std::size_t dropped = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    dropped = queue_.size();
    queue_.clear();
  }
  // The pieces a thread took end soon, as the walks look for the stop; the
  // newest, still queued, are not walked at all.
  for (std::size_t k = next_; k + dropped < given_; ++k) {
    Slot& slot = *slots_[k % slots_.size()];
    while (slot.made.load(std::memory_order_acquire) == 0)
      slot.made.wait(0, std::memory_order_acquire);
  }
  next_ = given_ = 0;
}

void PieceWalkers::Work(listing::EntryMaker& maker) {
  for (;;) {
    std::size_t index = 0;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      work_.wait(lock, [&] { return ending_ || !queue_.empty(); });
      if (ending_) return;
      index = queue_.front();
      queue_.pop_front();
    }
    Make(*slots_[index % slots_.size()], maker);
  }
}

void PieceWalkers::Make(Slot& slot, listing::EntryMaker& maker) {
  try {
    Walk(slot, maker);
  } catch (...) {
    slot.failure = std::current_exception();
  }
  // Sequentially consistent, not only a release: notify_all wakes no one
  // when it sees no waiter counted, and a release store may still be on
  // its way when it looks, while the waiter counts itself and reads the
  // old value (GCC 12's library), so the wake-up was lost now and then.
  slot.made.store(1, std::memory_order_seq_cst);
  slot.made.notify_all();
}

searchlight::ListingOrder PieceWalkers::ListedAs(RunOrder order) {
  switch (order) {
    case RunOrder::Name:
    case RunOrder::NameRight:
      return searchlight::ListingOrder::ByName;
    case RunOrder::Date:
    case RunOrder::DateBack:
      return searchlight::ListingOrder::ByDate;
  }
  return searchlight::ListingOrder::ByName;
}

bool PieceWalkers::ChainHolds(Slot& slot, std::size_t i, const std::uint8_t* at) {
  const std::int32_t next = i + 1 < slot.run.size() ? slot.run[i + 1] : slot.next;
  searchlight::ChainStep step = searchlight::ChainStep::Holds;
  switch (slot.order) {
    case RunOrder::Name:
    case RunOrder::Date:
      return true;
    case RunOrder::DateBack:
      step = searchlight::DateChainStep(at, next);
      break;
    case RunOrder::NameRight:
      step = searchlight::RightChainStep(at, next);
      break;
  }
  slot.piece.last = step;
  return step == searchlight::ChainStep::Holds;
}

void PieceWalkers::Walk(Slot& slot, listing::EntryMaker& maker) {
  Piece& piece = slot.piece;
  // A subtree is walked by name; a run in its own order. A piece whose
  // order is not the area's is the walk as one's to list.
  const searchlight::ListingOrder order =
      slot.root != 0 ? searchlight::ListingOrder::ByName : ListedAs(slot.order);
  if (order != rules_.order) return;
  const searchlight::RecordRules& rules = rules_;
  searchlight::FileRecord file;
  // One record the walk comes to; false to stop the walk.
  const auto take = [&](const std::uint8_t* at) {
    if (stop_.load(std::memory_order_relaxed)) return false;
    file.view = at;
    switch (searchlight::Judge(rules, file)) {
      case searchlight::RecordVerdict::EndWalk:
        return false;
      case searchlight::RecordVerdict::PassOver:
        return true;
      case searchlight::RecordVerdict::List:
        break;
    }
    if (!maker.Make(file, searchlight::SizeInKilobytes(file), piece.bytes)) return false;
    const std::int32_t size = file.fileSize();
    ++piece.listed;
    piece.eighths += size;
    piece.magnitude += size < 0 ? 0u - static_cast<std::uint64_t>(static_cast<std::int64_t>(size))
                                : static_cast<std::uint64_t>(size);
    return piece.bytes.view().size() <= kMostPieceBytes;
  };
  if (slot.root != 0) {
    piece.whole = searchlight::WalkMappedSubtree(
        records_, slot.root, mostRecords_, piece.visited,
        [&](std::int32_t /*n*/, const std::uint8_t* at) { return take(at); });
    return;
  }
  const std::vector<std::int32_t>& run = slot.run;
  // A run of the date chain whose links were followed may lie anywhere:
  // its records ahead are asked for by number, and only a record's own
  // pages are checked.
  bool scattered = false;
  switch (slot.order) {
    case RunOrder::Date:
      scattered = true;
      break;
    case RunOrder::Name:
    case RunOrder::NameRight:
    case RunOrder::DateBack:
      break;
  }
  piece.ownPagesOnly = scattered;
  searchlight::MappedPages pages(records_, scattered);
  for (std::size_t i = 0; i < run.size(); ++i) {
    if (scattered && i + kRunAhead < run.size()) {
      if (const std::uint8_t* ahead = records_.Record(run[i + kRunAhead])) {
        platform::PrefetchRecord(ahead, searchlight::kFileRecordSize);
      }
    }
    const std::uint8_t* at = records_.Record(run[i]);
    if (at == nullptr || !pages.Check(at)) return;
    if (!take(at)) return;
    if (!ChainHolds(slot, i, at)) break;
  }
  piece.whole = true;
}

}  // namespace vortel
