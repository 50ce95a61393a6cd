/*
 * Walks subtrees of records on several threads and hands the finished pieces back in the order of
 * their roots. Begin queues as many roots as there are slots; a worker takes an index, fills that
 * slot's piece and marks it made. The caller alternates Next, which waits for the oldest piece,
 * with Release, which gives its slot to a further root. The mutex guards the queue, while a slot's
 * made flag hands over the piece itself.
 */
#include "run/subtree_walkers.h"

#include <system_error>
#include <utility>

#include "platform/quiet_thread.h"

namespace vortel {
namespace {

// What one piece may hold before its walk gives up and the area is walked
// as one from there: with a few pieces out, memory stays small.
constexpr std::size_t kMostPieceBytes = std::size_t{2} << 20;

}  // namespace

// Null when no threads are asked for, the renderer gives no entry maker, or not one thread starts;
// a later thread's failure just leaves fewer workers.
std::unique_ptr<SubtreeWalkers> SubtreeWalkers::Start(const listing::ListingRenderer& renderer,
                                                      unsigned threads) {
  if (threads == 0) return nullptr;
  std::unique_ptr<SubtreeWalkers> walkers(new SubtreeWalkers());
  for (unsigned i = 0; i < threads; ++i) {
    std::unique_ptr<listing::EntryMaker> maker = renderer.MakeEntryMaker();
    if (maker == nullptr) return nullptr;
    walkers->makers_.push_back(std::move(maker));
  }
  // A piece for each thread to make, and as many made and waiting, so the
  // threads go on while the walk's thread writes.
  for (unsigned i = 0; i < 2 * threads + 1; ++i) walkers->slots_.push_back(std::make_unique<Slot>());
  for (const auto& maker : walkers->makers_) {
    listing::EntryMaker* own = maker.get();
    SubtreeWalkers* self = walkers.get();
    try {
      walkers->threads_.push_back(platform::StartQuietThread([self, own] { self->Work(*own); }));
    } catch (const std::system_error&) {
      if (walkers->threads_.empty()) return nullptr;
      break;
    }
  }
  return walkers;
}

SubtreeWalkers::~SubtreeWalkers() {
  End();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ending_ = true;
  }
  work_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

// An earlier batch must be finished or ended first, since workers read these fields without the
// lock. The search is kept by address and must outlive the walks.
void SubtreeWalkers::Begin(const searchlight::MappedRecords& records, const UpCasedFinder& search,
                           std::vector<std::int32_t> roots, std::uint64_t mostRecords) {
  records_ = records;
  mostRecords_ = mostRecords;
  search_ = &search;
  roots_ = std::move(roots);
  next_ = 0;
  queued_ = 0;
  stop_.store(false);
  while (queued_ < roots_.size() && queued_ < slots_.size()) Queue(queued_++);
}

void SubtreeWalkers::Queue(std::size_t index) {
  Slot& slot = *slots_[index % slots_.size()];
  Piece& piece = slot.piece;
  piece.bytes.Clear();
  piece.visited = searchlight::VisitedRecords();
  piece.walked = 0;
  piece.listed = 0;
  piece.eighths = 0;
  piece.magnitude = 0;
  piece.whole = false;
  slot.failure = nullptr;
  slot.made.store(0);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Queued only after the slot is reset: from here on a worker may write to it.
    queue_.push_back(index);
  }
  work_.notify_one();
}

SubtreeWalkers::Piece& SubtreeWalkers::Next() {
  Slot& slot = *slots_[next_ % slots_.size()];
  while (slot.made.load(std::memory_order_acquire) == 0) slot.made.wait(0, std::memory_order_acquire);
  if (slot.failure != nullptr) {
    std::exception_ptr failure = slot.failure;
    // The other walks are stopped and waited for before the worker's exception reaches the caller.
    End();
    std::rethrow_exception(failure);
  }
  return slot.piece;
}

// The reference Next gave is spent after this: with 5 slots, releasing piece 0 queues piece 5,
// which reuses slot 0.
void SubtreeWalkers::Release() {
  ++next_;
  if (queued_ < roots_.size()) Queue(queued_++);
}

void SubtreeWalkers::End() {
  stop_.store(true);
  std::size_t dropped = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Indexes are taken in order, so the dropped ones are the last: with next_ 3, queued_ 8 and 2
    // dropped, pieces 3 to 5 are waited for. Only then may roots_ be cleared.
    dropped = queue_.size();
    queue_.clear();
  }
  // The pieces a thread took end soon, as the walks look for the stop; the
  // ones still queued are not walked at all.
  for (std::size_t k = next_; k + dropped < queued_; ++k) {
    Slot& slot = *slots_[k % slots_.size()];
    while (slot.made.load(std::memory_order_acquire) == 0) slot.made.wait(0, std::memory_order_acquire);
  }
  next_ = queued_ = 0;
  roots_.clear();
}

void SubtreeWalkers::Work(listing::EntryMaker& maker) {
  for (;;) {
    std::size_t index = 0;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      work_.wait(lock, [&] { return ending_ || !queue_.empty(); });
      if (ending_) return;
      index = queue_.front();
      queue_.pop_front();
    }
    Slot& slot = *slots_[index % slots_.size()];
    try {
      Walk(index, maker);
    } catch (...) {
      slot.failure = std::current_exception();
    }
    // Set after a failure too, or Next and End would wait forever.
    slot.made.store(1, std::memory_order_release);
    slot.made.notify_all();
  }
}

void SubtreeWalkers::Walk(std::size_t index, listing::EntryMaker& maker) {
  Piece& piece = slots_[index % slots_.size()]->piece;
  const UpCasedFinder& search = *search_;
  searchlight::FileRecord file;
  piece.whole = searchlight::WalkMappedSubtree(
      records_, roots_[index], mostRecords_, piece.visited, [&](const std::uint8_t* at) {
        if (stop_.load(std::memory_order_relaxed)) return false;
        ++piece.walked;
        file.view = at;
        if (!ListedBySearch(search, file)) return true;
        maker.Make(file, SizeInKilobytes(file), piece.bytes);
        const std::int32_t size = file.fileSize();
        ++piece.listed;
        piece.eighths += size;
        // Widened before it is negated, so -2147483648 adds 2147483648 instead of overflowing 32
        // bits.
        piece.magnitude += size < 0 ? 0u - static_cast<std::uint64_t>(static_cast<std::int64_t>(size))
                                    : static_cast<std::uint64_t>(size);
        // Tested after the entry is added, so a piece can exceed the limit by one entry.
        return piece.bytes.view().size() <= kMostPieceBytes;
      });
}

}  // namespace vortel
