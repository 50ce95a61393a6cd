// What the command line asks of the listing: the run reads the options, the
// renderers write by them.
#pragma once

#include <string>

namespace vortel {

struct ListingOptions {
  std::string maxAccessText = "255";  // as typed; read with TextToInt per directory
  std::string searchText;             // upper case; empty lists every file
  std::string headerFileName = "VORTEL.HDR";
  bool headerFileNamed = false;       // "!" given: a header that cannot be opened is told
  std::string outputFileName;         // empty: standard output
  bool showExtended = false;
  bool reformatExtended = false;
  bool byDate = false;
  bool lastMonth = false;
  bool lastWeek = false;
};

namespace listing {

// Text is the board's listing; Json and Html render the same listing in
// UTF-8 for programs and for the web.
enum class ListingFormat { Text, Json, Html };

}  // namespace listing

using listing::ListingFormat;

}  // namespace vortel
