#include "searchlight/data_file.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <new>

#include "platform/dos_error.h"
#include "support/settings.h"

namespace vortel::searchlight {

DataFile::~DataFile() {
  if (handle_ != platform::kNoFile) reader_.Close(handle_);
}

int DataFile::Open(const std::string& name) {
  platform::FileHandle handle = platform::kNoFile;
  int err = reader_.OpenData(name, handle);
  platform::StopOnInputClash(name, err);
  if (err != 0) return err;
  handle_ = handle;
  name_ = name;
  faulted_ = false;
  header_ = {};
  ForgetWindows();
  // Without a mapping (the host has none, or it failed) the file is read.
  view_ = {};
  platform::CatalogueViews::DataView view;
  if (views_.MapData(handle_, view) == 0) view_ = view;
  cutsSeen_ = platform::MappingCuts();
  shrunk_ = false;
  touchedFirst_ = 1;
  touchedLast_ = 0;
  aheadFirst_ = 1;
  aheadLast_ = 0;
  lastPosition_ = 0;
  return 0;
}

void DataFile::ForgetWindows() {
  run_.start = run_.length = 0;
  jump_.start = jump_.length = 0;
  links_.first = links_.count = 0;
}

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

template <class Place>
bool DataFile::WindowedCopy(std::uint64_t position, std::uint8_t* buffer, std::size_t count,
                            std::size_t needed, Place&& place) {
  if (!positionalRead_) return false;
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
    if (err == platform::CatalogueViews::kNoPositionalRead) positionalRead_ = false;
    // A block may fail where the record alone would not: then the record is
    // read by itself, as it always was, and fails only if that fails.
    if (err != 0) return false;
    assert(got <= size);
    into->length = got;
    // Short only at the end of the file: the record does not lie within it.
    if (!into->Holds(p, needed)) Fail(platform::kDiskReadError, "reading " + place());
    held = into;
  }
  std::memcpy(buffer, held->bytes.get() + (p - held->start), count);
  return true;
}

bool DataFile::GatherLinksBefore(std::int32_t n) {
  if (n <= 0) return false;
  const std::uint64_t length = header_.recordLength;
  const std::uint64_t position = RecordPosition(n);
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
  const int err =
      views_.GatherAt(handle_, RecordPosition(first), length, static_cast<std::size_t>(count),
                      kLinksOffset, kLinksSize, links_.bytes.get());
  if (err == platform::CatalogueViews::kNoGather) gather_ = false;
  if (err != 0) return false;
  links_.first = first;
  links_.count = count;
  return true;
}

void DataFile::StopForPendingError() const {
  platform::StopWithHostFailure(pending_->PendingFailure(), "writing the listing");
}

template <class Place>
bool DataFile::MappedCopy(std::uint64_t position, std::uint8_t* buffer, std::size_t count,
                          std::size_t needed, Place&& place) {
  if (view_.bytes == nullptr || position > view_.size || needed > view_.size - position) {
    return false;
  }
  CheckPending();
  if (platform::MappingCuts() != cutsSeen_ ||
      !platform::CopyFromMapping(view_.bytes + position, count, buffer)) {
    Fail(platform::kDiskReadError, "reading " + place());
  }
  return true;
}

void DataFile::TouchAround(std::int32_t n, std::uint64_t position, std::uint64_t firstPage,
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
    StopCut(n);
  const std::uint64_t after = std::min(end + pageSize_, view_.size);
  if (after > end &&
      !platform::TouchMapping(view_.bytes + end, static_cast<std::size_t>(after - end))) {
    FindEnd();
    if (RecordPosition(n) + header_.recordLength > view_.size) StopCut(n);
  }
  touchedFirst_ = firstPage;
  touchedLast_ = lastPage;
}

void DataFile::FindEnd() {
  std::uint64_t size = 0;
  const int err = reader_.Size(handle_, size);
  if (err != 0) StopWithRuntimeError(err, "reading " + name_);
  if (size < view_.size) {
    view_.size = size;
    shrunk_ = true;
  }
}

bool DataFile::StillFullLength() {
  if (view_.bytes != nullptr) FindEnd();
  return !shrunk_;
}

void DataFile::CheckStillWhole() {
  if (view_.bytes == nullptr) return;
  FindEnd();
  if (!MappingCut()) return;
  const std::uint64_t first = header_.firstRecordOffset;
  const std::uint64_t length = header_.recordLength;
  if (length == 0 || view_.size < first)
    StopWithRuntimeError(platform::kDiskReadError, "reading " + name_);
  const std::uint64_t whole = (view_.size - first) / length;
  StopCut(static_cast<std::int32_t>(std::min<std::uint64_t>(whole + 1, 0x7FFFFFFF)));
}

void DataFile::StopCut(std::int32_t n) const {
  Fail(platform::kDiskReadError, "reading record " + std::to_string(n) + " of " + name_);
}

