// The on-disk layouts of Searchlight's data files, read field by field from
// little-endian bytes. A text field is a length byte and its characters; a
// length above the field's capacity is cut at the capacity, so no field is
// ever read past its own bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vortel::searchlight {

inline constexpr std::uint32_t kHeaderOffset = 0;
inline constexpr std::size_t kHeaderSize = 12;
inline constexpr std::uint32_t kRootBlockOffset = 12;
inline constexpr std::size_t kRootBlockSize = 129;
inline constexpr std::size_t kDirectoryRecordSize = 160;
inline constexpr std::size_t kFileRecordSize = 256;
inline constexpr std::uint8_t kSkippedRecordMark = 0xFF;

namespace bytes {
inline std::uint16_t U16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t U32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline std::int32_t I32(const std::uint8_t* p) { return static_cast<std::int32_t>(U32(p)); }
inline std::int16_t I16(const std::uint8_t* p) { return static_cast<std::int16_t>(U16(p)); }
// A counted text of the given capacity at p (capacity + 1 bytes).
inline std::string_view Counted(const std::uint8_t* p, std::size_t capacity) {
  std::size_t length = p[0] < capacity ? p[0] : capacity;
  return {reinterpret_cast<const char*>(p + 1), length};
}
}  // namespace bytes

// A record's links in its data file's tree: the record numbers of its left
// and right children, 0 for none. Every kind of record keeps them at the
// same place.
struct TreeLinks {
  std::int32_t left;
  std::int32_t right;
};
inline constexpr std::size_t kLinksOffset = 1;  // the left link; the right one follows
inline constexpr std::size_t kLinksSize = 8;

struct DataFileHeader {
  std::uint16_t recordLength = 0;
  std::uint32_t firstRecordOffset = 0;

  static DataFileHeader From(const std::uint8_t (&raw)[kHeaderSize]) {
    return {bytes::U16(raw + 2), bytes::U32(raw + 4)};
  }
};

struct RootBlock {
  std::array<std::uint8_t, kRootBlockSize> raw{};
  std::int32_t treeRoot() const { return bytes::I32(raw.data() + 0); }
  std::int32_t dateChainHead() const { return bytes::I32(raw.data() + 4); }
};

// Where each field of a record starts, and a text field's capacity (its
// length byte comes first, its characters after it).
namespace directory_field {
inline constexpr std::size_t kLeft = kLinksOffset, kRight = kLinksOffset + 4;
inline constexpr std::size_t kName = 17, kNameCapacity = 8;
inline constexpr std::size_t kPath = 26, kPathCapacity = 40;
inline constexpr std::size_t kDescription = 67, kDescriptionCapacity = 40;
inline constexpr std::size_t kAccessLevel = 108;
}  // namespace directory_field

namespace file_field {
inline constexpr std::size_t kMark = 0, kLeft = kLinksOffset, kRight = kLinksOffset + 4;
inline constexpr std::size_t kNextByDate = 13;
inline constexpr std::size_t kName = 17, kNameCapacity = 12;
inline constexpr std::size_t kDescription = 30, kDescriptionCapacity = 40;
inline constexpr std::size_t kExtended1 = 71, kExtended1Capacity = 60;
inline constexpr std::size_t kExtended2 = 132, kExtended2Capacity = 61;
inline constexpr std::size_t kSize = 194;
inline constexpr std::size_t kDate = 204;  // year, month, day bytes
inline constexpr std::size_t kPlusMark = 211, kStarMark = 214;
}  // namespace file_field

struct DirectoryRecord {
  std::array<std::uint8_t, kDirectoryRecordSize> raw{};
  std::int32_t leftRecord() const { return bytes::I32(raw.data() + directory_field::kLeft); }
  std::int32_t rightRecord() const { return bytes::I32(raw.data() + directory_field::kRight); }
  std::string_view name() const {
    return bytes::Counted(raw.data() + directory_field::kName, directory_field::kNameCapacity);
  }
  std::string_view path() const {
    return bytes::Counted(raw.data() + directory_field::kPath, directory_field::kPathCapacity);
  }
  std::string_view description() const {
    return bytes::Counted(raw.data() + directory_field::kDescription,
                          directory_field::kDescriptionCapacity);
  }
  std::int16_t accessLevel() const {
    return bytes::I16(raw.data() + directory_field::kAccessLevel);
  }
};

struct FileDate {
  std::uint8_t year = 0;  // as stored: the year's last two digits, or the year - 1900
  std::uint8_t month = 0;
  std::uint8_t day = 0;
};

// A file record's bytes are its own (raw), or, while view is set, the
// kFileRecordSize bytes it points at: a record the data file holds in its
// read window is used where it lies, valid until the file is read again.
struct FileRecord {
  std::array<std::uint8_t, kFileRecordSize> raw{};
  const std::uint8_t* view = nullptr;
  const std::uint8_t* data() const { return view != nullptr ? view : raw.data(); }
  std::uint8_t recordMark() const { return data()[file_field::kMark]; }
  std::int32_t leftRecord() const { return bytes::I32(data() + file_field::kLeft); }
  std::int32_t rightRecord() const { return bytes::I32(data() + file_field::kRight); }
  std::int32_t nextByDate() const { return bytes::I32(data() + file_field::kNextByDate); }
  std::string_view fileName() const {
    return bytes::Counted(data() + file_field::kName, file_field::kNameCapacity);
  }
  std::string_view description() const {
    return bytes::Counted(data() + file_field::kDescription, file_field::kDescriptionCapacity);
  }
  std::string_view extendedLine1() const {
    return bytes::Counted(data() + file_field::kExtended1, file_field::kExtended1Capacity);
  }
  std::string_view extendedLine2() const {
    return bytes::Counted(data() + file_field::kExtended2, file_field::kExtended2Capacity);
  }
  std::int32_t fileSize() const { return bytes::I32(data() + file_field::kSize); }
  FileDate fileDate() const {
    const std::uint8_t* p = data() + file_field::kDate;
    return {p[0], p[1], p[2]};
  }
  std::uint8_t plusMarkFlag() const { return data()[file_field::kPlusMark]; }
  std::uint8_t starMarkFlag() const { return data()[file_field::kStarMark]; }
};

}  // namespace vortel::searchlight
