#include "searchlight/data_file.h"

#include <algorithm>
#include <cstring>

#include "platform/dos_error.h"

namespace vortel::searchlight {

DataFile::~DataFile() {
  if (handle_ != platform::kNoFile) files_.Close(handle_);
}

int DataFile::Open(const std::string& name) {
  platform::FileHandle handle = platform::kNoFile;
  int err = files_.OpenData(name, handle);
  if (err != 0) return err;
  handle_ = handle;
  name_ = name;
  header_ = {};
  capacityKnown_ = false;
  return 0;
}

void DataFile::CheckListing() const {
  if (listing_ != nullptr && listing_->PendingError() != 0) {
    StopWithRuntimeError(listing_->PendingError(), "writing the listing");
  }
}

void DataFile::Transfer(std::uint32_t position, std::uint8_t* buffer, std::size_t count,
                        const std::string& place) {
  CheckListing();
  int err = files_.Seek(handle_, position);
  if (err != 0) StopWithRuntimeError(err, "seeking to " + place);
  std::size_t got = 0;
  err = files_.Read(handle_, buffer, count, got);
  if (err != 0) StopWithRuntimeError(err, "reading " + place);
  if (got != count) StopWithRuntimeError(platform::kDiskReadError, "reading " + place);
}

void DataFile::ReadDataFileHeader() {
  std::uint8_t raw[kHeaderSize];
  Transfer(kHeaderOffset, raw, kHeaderSize, "the header of " + name_);
  header_ = DataFileHeader::From(raw);
}

void DataFile::ReadRootBlock(RootBlock& root) {
  Transfer(kRootBlockOffset, root.raw.data(), kRootBlockSize, "the root block of " + name_);
}

void DataFile::ReadRecord(std::int32_t n, std::uint8_t* buffer, std::size_t bufferSize) {
  const std::uint32_t length = header_.recordLength;
  const std::uint32_t position =
      header_.firstRecordOffset + (static_cast<std::uint32_t>(n) - 1u) * length;
  const std::size_t kept = std::min<std::size_t>(length, bufferSize);
  // No field may show bytes of an earlier record or of another file.
  std::memset(buffer + kept, 0, bufferSize - kept);
  auto place = [&] { return "record " + std::to_string(n) + " of " + name_; };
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
    CheckListing();
    std::size_t got = 0;
    int err = files_.Read(handle_, spill, chunk, got);
    if (err != 0) StopWithRuntimeError(err, "reading " + place());
    if (got != chunk) StopWithRuntimeError(platform::kDiskReadError, "reading " + place());
    left -= chunk;
  }
}

void DataFile::Close() {
  if (handle_ == platform::kNoFile) return;
  int err = files_.Close(handle_);
  handle_ = platform::kNoFile;
  if (err != 0) StopWithRuntimeError(err, "closing " + name_);
}

std::uint64_t DataFile::RecordCapacity() {
  std::uint64_t size = 0;
  int err = files_.Size(handle_, size);
  if (err != 0) StopWithRuntimeError(err, "reading the size of " + name_);
  const std::uint64_t length = header_.recordLength;
  // Records of no length are all alike: a walk meets at most one of them.
  if (length == 0) return 1;
  if (size < header_.firstRecordOffset) return 0;
  return (size - header_.firstRecordOffset) / length;
}

void DataFile::CountReachedRecord(std::uint64_t& reached, const char* fault) {
  ++reached;
  if (capacityKnown_ && reached <= capacity_) return;
  // Known only when first needed, and asked again when passed, since the
  // board may have added records while we list.
  capacity_ = RecordCapacity();
  capacityKnown_ = true;
  if (reached > capacity_) {
    StopDamaged(fault);
  }
}

void DataFile::StopDamaged(const std::string& fault) const {
  std::string line = name_ + " is damaged: " + fault + ".";
  throw RunStop{damageReport_, 1, line};
}

}  // namespace vortel::searchlight
