/*
 * Reads the DOS-style parameters into ListingOptions and finds those that were read otherwise than
 * typed. ParseCommandLine itself reports nothing: for access levels and "/" flags, the warnings
 * come from running one parameter through it into fresh options and comparing the outcome with the
 * text. A new "/" flag in the parser therefore needs its spelling in SlashFlagRead too, or its use
 * is warned about. DateWindowStart turns the parsed date flags into the first day of the window.
 */
#include "run/options.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "platform/command_tail.h"
#include "support/settings.h"
#include "support/text.h"

namespace vortel {

// The first character picks the meaning. Flags add up over the parameters, while a repeated access
// level, file name or search replaces the earlier one. Anything else, "+" and "-" included, is
// passed over in silence.
void ParseCommandLine(const std::vector<std::string>& parameters, ListingOptions& options) {
  for (const std::string& parameter : parameters) {
    if (parameter.empty()) continue;
    // Past the end this gives -1, which equals no character, so "/" and "/D" need no length tests.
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
        // Tested whatever the second character is, so /XR sets this without showExtended;
        // ParameterWarning has a message for that case.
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
  // The week is tested first, so /DM and /DW together give seven days.
  if (options.lastWeek) {
    start = AddToDate(Today(clock), -7, 0, 0);
  } else if (options.lastMonth) {
    start = AddToDate(Today(clock), 0, -1, 0);
  }
  // The later start holds: with /DW and a sinceDay ten days back, the window is still seven days.
  return std::max(start, options.sinceDay);
}

namespace {

// The flags a "/" parameter sets, spelled as the one flag that sets them
// alone; empty when it sets none, or only the R of /ER.
std::string SlashFlagRead(const std::string& parameter) {
  // The parser looks no further than the third character, so /DMX gives /DM and /EDM gives /E.
  ListingOptions o;
  ParseCommandLine({parameter}, o);
  if (o.byDate) return o.lastMonth ? "/DM" : o.lastWeek ? "/DW" : "/D";
  if (o.showExtended) return o.reformatExtended ? "/ER" : "/E";
  return {};
}

// The warning for one parameter, or "" when it is read as typed. Signs
// that select areas ("+", "-") are the selection's to tell.
std::string ParameterWarning(const std::string& parameter) {
  const std::string upper = UpCaseText(parameter);
  const char c1 = upper[0];
  if (c1 >= '0' && c1 <= '9') {
    ListingOptions o;
    ParseCommandLine({parameter}, o);
    const std::int16_t read = o.MaxAccess();
    if (parameter.find_first_not_of("0123456789") != std::string::npos) {
      return parameter + " is read as " + std::to_string(read) +
             "; give the access level as a whole number";
    }
    // Leading zeros change nothing: only the digits after them can wrap.
    const std::size_t first = parameter.find_first_not_of('0');
    // 007 becomes 7; a text of zeros alone has no other digit to start from and becomes 0.
    const std::string digits = first == std::string::npos ? "0" : parameter.substr(first);
    // The length is tested first, so std::stol gets five digits at most and cannot go out of
    // range.
    if (digits.size() > 5 || std::stol(digits) != read) {
      return parameter + " is read as " + std::to_string(read) + "; levels above 32767 wrap around";
    }
    return {};
  }
  if (c1 == '/') {
    const std::string read = SlashFlagRead(parameter);
    // Compared in capitals, so /dm passes as /DM, while /DMX, read as /DM, is warned about.
    if (read == upper) return {};
    if (!read.empty()) return parameter + " is read as " + read;
    ListingOptions o;
    ParseCommandLine({parameter}, o);
    if (o.reformatExtended)
      return parameter + " is read as the R of /ER, which does nothing without /E";
    return parameter + " matches no option; the flags are /E, /ER, /D, /DM and /DW";
  }
  if (std::string_view("*!=+-?").find(c1) != std::string_view::npos) return {};
  // A "+" or "-" inside it selects an area.
  if (upper.find_first_of("+-") != std::string::npos) return {};
  for (const char* flag : {"E", "ER", "D", "DM", "DW"}) {
    if (upper == flag) return parameter + " matches no option; did you mean /" + flag + "?";
  }
  return parameter + " matches no option; " + settings::kProgramName + " --help lists them";
}

}  // namespace

std::vector<std::string> IgnoredParameterWarnings(const std::vector<std::string>& arguments) {
  std::vector<std::string> warnings;
  for (const std::string& argument : arguments) {
    const std::vector<std::string> parameters = platform::SplitParameters(argument);
    if (parameters.empty()) continue;
    std::size_t from = 0;
    // One argument that the DOS rules split: its search is its first word.
    if (parameters.size() > 1 && parameters.front()[0] == '=') {
      const std::string searched = UpCaseText(parameters.front().substr(1));
      // For the one argument "=two words" this names TWO as the search and quotes the argument
      // whole.
      warnings.push_back(UpCaseText(TrimText(argument)) + " searches for " +
                         (searched.empty() ? std::string("nothing") : searched) +
                         "; quote nothing after the first word, or use --search=TEXT");
      from = 1;
    }
    for (std::size_t i = from; i < parameters.size(); ++i) {
      std::string warning = ParameterWarning(parameters[i]);
      // The later words of a split search were told of with it.
      const bool told = from == 1 && warning.find(" matches no option") != std::string::npos;
      // told depends on the wording of ParameterWarning's messages, so a change to " matches no
      // option" there must be made here too. Other warnings stay: in "=two words 12x" nothing more
      // is said of words, but 12x is still told.
      if (!warning.empty() && !told) warnings.push_back(std::move(warning));
    }
  }
  return warnings;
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
  // Joined first, so that the screen goes out in a single Write; the lines come without their
  // ends, which are added here.
  std::string screen;
  for (const std::string& line : HelpScreenLines()) {
    screen += line;
    screen += "\r\n";
  }
  console.Write(screen);
}

}  // namespace vortel
