// A directory's file catalogue: opened, then walked by name or by date.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "searchlight/data_file.h"
#include "searchlight/record_rules.h"
#include "searchlight/records.h"
#include "searchlight/tree_walk.h"
#include "searchlight/visited_records.h"
#include "support/calendar.h"

namespace vortel::searchlight {

// Opens the catalogue and reads its header and root block. A catalogue that
// cannot be opened stops the run with "Error opening <name>....." at the end
// of the listing.
void OpenFileCatalogue(DataFile& file, const std::string& name, RootBlock& root);

// Hands every record of the tree rooted at root to visit(), in name order.
template <class Visit>
void WalkByName(DataFile& file, std::int32_t root, FileRecord& buffer, Visit&& visit) {
  file.Expect(platform::CatalogueViews::Access::Forward);
  WalkTreeInOrder(
      file, root,
      [&](std::int32_t n, TreeLinks& links) { return file.ReadRecordLinks(n, buffer, links); },
      [&](std::int32_t n) {
        file.ReadRecord(n, buffer);
        return TreeLinks{buffer.leftRecord(), buffer.rightRecord()};
      },
      visit);
}

// Follows the date chain from start, newest first, handing visit() each
// record the rules list, up to the first record dated before the cutoff.
// Kept out of line, as the compiler mostly keeps it anyway: so the check
// that its prefetch survives (bench/prefetch_kept.sh) finds it by name.
template <class Visit>
[[gnu::noinline]] void WalkByDate(DataFile& file, std::int32_t start, const RecordRules& rules,
                                  FileRecord& buffer, Visit&& visit) {
  if (start > 0)
    file.RequireRecordsHold(file_field::kNextByDate + 4, "the links of its date chain");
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
  file.Expect(platform::CatalogueViews::Access::Scattered);
  std::int32_t previous = 0;
  for (std::int32_t n = start; n > 0; previous = n, n = buffer.nextByDate()) {
    if (previous != 0 && n != previous - 1) stepsBack = false;
    if (walked + 1 == kBackAfter && stepsBack)
      file.Expect(platform::CatalogueViews::Access::Backward);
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
    switch (Judge(rules, buffer)) {
      case RecordVerdict::EndWalk:
        return;
      case RecordVerdict::PassOver:
        break;
      case RecordVerdict::List:
        visit();
        break;
    }
  }
}
template <class Visit>
void WalkByDate(DataFile& file, std::int32_t start, const DateCutoff& cutoff, FileRecord& buffer,
                Visit&& visit) {
  WalkByDate(file, start, RecordRules{ListingOrder::ByDate, cutoff, nullptr}, buffer, visit);
}

// The walk the rules' order asks for, handing visit() each record they list.
template <class Visit>
void WalkListing(DataFile& file, const RootBlock& root, const RecordRules& rules,
                 FileRecord& buffer, Visit&& visit) {
  switch (rules.order) {
    case ListingOrder::ByName:
      WalkByName(file, root.treeRoot(), buffer, [&] {
        if (Judge(rules, buffer) == RecordVerdict::List) visit();
      });
      return;
    case ListingOrder::ByDate:
      WalkByDate(file, root.dateChainHead(), rules, buffer, visit);
      return;
  }
}

}  // namespace vortel::searchlight
