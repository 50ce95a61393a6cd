// Options of this host's own, in the Unix form "--name", "--name=VALUE" or
// "--name VALUE"; a name may be cut short while it names one option, and
// "--" ends them.
// They are taken out of the arguments before the DOS command tail is
// formed, so they never act as "-" selections and do not count toward its
// 127 characters. One table names them all: the parser reads it and the
// help lists it, so the two cannot drift apart.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "listing/listing_options.h"
#include "platform/listing_stream.h"

namespace vortel {

// What taking an option answers: ok, or refused with the message to show
// (without the "vortel: " in front). A host call's status (HostStatus)
// without its number: a refused option always ends the run with exit
// code 1, so only the words are the option's own.
class [[nodiscard]] OptionStatus {
 public:
  OptionStatus() = default;
  static OptionStatus Refused(std::string words) {
    OptionStatus status;
    status.words_ = std::move(words);
    status.refused_ = true;
    return status;
  }
  bool ok() const { return !refused_; }
  const std::string& words() const { return words_; }

 private:
  std::string words_;
  bool refused_ = false;
};

struct LongOptions {
  bool help = false;
  bool version = false;
  bool quiet = false;      // no progress line, no screen clearing
  bool areas = false;      // list the board's areas instead of the listing
  bool keepGoing = false;  // an area that cannot be read is passed over
  bool audit = false;      // the board against its disk instead of the listing
  std::string board;       // --board: the board's folder or archive; "" for here
  // Every --board in the order given; more than one, or --boards, makes a
  // collection run.
  std::vector<std::string> boards;
  std::string boardsList;           // --boards=LIST: a file of board paths, "-" for standard input
  std::string outDir;               // --out-dir: where a collection's text listings go
  DayNumber sinceDay = kNoDate;     // --since=DATE
  std::int32_t sinceDaysBack = -1;  // --since=DAYS
  bool warnings = true;             // a line for each parameter that does nothing
  // --search: the search text, blanks and all, as typed.
  bool searchGiven = false;
  std::string searchText;
  ListingFormat format = ListingFormat::Text;
  platform::ListingEncoding encoding = platform::ListingEncoding::Automatic;
  listing::DocumentOptions web;  // how the web and JSON renderings are made
  // Threads that walk the pieces of a long area: 1 lists every area in one
  // walk, on the run's own thread; 0 takes the processors available.
  int threads = 0;
  // A line for each option that took as its value what looks like another
  // option, which the run goes on with (without the "vortel: " in front).
  std::vector<std::string> notes;
  // The first option that could not be taken; ok when all were fine.
  OptionStatus error;
};

struct LongOptionRow {
  const char* name;       // without the two dashes
  const char* valueName;  // "NAME" for --name=NAME; nullptr for an option without a value
  const char* help;       // one line for --help
  // Sets what the option stands for; refused, with the message, when the
  // value will not do.
  OptionStatus (*set)(LongOptions& options, std::string_view value);
};

// Every long option, in the order --help shows them.
std::span<const LongOptionRow> LongOptionTable();

// Splits the arguments: long options into the result, the rest into dosArguments.
LongOptions TakeLongOptions(const std::vector<std::string>& arguments,
                            std::vector<std::string>& dosArguments);

// The part of --help after the DOS screen, each line without its line end.
std::vector<std::string> UnixHelpLines();

}  // namespace vortel
