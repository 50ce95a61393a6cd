// Options of this host's own, in the Unix form "--name". They are taken out
// of the arguments before the DOS command tail is formed, so they never act
// as "-" selections and do not count toward its 127 characters.
#pragma once

#include <string>
#include <vector>

#include "listing/listing_options.h"

namespace vortel {

struct LongOptions {
  bool help = false;
  bool version = false;
  ListingFormat format = ListingFormat::Text;
  bool formatConflict = false;  // both --json and --html
  std::string unknown;  // the first option not known, if any
};

// Splits the arguments: long options into the result, the rest into dosArguments.
LongOptions TakeLongOptions(const std::vector<std::string>& arguments,
                            std::vector<std::string>& dosArguments);

}  // namespace vortel
