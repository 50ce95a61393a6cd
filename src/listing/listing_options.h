// What the command line asks of the listing: the run reads the options, the
// renderers write by them.
#pragma once

#include <cstdint>
#include <string>

#include "support/calendar.h"
#include "support/text.h"

namespace vortel {

struct ListingOptions {
  std::string maxAccessText = "255";  // as typed; read by MaxAccess
  std::string searchText;             // upper case; empty lists every file
  std::string headerFileName = "VORTEL.HDR";
  bool headerFileNamed = false;  // "!" given: a header that cannot be opened is told
  std::string outputFileName;    // empty: standard output
  bool showExtended = false;
  bool reformatExtended = false;
  bool byDate = false;
  bool lastMonth = false;
  bool lastWeek = false;
  // --since: the first day listed (a day number), or kNoDate. Given as a
  // number of days, sinceDaysBack holds it until the run's clock is read
  // and sinceDay is counted back from today.
  DayNumber sinceDay = kNoDate;
  std::int32_t sinceDaysBack = -1;

  // The highest access level listed. A text that is no number still gives
  // one: the position where TextToInt stopped reading it.
  std::int16_t MaxAccess() const {
    std::int16_t maxAccess = 0;
    TextToInt(maxAccessText, maxAccess);
    return maxAccess;
  }
};

namespace listing {

// Text is the board's listing; Json, JsonLines, Html and Site render the
// same listing in UTF-8 for programs and for the web.
enum class ListingFormat { Text, Json, Html, JsonLines, Site };

// How the UTF-8 renderings are made, from this host's own options.
struct DocumentOptions {
  std::string title;             // the page's title and heading; "" for the default
  std::string linkBase;          // files on disk become links below it; "" for none
  bool checkDisk = true;         // whether each file is looked for on this host's disk
  std::string siteFolder;        // where a site's pages go
  std::int64_t pageSize = 1000;  // files on one page of a site
  std::string narrowing;         // what narrows the listing, in words; "" when nothing does
  bool waitForLock = true;       // whether a site run waits for another writing the folder
  bool searchBeside = false;     // whether a site's search index is fed on a thread of its own
};

}  // namespace listing

using listing::ListingFormat;

}  // namespace vortel
