// The listing's settings from the command line, and the help screen.
#pragma once

#include <string>
#include <vector>

#include "platform/host.h"

namespace vortel {

struct ListingOptions {
  std::string maxAccessText = "255";  // as typed; read with TextToInt per directory
  std::string searchText;             // upper case; empty lists every file
  std::string headerFileName = "VORTEL.HDR";
  std::string outputFileName;         // empty: standard output
  bool showExtended = false;
  bool reformatExtended = false;
  bool byDate = false;
  bool lastMonth = false;
  bool lastWeek = false;
};

// Reads the parameters told by their first character (a digit, "/", "*",
// "!", "="); every other parameter is passed over here.
void ParseCommandLine(const std::vector<std::string>& parameters, ListingOptions& options);

// The help screen, each line without its line end.
std::vector<std::string> HelpScreenLines();
void ShowHelp(platform::Console& console);

}  // namespace vortel
