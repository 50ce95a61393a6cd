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

// The help screen, each line without its line end.
std::vector<std::string> HelpScreenLines();
void ShowHelp(platform::Console& console);

}  // namespace vortel
