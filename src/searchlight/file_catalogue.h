// A directory's file catalogue: opened, then walked by name or by date.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "searchlight/data_file.h"
#include "searchlight/records.h"
#include "searchlight/tree_walk.h"
#include "support/calendar.h"
#include "searchlight/visited_records.h"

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

// Opens the catalogue and reads its header and root block. A catalogue that
// cannot be opened stops the run with "Error opening <name>....." at the end
// of the listing.
void OpenFileCatalogue(DataFile& file, const std::string& name, RootBlock& root);

// Hands every record of the tree rooted at root to visit(), in name order.
template <class Visit>
void WalkByName(DataFile& file, std::int32_t root, FileRecord& buffer, Visit&& visit) {
  file.Expect(platform::FileSystem::Access::Forward);
  WalkTreeInOrder(
      file, root,
      [&](std::int32_t n, TreeLinks& links) { return file.ReadRecordLinks(n, buffer, links); },
      [&](std::int32_t n) {
        file.ReadRecord(n, buffer);
        return TreeLinks{buffer.leftRecord(), buffer.rightRecord()};
      },
      visit);
}

// Follows the date chain from start, newest first, handing each record dated
// on or after the cutoff to visit() (records marked skipped are passed over),
// up to the first record dated before it.
template <class Visit>
void WalkByDate(DataFile& file, std::int32_t start, const DateCutoff& cutoff, FileRecord& buffer,
                Visit&& visit) {
  VisitedRecords visited;
  // A narrow window reads only the newest records; a chain that goes on
  // longer takes every record's link in one pass, so the records ahead of
  // the walk are fetched while it lists, wherever they lie. A chain that
  // has run from each record to the one before it (uploads in the order
  // they came) needs no pass while it keeps to that: the records before
  // are fetched.
  constexpr std::uint64_t kWalkedBeforeLinks = 4096;
  constexpr int kAhead = 12;
  constexpr std::int32_t kBackAhead = 16;
  constexpr std::uint64_t kBackAfter = 1024;  // records that tell a chain steps back
  std::uint64_t walked = 0;
  bool stepsBack = true;  // every link so far led to the record before
  bool linksTaken = false;
  std::vector<std::int32_t> links;
  std::int32_t ahead = 0;  // the record kAhead links down the chain
  file.Expect(platform::FileSystem::Access::Scattered);
  std::int32_t previous = 0;
  for (std::int32_t n = start; n > 0; previous = n, n = buffer.nextByDate()) {
    if (previous != 0 && n != previous - 1) stepsBack = false;
    if (walked + 1 == kBackAfter && stepsBack) file.Expect(platform::FileSystem::Access::Backward);
    if (++walked >= kWalkedBeforeLinks && !linksTaken && !stepsBack) {
      linksTaken = true;
      links = file.DateLinks();
      ahead = n;
      for (int i = 0; i < kAhead && ahead > 0; ++i) {
        ahead = static_cast<std::size_t>(ahead) <= links.size() ? links[ahead - 1] : 0;
      }
    }
    if (ahead > 0) {
      file.Prefetch(ahead);
      ahead = static_cast<std::size_t>(ahead) <= links.size() ? links[ahead - 1] : 0;
    } else if (stepsBack && walked >= kBackAfter && n > kBackAhead) {
      file.Prefetch(n - kBackAhead);
    }
    file.ReadRecord(n, buffer);
    if (!visited.Mark(n)) {
      file.StopDamaged("its date chain reaches record " + std::to_string(n) +
                       " a second time (a loop)");
    }
    if (CompareDates(cutoff, buffer.fileDate()) == 1) return;
    if (buffer.recordMark() != kSkippedRecordMark) visit();
  }
}

}  // namespace vortel::searchlight
