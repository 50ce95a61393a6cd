#include "searchlight/record_sources.h"

#include <cassert>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>

#include "platform/quiet_thread.h"

namespace vortel::searchlight {

namespace {

std::uint64_t PageUp(std::uint64_t position, std::uint64_t page) {
  return (position + page - 1) / page * page;
}

// Whether count bytes at position, not all held in the window, continue a
// walk through it: they start within it or right at its end, or end right
// at or within its start.
bool Continues(std::uint64_t start, std::size_t length, std::uint64_t position, std::size_t count) {
  if (length == 0) return false;
  return (position >= start && position <= start + length) ||
         (position < start && position + count >= start);
}

}  // namespace

SeekReadSource::Outcome SeekReadSource::Read(platform::CatalogueReader& reader,
                                             platform::FileHandle handle, std::uint64_t position,
                                             std::uint8_t* buffer, std::size_t count,
                                             std::size_t skip) {
  int err = reader.Seek(handle, position);
  if (err != 0) return {Step::SeekFailed, err};
  std::size_t got = 0;
  err = reader.Read(handle, buffer, count, got);
  if (err != 0) return {Step::ReadFailed, err};
  if (got != count) return {Step::Short, 0};
  std::uint8_t spill[4096];
  while (skip > 0) {
    const std::size_t chunk = std::min(skip, sizeof spill);
    err = reader.Read(handle, spill, chunk, got);
    if (err != 0) return {Step::ReadFailed, err};
    if (got != chunk) return {Step::Short, 0};
    skip -= chunk;
  }
  return {};
}

Fetch WindowedSource::Copy(std::uint64_t position, std::uint8_t* buffer, std::size_t count,
                           std::size_t needed) {
  if (noWindows_) return Fetch::NotHere;
  const std::uint64_t p = position;
  const Window* held = run_.Holds(p, needed) ? &run_ : (jump_.Holds(p, needed) ? &jump_ : nullptr);
  if (held == nullptr) {
    // A record that touches what is held continues a run: a large block is
    // read in the direction the walk goes. Any other record is a jump (a
    // walk down into a subtree): only the pages it lies on are read.
    const bool afterRun = Continues(run_.start, run_.length, p, needed);
    const bool afterJump = !afterRun && Continues(jump_.start, jump_.length, p, needed);
    Window* into = &jump_;
    std::uint64_t start = p - p % kBlockSize;
    std::uint64_t size = PageUp(p + needed, kBlockSize) - start;
    bool backwards = false;
    if (afterRun || afterJump) {
      into = &run_;
      const std::uint64_t from = afterRun ? run_.start : jump_.start;
      if (p < from) {
        const std::uint64_t end = PageUp(p + needed, kBlockSize);
        start = end > kRunSize ? end - kRunSize : 0;
        backwards = true;
      }
      size = kRunSize;
    }
    into->backwards = backwards;
    if (into->bytes == nullptr) {
      into->capacity = into == &run_ ? kRunSize : kJumpSize;
      into->bytes = std::make_unique<std::uint8_t[]>(into->capacity);
    }
    // The pages a record lies on always fit the window it is read into.
    assert(size <= into->capacity);
    into->start = start;
    into->length = 0;
    std::size_t got = 0;
    const int err =
        views_.ReadAt(handle_, start, into->bytes.get(), static_cast<std::size_t>(size), got);
    if (err == platform::CatalogueViews::kNoPositionalRead) noWindows_ = true;
    // A block may fail where the record alone would not: then the record is
    // read by itself, as it always was, and fails only if that fails.
    if (err != 0) return Fetch::NotHere;
    assert(got <= size);
    into->length = got;
    // Short only at the end of the file: the record does not lie within it.
    if (!into->Holds(p, needed)) return Fetch::Short;
    held = into;
  }
  std::memcpy(buffer, held->bytes.get() + (p - held->start), count);
  return Fetch::Here;
}

bool WindowedSource::GatherLinksBefore(std::int32_t n) {
  if (n <= 0) return false;
  const std::uint64_t length = header_.recordLength;
  const std::uint64_t position = RecordPosition(header_, n);
  // The caller has looked in the run window already.
  if (jump_.Holds(position, length)) return false;
  const bool goesOn = links_.count > 0 && n == links_.first - 1;
  const bool runsBack =
      run_.backwards && run_.length > 0 && position < run_.start && position + length >= run_.start;
  if (!goesOn && !runsBack) return false;
  const std::int32_t batch = goesOn ? std::min(2 * links_.count, kLinksBatch) : kFirstLinksBatch;
  const std::int32_t first = n > batch ? n - batch + 1 : 1;
  if (links_.bytes == nullptr) {
    links_.bytes =
        std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(kLinksBatch) * kLinksSize);
  }
  links_.first = links_.count = 0;
  const std::int32_t count = n - first + 1;
  const int err = views_.GatherAt(handle_, RecordPosition(header_, first), length,
                                  static_cast<std::size_t>(count), kLinksOffset, kLinksSize,
                                  links_.bytes.get());
  if (err == platform::CatalogueViews::kNoGather) gather_ = false;
  if (err != 0) return false;
  links_.first = first;
  links_.count = count;
  return true;
}

