#include "run/options.h"

#include <algorithm>

#include "support/settings.h"
#include "support/text.h"

namespace vortel {

void ParseCommandLine(const std::vector<std::string>& parameters, ListingOptions& options) {
  for (const std::string& parameter : parameters) {
    if (parameter.empty()) continue;
    auto at = [&](std::size_t i) -> int {
      return i < parameter.size() ? UpCaseChar(static_cast<unsigned char>(parameter[i])) : -1;
    };
    const int c1 = at(0), c2 = at(1), c3 = at(2);
    if (c1 >= '0' && c1 <= '9') {
      options.maxAccessText = CutText(parameter);
    } else if (c1 == '/') {
      if (c2 == 'D') {
        options.byDate = true;
        if (c3 == 'M') {
          options.lastMonth = true;
        } else if (c3 == 'W') {
          options.lastWeek = true;
        }
      } else {
        if (c2 == 'E') options.showExtended = true;
        if (c3 == 'R') options.reformatExtended = true;
      }
    } else if (c1 == '*') {
      options.outputFileName = CutText(parameter.substr(1));
    } else if (c1 == '!') {
      options.headerFileName = CutText(parameter.substr(1));
      options.headerFileNamed = true;
    } else if (c1 == '=') {
      options.searchText = UpCaseText(parameter.substr(1));
    }
  }
}

DayNumber DateWindowStart(const ListingOptions& options, const ClockReading& clock) {
  DayNumber start = 0;
  if (options.lastWeek) {
    start = AddToDate(Today(clock), -7, 0, 0);
  } else if (options.lastMonth) {
    start = AddToDate(Today(clock), 0, -1, 0);
  }
  return std::max(start, options.sinceDay);
}

std::vector<std::string> HelpScreenLines() {
  return {
      CenterText(std::string("VORTEL - Searchlight File Directory Listing Utility.     (Version ") +
                     settings::kVersion + ")",
                 80),
      "   [access]      Maximum access level (Default is 255)",
      "   [=string]     Search string (Case-insensitive)",
      "   [+dir]        Display directory \"dir\" (Default is ALL)",
      "   [-dir]        Display all directories except \"dir\"",
      "   [+@file.ext]  Display directories in list (TEXT)",
      "   [-@file.ext]  Display all directories except in list (TEXT)",
      "   [!file.ext]   Specify header file (Default is VORTEL.HDR)",
      "   [*file.ext]   Alternate way of specifying output file.",
      "   [/E]          Display extended descriptions.",
      "",
      "                 E followed by a R will reformat extended",
      "                 descriptions.",
      "",
      "   [/D]          Process by date.",
      "",
      "                 D followed by a M means by month.",
      "                 D followed by a W means by week.",
      "",
      CenterText(settings::kMakersNotice, 80),
  };
}

void ShowHelp(platform::Console& console) {
  std::string screen;
  for (const std::string& line : HelpScreenLines()) {
    screen += line;
    screen += "\r\n";
  }
  console.Write(screen);
}

}  // namespace vortel
