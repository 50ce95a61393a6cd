#include "run/long_options.h"

#include "platform/dos_names.h"
#include "support/settings.h"
#include "support/text.h"

namespace vortel {
namespace {

const char* FormatOption(ListingFormat format) {
  switch (format) {
    case ListingFormat::Json: return "--json";
    case ListingFormat::Html: return "--html";
    case ListingFormat::JsonLines: return "--json-lines";
    case ListingFormat::Site: return "--site";
    case ListingFormat::Text: break;
  }
  return "";
}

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

const std::vector<LongOptionRow> kTable = {
    {"areas", nullptr, "print the areas: name, access level, description",
     [](LongOptions& o, std::string_view) {
       o.areas = true;
       return std::string();
     }},
    {"encoding", "NAME",
     "write the text listing in utf-8 or in cp437",
     [](LongOptions& o, std::string_view value) {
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
    {"link-base", "URL", "make files on disk links to URL + their path",
     [](LongOptions& o, std::string_view value) {
       o.web.linkBase = std::string(value);
       return std::string();
     }},
    {"no-disk", nullptr, "do not look for the files on this host's disk",
     [](LongOptions& o, std::string_view) {
       o.web.checkDisk = false;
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
    {"site", "DIR", "write the listing as web pages in folder DIR",
     [](LongOptions& o, std::string_view value) {
       if (value.empty()) return std::string("--site needs a folder: --site=DIR");
       o.web.siteFolder = std::string(value);
       return SetFormat(o, ListingFormat::Site);
     }},
    {"threads", "N", "list long areas on N threads (1: one walk)",
     [](LongOptions& o, std::string_view value) {
       std::int64_t n = 0;  // read as a page size is, then held to 64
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

}  // namespace

const std::vector<LongOptionRow>& LongOptionTable() { return kTable; }

LongOptions TakeLongOptions(const std::vector<std::string>& arguments,
                            std::vector<std::string>& dosArguments) {
  LongOptions options;
  dosArguments.clear();
  for (const std::string& argument : arguments) {
    if (argument.size() < 3 || argument.compare(0, 2, "--") != 0) {
      dosArguments.push_back(argument);
      continue;
    }
    if (!options.error.empty()) continue;
    const std::size_t equals = argument.find('=');
    const std::string_view name = std::string_view(argument).substr(2, equals == std::string::npos
                                                                           ? std::string::npos
                                                                           : equals - 2);
    const LongOptionRow* row = nullptr;
    for (const LongOptionRow& candidate : kTable) {
      if (name == candidate.name) row = &candidate;
    }
    if (row == nullptr) {
      options.error = "unknown option " + argument + " (vortel --help lists the options)";
    } else if (row->valueName == nullptr && equals != std::string::npos) {
      options.error = "--" + std::string(name) + " takes no value";
    } else if (row->valueName != nullptr && equals == std::string::npos) {
      options.error = "--" + std::string(name) + " needs a value: " + OptionForm(*row);
    } else {
      const std::string_view value =
          equals == std::string::npos ? std::string_view() : std::string_view(argument).substr(equals + 1);
      options.error = row->set(options, value);
    }
  }
  return options;
}

std::vector<std::string> UnixHelpLines() {
  constexpr std::size_t kColumn = 26;  // where the options' and variables' texts begin
  auto item = [](const std::string& left, const std::string& text) {
    std::string line = "  " + left;
    line += line.size() < kColumn ? std::string(kColumn - line.size(), ' ') : std::string(" ");
    return line + text;
  };
  std::vector<std::string> lines = {
      "",
      std::string("Usage: ") + settings::kProgramName +
          " [--OPTION]... [access] [=text] [+dir] [-dir] [+@list] [-@list]",
      "              [!header] [*output] [/E|/ER] [/D|/DM|/DW]",
      std::string("       ") + settings::kProgramName + " '?'",
      "",
      "Options of this host, taken out before the DOS command line is formed:",
  };
  for (const LongOptionRow& row : kTable) lines.push_back(item(OptionForm(row), row.help));
  lines.insert(lines.end(), {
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
      item("100", "a read ended early (a file cut short)"),
      item("101", "a write was not completed (disk full)"),
      item("203", "out of memory"),
      "",
      std::string("See ") + settings::kProgramName + "(1).",
  });
  return lines;
}

}  // namespace vortel
