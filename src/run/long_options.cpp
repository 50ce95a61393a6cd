/*
 * Takes the host-style options out of the arguments, stores what they say in one LongOptions, and
 * passes the rest on, in order, as the DOS arguments. TakeLongOptions walks the arguments once,
 * looks each name up through FindRow, finds its value and calls the row's setter, which checks the
 * value and stores it. Formats exclude one another through SetFormat, while a rule that spans
 * --audit and a format waits until the walk is over. No setter runs after the first error, so a
 * result with an error may be only partly filled in. A new row needs no other code, unless its
 * value is free text that kTextValues should name for the notes.
 */
#include "run/long_options.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "listing/documents/html_parts.h"
#include "platform/dos_names.h"
#include "support/settings.h"
#include "support/text.h"

namespace vortel {
namespace {

// Spells a format as messages show it. Text has no option of its own and gives an empty string.
const char* FormatOption(ListingFormat format) {
  switch (format) {
    case ListingFormat::Json:
      return "--json";
    case ListingFormat::Html:
      return "--html";
    case ListingFormat::JsonLines:
      return "--json-lines";
    case ListingFormat::Site:
      return "--site";
    case ListingFormat::Text:
      break;
  }
  return "";
}

// Text doubles as "none chosen yet", so the first format is taken, the same one again changes
// nothing, and a different one is refused with the earlier option named first: --json, then
// --html, gives "--json and --html cannot be used together".
std::string SetFormat(LongOptions& options, ListingFormat format) {
  if (options.format != ListingFormat::Text && options.format != format) {
    return std::string(FormatOption(options.format)) + " and " + FormatOption(format) +
           " cannot be used together";
  }
  options.format = format;
  return {};
}

// A page size: a whole number from 1 to a million.
bool ReadPageSize(std::string_view text, std::int64_t& size) {
  // Seven digits give at most 9999999, so n cannot overflow. Leading zeros count towards the
  // length: 0000005 is read as 5, but 00000005 is refused. size is written only on success, so a
  // bad value leaves it as it was.
  if (text.empty() || text.size() > 7) return false;
  std::int64_t n = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  if (n < 1 || n > 1000000) return false;
  size = n;
  return true;
}

// --since's WHEN: a date, YYYY-MM-DD, or a number of days back from today.
std::string SetSince(LongOptions& options, std::string_view value) {
  // Does no bounds check of its own, so each call below must come after a test of value's length.
  auto digits = [&](std::size_t from, std::size_t count, int& n) {
    n = 0;
    for (std::size_t i = from; i < from + count; ++i) {
      if (value[i] < '0' || value[i] > '9') return false;
      n = n * 10 + (value[i] - '0');
    }
    return true;
  };
  int n = 0;
  // One to five digits are a count of days, so 2026 means 2026 days back and not a year. A text
  // such as 12a fails here and then fails the date test by its length.
  if (!value.empty() && value.size() <= 5 && digits(0, value.size(), n)) {
    options.sinceDaysBack = n;
    // Each form clears the other's field, so when --since is given twice the later one stands
    // alone.
    options.sinceDay = kNoDate;
    return {};
  }
  int year = 0, month = 0, day = 0;
  // The tests rely on their order: the length makes the indexes valid, and the digit reads fill
  // year, month and day before these are checked. 2026-02-30 passes the digit tests and is left to
  // IsValidDate, so DmyToDayNumber gets only dates that passed it.
  if (value.size() == 10 && value[4] == '-' && value[7] == '-' && digits(0, 4, year) &&
      digits(5, 2, month) && digits(8, 2, day) && year >= 1600 &&
      IsValidDate(static_cast<std::int16_t>(day), static_cast<std::int16_t>(month),
                  static_cast<std::int16_t>(year))) {
    options.sinceDay =
        DmyToDayNumber(static_cast<std::int16_t>(day), static_cast<std::int16_t>(month),
                       static_cast<std::int16_t>(year));
    options.sinceDaysBack = -1;
    return {};
  }
  return "--since takes a date (2026-12-01) or a number of days (3), not " + std::string(value);
}

// A constant table: nothing is allocated before main, where a shortage of
// memory could not be reported.
constexpr LongOptionRow kTable[] = {
    {"areas", nullptr, "print the areas: name, access level, description",
     [](LongOptions& o, std::string_view) {
       o.areas = true;
       return std::string();
     }},
    {"audit", nullptr, "report the board against its disk, not the listing",
     [](LongOptions& o, std::string_view) {
       o.audit = true;
       // An audit implies --keep-going, so one area that cannot be read does not end the report.
       o.keepGoing = true;
       return std::string();
     }},
    {"board", "PATH", "read the board from PATH, its folder or an archive",
     [](LongOptions& o, std::string_view value) {
       if (value.empty()) return std::string("--board takes a folder or an archive");
       // board keeps the last path given, boards keeps them all in order; both must be filled here
       // to agree.
       o.board = std::string(value);
       o.boards.emplace_back(value);
       return std::string();
     }},
    {"boards", "LIST", "list every board named in file LIST (- reads stdin)",
     [](LongOptions& o, std::string_view value) {
       if (value.empty()) return std::string("--boards takes a file of board paths, or -");
       o.boardsList = std::string(value);
       return std::string();
     }},
    {"encoding", "NAME", "write the text listing in utf-8 or in cp437",
     [](LongOptions& o, std::string_view value) {
       // Compared in capitals, so utf-8 and Utf8 both match; the refusal quotes the name as typed.
       const std::string name = UpCaseText(value);
       if (name == "UTF-8" || name == "UTF8") {
         o.encoding = platform::ListingEncoding::Utf8;
       } else if (name == "CP437" || name == "IBM437") {
         o.encoding = platform::ListingEncoding::Cp437;
       } else {
         return "unknown encoding " + std::string(value) + " (utf-8 or cp437)";
       }
       return std::string();
     }},
    {"help", nullptr, "show this help and stop",
     [](LongOptions& o, std::string_view) {
       o.help = true;
       return std::string();
     }},
    {"html", nullptr, "write the listing as one web page (UTF-8)",
     [](LongOptions& o, std::string_view) { return SetFormat(o, ListingFormat::Html); }},
    {"json", nullptr, "write the listing as a JSON document (UTF-8)",
     [](LongOptions& o, std::string_view) { return SetFormat(o, ListingFormat::Json); }},
    {"json-lines", nullptr, "write the listing as JSON, one record a line",
     [](LongOptions& o, std::string_view) { return SetFormat(o, ListingFormat::JsonLines); }},
    {"keep-going", nullptr, "go on past an area that cannot be read",
     [](LongOptions& o, std::string_view) {
       o.keepGoing = true;
       return std::string();
     }},
    {"link-base", "URL", "make files on disk links to URL + their path",
     [](LongOptions& o, std::string_view value) {
       if (!listing::html::SafeLinkBase(value)) {
         return "--link-base takes an http: or https: address or a relative path, not " +
                std::string(value);
       }
       o.web.linkBase = std::string(value);
       return std::string();
     }},
    {"no-disk", nullptr, "do not look for the files on this host's disk",
     [](LongOptions& o, std::string_view) {
       o.web.checkDisk = false;
       return std::string();
     }},
    {"no-wait", nullptr, "with --site, stop when another run writes DIR",
     [](LongOptions& o, std::string_view) {
       o.web.waitForLock = false;
       return std::string();
     }},
    {"no-warnings", nullptr, "no warnings about parameters that do nothing",
     [](LongOptions& o, std::string_view) {
       o.warnings = false;
       return std::string();
     }},
    {"out-dir", "DIR", "a collection's text listings: DIR/NAME.TXT each",
     [](LongOptions& o, std::string_view value) {
       if (value.empty()) return std::string("--out-dir needs a folder: --out-dir=DIR");
       o.outDir = std::string(value);
       return std::string();
     }},
    {"page-size", "N", "at most N files on a page of a site (1000)",
     [](LongOptions& o, std::string_view value) {
       if (!ReadPageSize(value, o.web.pageSize)) {
         return "--page-size takes a whole number from 1 to 1000000, not " + std::string(value);
       }
       return std::string();
     }},
    {"quiet", nullptr, "no progress message and no screen clearing",
     [](LongOptions& o, std::string_view) {
       o.quiet = true;
       return std::string();
     }},
    {"search", "TEXT", "list the files that hold TEXT, blanks and all (as =)",
     [](LongOptions& o, std::string_view value) {
       o.searchText = std::string(value);
       // --search= with nothing after the sign is accepted, so an empty searchText cannot tell
       // whether the option was given; this flag does.
       o.searchGiven = true;
       return std::string();
     }},
    {"since", "WHEN", "by date, files since a date (2026-12-01) or N days", SetSince},
    {"site", "DIR", "write web pages in DIR (a collection: one search)",
     [](LongOptions& o, std::string_view value) {
       if (value.empty()) return std::string("--site needs a folder: --site=DIR or --site DIR");
       // Stored before SetFormat can refuse: after --json, --site=DIR leaves siteFolder filled in
       // although the option failed, so the error has to be looked at before the folder is used.
       o.web.siteFolder = std::string(value);
       return SetFormat(o, ListingFormat::Site);
     }},
    {"threads", "N", "list long areas on N threads (1: one walk)",
     [](LongOptions& o, std::string_view value) {
       std::int64_t n = 0;  // read as a page size is, then held to 64
       // ReadPageSize refuses 0, so the default of 0 threads is reached only by leaving the option
       // out.
       if (!ReadPageSize(value, n) || n > 64) {
         return "--threads takes a whole number from 1 to 64, not " + std::string(value);
       }
       o.threads = static_cast<int>(n);
       return std::string();
     }},
    {"title", "TEXT", "the web pages' title and heading",
     [](LongOptions& o, std::string_view value) {
       o.web.title = std::string(value);
       return std::string();
     }},
    {"version", nullptr, "print the name and version and stop",
     [](LongOptions& o, std::string_view) {
       o.version = true;
       return std::string();
     }},
};

// "--name" or "--name=VALUE", as --help shows the option.
std::string OptionForm(const LongOptionRow& row) {
  std::string form = std::string("--") + row.name;
  if (row.valueName != nullptr) form += std::string("=") + row.valueName;
  return form;
}

// Changes only A to Z, whatever the locale. That is enough because the names in the table are
// lower-case ASCII; a row named with a capital would never be found.
std::string LowerCase(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// The row a typed name stands for, in any letter case: the row of that
// name, else the only row whose name begins with it. nullptr, with the
// error said, when none or several do.
const LongOptionRow* FindRow(std::string_view typed, std::string& error) {
  const std::string name = LowerCase(typed);
  std::vector<const LongOptionRow*> begun;
  for (const LongOptionRow& row : kTable) {
    const std::string_view candidate = row.name;
    // An exact name wins at once over longer names that begin with it, which keeps --board apart
    // from --boards and --json apart from --json-lines. The shorter --boar fits two rows and is
    // ambiguous.
    if (candidate == name) return &row;
    // Every name begins with an empty one, so without this test --=x would be called ambiguous and
    // list the whole table; with it, the option is unknown.
    if (!name.empty() && candidate.substr(0, name.size()) == name) begun.push_back(&row);
  }
  if (begun.size() == 1) return begun.front();
  if (begun.empty()) {
    error = "unknown option --" + std::string(typed) + " (vortel --help lists the options)";
    return nullptr;
  }
  error = "option --" + std::string(typed) + " is ambiguous: ";
  for (std::size_t i = 0; i < begun.size(); ++i) {
    // For --s this builds "--search, --since or --site": commas between the names, "or" before the
    // last.
    if (i > 0) error += i + 1 < begun.size() ? ", " : " or ";
    error += std::string("--") + begun[i]->name;
  }
  return nullptr;
}

// The options whose value may be any text, and what the value is to them.
constexpr std::pair<std::string_view, std::string_view> kTextValues[] = {
    {"title", "title"},
    {"site", "folder"},
    {"out-dir", "folder"},
    {"search", "search text"},
    {"link-base", "link base"}};

// "--title --site=x9" takes "--site=x9" as the title, as getopt would; the
// operator more likely forgot the title, so a line says so and the run
// goes on.
void NoteValueLikeAnOption(const LongOptionRow& row, std::string_view value,
                           std::vector<std::string>& notes) {
  if (value.size() < 3 || value.substr(0, 2) != "--") return;
  // In --site=x9 the sign is at index 6, and 6 - 2 takes the four letters of site. Without a sign,
  // find gives npos, and npos - 2 is still far past the end, so substr takes all the rest.
  const std::string_view named = value.substr(2, value.find('=') - 2);
  std::string unused;
  // A shortened name such as --qui counts as an option too, while an unknown or ambiguous one adds
  // no note.
  if (FindRow(named, unused) == nullptr) return;
  for (const auto& [name, noun] : kTextValues) {
    // Options not in kTextValues get no note: --page-size --quiet, for one, is refused by its
    // setter instead.
    if (name != row.name) continue;
    notes.push_back("--" + std::string(name) + " took \"" + std::string(value) + "\" as its " +
                    std::string(noun) + "; write --" + std::string(name) + "=" +
                    std::string(value) + " if that is meant");
  }
}

}  // namespace

// A view of the constant table itself, valid for the whole run.
std::span<const LongOptionRow> LongOptionTable() { return kTable; }

// dosArguments must not be the same vector as arguments: it is emptied before arguments is read.
LongOptions TakeLongOptions(const std::vector<std::string>& arguments,
                            std::vector<std::string>& dosArguments) {
  LongOptions options;
  dosArguments.clear();
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // "--" alone ends the host's options: what follows is the DOS command
    // line, as it is.
    if (argument == "--") {
      // A "--" that follows an option waiting for its value never gets here: --title -- makes "--"
      // the title.
      dosArguments.insert(dosArguments.end(),
                          arguments.begin() + static_cast<std::ptrdiff_t>(i) + 1, arguments.end());
      break;
    }
    if (argument.size() < 3 || argument.compare(0, 2, "--") != 0) {
      dosArguments.push_back(argument);
      continue;
    }
    // The first sign ends the name, so --title=a=b has the value a=b.
    const std::size_t equals = argument.find('=');
    const bool inlineValue = equals != std::string::npos;
    // Cut from a string_view because argument.substr would make a temporary string, gone by the
    // end of the statement, and leave the view dangling.
    const std::string_view typed =
        std::string_view(argument).substr(2, inlineValue ? equals - 2 : std::string::npos);
    std::string error;
    const LongOptionRow* row = FindRow(typed, error);
    // The value of "--name VALUE" is the next argument, whatever it holds.
    std::string_view value;
    if (row != nullptr && row->valueName != nullptr) {
      if (inlineValue) {
        value = std::string_view(argument).substr(equals + 1);
      } else if (i + 1 < arguments.size()) {
        // Stepping i keeps the value from being read again as an argument. An unknown name has no
        // row to say that it takes a value, so in --bogus 5 the 5 goes to dosArguments.
        value = arguments[++i];
        NoteValueLikeAnOption(*row, value, options.notes);
      } else {
        error = std::string("--") + row->name + " needs a value: " + OptionForm(*row) + " or --" +
                row->name + " " + row->valueName;
      }
    } else if (row != nullptr && inlineValue) {
      // The sign alone is enough, so --quiet= is refused as well.
      error = std::string("--") + row->name + " takes no value";
    }
    // After an error the loop still splits the arguments and steps over values, but calls no more
    // setters. The error kept is that of the leftmost option at fault.
    if (!options.error.empty()) continue;
    options.error = error.empty() ? row->set(options, value) : error;
  }
  // Tested after the loop because --audit and the format may come in either order.
  if (options.error.empty() && options.audit && options.format != ListingFormat::Text &&
      options.format != ListingFormat::Json) {
    options.error = std::string("--audit writes text, or JSON with --json; not ") +
                    FormatOption(options.format);
  }
  return options;
}

std::vector<std::string> UnixHelpLines() {
  constexpr std::size_t kColumn = 26;  // where the options' and variables' texts begin
  auto item = [](const std::string& left, const std::string& text) {
    // Pads to kColumn: "  --encoding=NAME" is 17 characters and gets 9 blanks. A left part that
    // reaches the column still gets one blank, and an empty one gives a continuation line under
    // the text above.
    std::string line = "  " + left;
    line += line.size() < kColumn ? std::string(kColumn - line.size(), ' ') : std::string(" ");
    return line + text;
  };
  // The ? is quoted in the usage because a shell would otherwise match it against one-character
  // file names.
  std::vector<std::string> lines = {
      "",
      std::string("Usage: ") + settings::kProgramName +
          " [--OPTION]... [access] [=text] [+dir] [-dir] [+@list] [-@list]",
      "              [!header] [*output] [/E|/ER] [/D|/DM|/DW]",
      std::string("       ") + settings::kProgramName + " '?'",
      "",
      "Options of this host, taken out before the DOS command line is formed:",
  };
  // Table order is help order, so a new row belongs at its alphabetical place.
  for (const LongOptionRow& row : kTable) lines.push_back(item(OptionForm(row), row.help));
  // Written by hand, unlike the rows above: a change to an exit code or a variable has to be
  // repeated here.
  lines.insert(lines.end(),
               {
                   "A name may be cut short while it names one option (--qui is --quiet), and",
                   "--NAME VALUE is --NAME=VALUE. \"--\" ends the options: the arguments after",
                   "it are the DOS command line, as they are.",
                   "",
                   "Environment:",
                   item(std::string(platform::kDriveVariablePrefix) + "<letter>",
                        "the host folder that holds DOS drive <letter>:"),
                   item("LC_ALL, LC_CTYPE, LANG", "UTF-8: arguments and names read as UTF-8"),
                   "",
                   "Exit codes:",
                   item("0", "the listing is complete, or what was asked was shown"),
                   item("1", "FILEDIR.SL2 or a catalogue cannot be opened or is"),
                   item("", "damaged, the listing would overwrite a file the run"),
                   item("", "reads, or the command line cannot be taken"),
                   item("2, 3, 4, 5", "a file cannot be opened or created (DOS error number)"),
                   item("6", "the listing was to go to a closed standard output"),
                   item("10", "--audit: the board and its disk differ (findings)"),
                   item("19 to 24", "--board: no libarchive (19), not an archive (20),"),
                   item("", "damaged (21), encrypted (22), too large (23),"),
                   item("", "unsafe names or links (24)"),
                   item("100", "a read ended early (a file cut short)"),
                   item("101", "a write was not completed (disk full)"),
                   item("203", "out of memory"),
                   "With --keep-going, the code of the first area passed over; the rest is listed.",
                   "",
                   std::string("See ") + settings::kProgramName + "(1).",
               });
  return lines;
}

}  // namespace vortel
