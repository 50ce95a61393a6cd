// Whether a record a walk comes to is listed, passed over, or ends the
// walk. One function decides it for the walk as one and for every piece of
// a walk on other threads, so the two cannot disagree.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "searchlight/records.h"
#include "support/calendar.h"
#include "support/text.h"

namespace vortel::searchlight {

// The lower bound of a date window. The year is a full year: catalogues
// store it either as the last two digits or as the year minus 1900, so only
// full years compare rightly across 2000.
struct DateCutoff {
  std::int16_t year = 0;
  std::int16_t month = 1;
  std::int16_t day = 1;
};

// The full year of a stored year byte: 100 and above count from 1900 (the
// board's later versions), below that two digits from 1980 on (no DOS file
// date precedes 1980), so below 80 is 20xx.
inline constexpr std::int32_t kFirstDosYear = 1980;
inline int FullYear(std::uint8_t stored) {
  if (stored >= 100) return 1900 + stored;
  return vortel::FullYear(stored, kFirstDosYear);
}

// -1 when the file's date is later than the cutoff, 0 on the same day, +1
// when it is earlier.
std::int8_t CompareDates(const DateCutoff& cutoff, const FileDate& fileDate);

// The two orders a catalogue is listed in.
enum class ListingOrder { ByName, ByDate };

enum class RecordVerdict { List, PassOver, EndWalk };

struct RecordRules {
  ListingOrder order = ListingOrder::ByName;
  // By date: the walk ends at the first record dated before it.
  DateCutoff cutoff;
  // Only files whose name or description holds it; null for every file.
  const UpCasedFinder* search = nullptr;
};

// Whether a file is listed: the search text is upper case, and so are the
// texts it is looked for in (case-insensitive, as the help screen promises).
inline bool ListedBySearch(const UpCasedFinder& search, const FileRecord& file) {
  return search.FoundIn(file.fileName()) || search.FoundIn(file.description());
}

inline RecordVerdict Judge(const RecordRules& rules, const FileRecord& file) {
  switch (rules.order) {
    case ListingOrder::ByName:
      // Every record of the tree, marked or not.
      break;
    case ListingOrder::ByDate:
      // The date comes first: a marked record older than the cutoff still
      // ends the walk.
      if (CompareDates(rules.cutoff, file.fileDate()) == 1) return RecordVerdict::EndWalk;
      if (file.recordMark() == kSkippedRecordMark) return RecordVerdict::PassOver;
      break;
  }
  if (rules.search != nullptr && !ListedBySearch(*rules.search, file))
    return RecordVerdict::PassOver;
  return RecordVerdict::List;
}

// A file's size in kilobytes: an eighth exactly, as dividing by 8 gives it.
inline double SizeInKilobytes(const FileRecord& file) {
  return static_cast<double>(file.fileSize()) * 0.125;
}

// A catalogue counts a file's size in units of this many bytes.
inline constexpr std::int64_t kBytesPerSizeUnit = 128;

// A stored size in bytes: the units times 128, in 64 bits, so every stored
// value has its exact product (2^31 - 1 units are 274,877,906,816 bytes).
// A negative count is a damaged record; it stays negative, as the listing's
// kilobytes do, so every output shows the same number the record holds
// rather than a 0 or a wrapped count that hides the damage.
inline std::int64_t SizeInBytes(std::int32_t units) {
  return static_cast<std::int64_t>(units) * kBytesPerSizeUnit;
}
inline std::int64_t SizeInBytes(const FileRecord& file) { return SizeInBytes(file.fileSize()); }

// Whether a file of this many bytes is the size the catalogue stores: a
// size within its last unit is the same size, and no file is a negative
// size.
inline bool StoredSizeMatches(std::int32_t units, std::uint64_t bytes) {
  if (units < 0) return false;
  const auto perUnit = static_cast<std::uint64_t>(kBytesPerSizeUnit);
  return (bytes + perUnit - 1) / perUnit == static_cast<std::uint64_t>(units);
}

// A file's status mark: "+" when its plus flag is set (whatever the star
// flag says), else "*" when its star flag is, else none ("").
inline std::string_view StatusMark(const FileRecord& file) {
  if (file.plusMarkFlag() != 0) return "+";
  if (file.starMarkFlag() != 0) return "*";
  return {};
}

// A file's extended description: its two stored lines, each trimmed of
// blanks and control characters at both ends; the range holds the ones
// that are not empty, in order.
class ExtendedLines {
 public:
  explicit ExtendedLines(const FileRecord& file)
      : first_(TrimView(file.extendedLine1())), second_(TrimView(file.extendedLine2())) {
    if (!first_.empty()) lines_[count_++] = first_;
    if (!second_.empty()) lines_[count_++] = second_;
  }
  // The stored lines trimmed, an empty one kept.
  std::string_view First() const { return first_; }
  std::string_view Second() const { return second_; }

  const std::string_view* begin() const { return lines_; }
  const std::string_view* end() const { return lines_ + count_; }
  bool empty() const { return count_ == 0; }

 private:
  std::string_view first_, second_;
  std::string_view lines_[2];
  std::size_t count_ = 0;
};

}  // namespace vortel::searchlight
