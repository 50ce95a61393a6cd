#include "run/long_options.h"

namespace vortel {

LongOptions TakeLongOptions(const std::vector<std::string>& arguments,
                            std::vector<std::string>& dosArguments) {
  LongOptions options;
  dosArguments.clear();
  for (const std::string& argument : arguments) {
    if (argument.size() < 3 || argument.compare(0, 2, "--") != 0) {
      dosArguments.push_back(argument);
    } else if (argument == "--help") {
      options.help = true;
    } else if (argument == "--version") {
      options.version = true;
    } else if (argument == "--json" || argument == "--html") {
      const ListingFormat format = argument == "--json" ? ListingFormat::Json : ListingFormat::Html;
      if (options.format != ListingFormat::Text && options.format != format) {
        options.formatConflict = true;
      }
      options.format = format;
    } else if (options.unknown.empty()) {
      options.unknown = argument;
    }
  }
  return options;
}

}  // namespace vortel
