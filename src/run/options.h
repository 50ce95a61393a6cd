// The listing's settings from the command line, and the help screen.
#pragma once

#include <string>
#include <vector>

#include "listing/listing_options.h"
#include "platform/host.h"

namespace vortel {

// Reads the parameters told by their first character (a digit, "/", "*",
// "!", "="); every other parameter is passed over here.
void ParseCommandLine(const std::vector<std::string>& parameters, ListingOptions& options);

// The first day of the date window: the latest of /DW's (a week back),
// /DM's (a month back) and --since's that are asked for; 0, a day before
// every file's, when none is.
DayNumber DateWindowStart(const ListingOptions& options, const ClockReading& clock);

// The help screen, each line without its line end.
std::vector<std::string> HelpScreenLines();
void ShowHelp(platform::Console& console);

}  // namespace vortel