MappedSource::Located MappedSource::TouchAround(std::uint64_t position, std::uint64_t firstPage,
                                                std::uint64_t lastPage) {
  if (forward_) {
    // The pages ahead, towards the end of the file or, for a walk that has
    // just gone before the pages asked for, towards its start, are read
    // at once, so that their first reads overlap. Only a help: a page gone
    // there is told when a record on it is read.
    const std::uint64_t lastMapped = (view_.size - 1) / pageSize_;
    const bool backwards = firstPage < touchedFirst_;
    // Only a walk that goes on from the pages it read last: one that jumps
    // far (the records of a sparse file) reads its records' pages alone.
    const bool near = touchedFirst_ <= touchedLast_ &&
                      (backwards ? lastPage + 1 >= touchedFirst_ : firstPage <= touchedLast_ + 1);
    if (near && (backwards ? firstPage < aheadFirst_ : lastPage > aheadLast_)) {
      aheadFirst_ = backwards ? std::max(firstPage, kPagesAhead) - kPagesAhead : firstPage;
      aheadLast_ = backwards ? lastPage : std::min(lastPage + kPagesAhead, lastMapped);
      const std::uint64_t start = aheadFirst_ * pageSize_;
      const std::uint64_t end = std::min((aheadLast_ + 1) * pageSize_, view_.size);
      if (!platform::TouchMapping(view_.bytes + start, static_cast<std::size_t>(end - start))) {
        aheadFirst_ = 1;
        aheadLast_ = 0;
      }
    }
  }
  // The record's own pages, checked whenever the walk comes to a page it
  // has not checked last, and the page after them: bytes past the end of a
  // page that a cut went through read as zeros without a fault, but the
  // page after it faults, and the file's size then tells where it ends.
  // From the record itself on its first page: the line read is one the
  // record needs, and one a walk asked for ahead of it.
  touchedFirst_ = 1;
  touchedLast_ = 0;
  const std::uint64_t start = position;
  const std::uint64_t end = std::min((lastPage + 1) * pageSize_, view_.size);
  if (!platform::TouchMapping(view_.bytes + start, static_cast<std::size_t>(end - start)))
    return {nullptr, Fetch::Cut};
  const std::uint64_t after = std::min(end + pageSize_, view_.size);
  if (after > end &&
      !platform::TouchMapping(view_.bytes + end, static_cast<std::size_t>(after - end))) {
    if (const int err = FindEnd(); err != 0) return {nullptr, Fetch::NoSize, err};
    if (position + header_.recordLength > view_.size) return {nullptr, Fetch::Cut};
  }
  touchedFirst_ = firstPage;
  touchedLast_ = lastPage;
  return {view_.bytes + position, Fetch::Here};
}

int MappedSource::FindEnd() {
  std::uint64_t size = 0;
  const int err = reader_.Size(handle_, size);
  if (err != 0) return err;
  if (size < view_.size) {
    view_.size = size;
    shrunk_ = true;
  }
  return 0;
}

std::vector<std::int32_t> MappedSource::DateLinks(std::uint64_t most, unsigned helpers) {
  std::vector<std::int32_t> links;
  const std::uint64_t length = header_.recordLength;
  constexpr std::size_t kLinkAt = file_field::kNextByDate, kLinkSize = 4;
  if (length < kLinkAt + kLinkSize || header_.firstRecordOffset > view_.size) return links;
  const std::uint64_t count = (view_.size - header_.firstRecordOffset) / length;
  if (count == 0 || count > most) return links;
  try {
    links.resize(static_cast<std::size_t>(count));
  } catch (const std::bad_alloc&) {
    return {};
  }
  views_.AdviseData(handle_, platform::CatalogueViews::Access::Whole);
  // Most of the pass is the kernel filling the mapping's page tables, which
  // goes on on many threads at once: a part of the records each, the first
  // on this thread.
  const std::size_t parts = std::clamp<std::size_t>(count / kLinksPerPart, 1, helpers + 1);
  const std::size_t each = (static_cast<std::size_t>(count) + parts - 1) / parts;
  const std::uint8_t* from = view_.bytes + header_.firstRecordOffset + kLinkAt;
  std::vector<char> gathered(parts, 0);
  const auto gather = [&](std::size_t part) {
    const std::size_t first = part * each;
    const std::size_t taken = std::min<std::size_t>(each, static_cast<std::size_t>(count) - first);
    gathered[part] = platform::GatherFromMapping(from + first * length, length, taken, kLinkSize,
                                                 links.data() + first)
                         ? 1
                         : 0;
  };
  std::vector<std::thread> threads;
  for (std::size_t part = 1; part < parts; ++part) {
    try {
      threads.push_back(platform::StartQuietThread([&gather, part] { gather(part); }));
    } catch (const std::system_error&) {
      gather(part);
    }
  }
  gather(0);
  for (std::thread& thread : threads) thread.join();
  if (std::find(gathered.begin(), gathered.end(), 0) != gathered.end()) links.clear();
  return links;
}

}  // namespace vortel::searchlight
