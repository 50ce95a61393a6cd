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
// What the DOS rules pass over or read otherwise than it was typed, one
// text each (without "vortel: "), in the order met: a parameter that
// matches no option, the words of a search after its first, an access
// level that is not a whole number. arguments are those the command tail
// was formed from, so that a quoted search can be told from two words.
std::vector<std::string> IgnoredParameterWarnings(const std::vector<std::string>& arguments);

// The help screen, each line without its line end.
std::vector<std::string> HelpScreenLines();
void ShowHelp(platform::Console& console);

}  // namespace vortel