std::vector<std::int32_t> DataFile::DateLinks() {
  std::vector<std::int32_t> links;
  const std::uint64_t length = header_.recordLength;
  constexpr std::size_t kLinkAt = file_field::kNextByDate, kLinkSize = 4;
  if (view_.bytes == nullptr || length < kLinkAt + kLinkSize ||
      header_.firstRecordOffset > view_.size)
    return links;
  const std::uint64_t count = (view_.size - header_.firstRecordOffset) / length;
  if (count == 0 || count > kMostDateLinks) return links;
  try {
    links.resize(static_cast<std::size_t>(count));
  } catch (const std::bad_alloc&) {
    return {};
  }
  views_.AdviseData(handle_, platform::CatalogueViews::Access::Whole);
  if (!platform::GatherFromMapping(view_.bytes + header_.firstRecordOffset + kLinkAt, length,
                                   static_cast<std::size_t>(count), kLinkSize, links.data())) {
    links.clear();
  }
  return links;
}

void DataFile::Transfer(std::uint64_t position, std::uint8_t* buffer, std::size_t count,
                        const std::string& place) {
  CheckPending();
  int err = reader_.Seek(handle_, position);
  if (err != 0) Fail(err, "seeking to " + place);
  std::size_t got = 0;
  err = reader_.Read(handle_, buffer, count, got);
  if (err != 0) Fail(err, "reading " + place);
  if (got != count) Fail(platform::kDiskReadError, "reading " + place);
}

void DataFile::ReadDataFileHeader() {
  std::uint8_t raw[kHeaderSize];
  auto place = [&] { return "the header of " + name_; };
  CheckPending();
  if (!MappedCopy(kHeaderOffset, raw, kHeaderSize, kHeaderSize, place) &&
      !WindowedCopy(kHeaderOffset, raw, kHeaderSize, kHeaderSize, place)) {
    Transfer(kHeaderOffset, raw, kHeaderSize, place());
  }
  header_ = DataFileHeader::From(raw);
}

void DataFile::ReadRootBlock(RootBlock& root) {
  auto place = [&] { return "the root block of " + name_; };
  CheckPending();
  if (!MappedCopy(kRootBlockOffset, root.raw.data(), kRootBlockSize, kRootBlockSize, place) &&
      !WindowedCopy(kRootBlockOffset, root.raw.data(), kRootBlockSize, kRootBlockSize, place)) {
    Transfer(kRootBlockOffset, root.raw.data(), kRootBlockSize, place());
  }
}

void DataFile::ReadRecordSlowly(std::int32_t n, std::uint8_t* buffer, std::size_t bufferSize) {
  const std::uint32_t length = header_.recordLength;
  const std::uint64_t position = RecordPosition(n);
  const std::size_t kept = std::min<std::size_t>(length, bufferSize);
  // No field may show bytes of an earlier record or of another file.
  std::memset(buffer + kept, 0, bufferSize - kept);
  auto place = [&] { return "record " + std::to_string(n) + " of " + name_; };
  if (length > 0 && MappedCopy(position, buffer, kept, length, place)) return;
  if (length > 0 && length <= kWindowedLimit) {
    CheckPending();
    if (WindowedCopy(position, buffer, kept, length, place)) return;
  }
  if (length <= bufferSize) {
    Transfer(position, buffer, length, length == 0 ? std::string() : place());
    return;
  }
  // A record longer than the buffer keeps its head, but must still lie
  // wholly within the file.
  Transfer(position, buffer, kept, place());
  std::uint8_t spill[4096];
  std::size_t left = length - kept;
  while (left > 0) {
    std::size_t chunk = std::min(left, sizeof spill);
    CheckPending();
    std::size_t got = 0;
    int err = reader_.Read(handle_, spill, chunk, got);
    if (err != 0) Fail(err, "reading " + place());
    if (got != chunk) Fail(platform::kDiskReadError, "reading " + place());
    left -= chunk;
  }
}

void DataFile::Close() {
  if (handle_ == platform::kNoFile) return;
  view_ = {};
  int err = reader_.Close(handle_);
  handle_ = platform::kNoFile;
  if (err != 0) Fail(err, "closing " + name_);
}

void DataFile::Fail(int number, const std::string& place) const {
  faulted_ = true;
  StopWithRuntimeError(number, place);
}

void DataFile::RequireRecordsHold(std::size_t end, std::string_view what) const {
  if (header_.recordLength >= end) return;
  StopDamaged("its records are " + std::to_string(header_.recordLength) +
              (header_.recordLength == 1 ? " byte" : " bytes") + " long, too short for " +
              std::string(what) + " (" + std::to_string(end) + " bytes)");
}

void DataFile::StopDamaged(const std::string& fault) const {
  faulted_ = true;
  std::string line = name_ + " is damaged: " + fault + ".";
  // On the console it is one of this host's lines; in the listing it is
  // the listing's last line.
  if (damageReport_ == StopKind::ConsoleMessage) line = settings::kHostPrefix + line;
  throw RunStop{damageReport_, 1, line};
}

}  // namespace vortel::searchlight
