// Everything one run of the program knows, in one place, so that a test can
// make a fresh run in-process.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "listing/listing_options.h"
#include "listing/renderer.h"
#include "platform/host.h"
#include "platform/listing_stream.h"
#include "run/piece_listing.h"
#include "searchlight/data_file.h"
#include "searchlight/directory_catalogue.h"
#include "support/calendar.h"
#include "support/run_stop.h"

namespace vortel {

inline constexpr const char* kDirectoryCatalogueName = "FILEDIR.SL2";
// --audit's exit code when the board and its disk differ: apart from every
// error's, as diff keeps 1 for "the files differ".
inline constexpr int kAuditFindingsExit = 10;
// The place an exhausted heap's report names.
inline constexpr std::string_view kHeapExhaustedPlace = "allocating memory";

struct RunContext {
  explicit RunContext(const platform::Host& host);
  RunContext(const RunContext&) = delete;
  RunContext& operator=(const RunContext&) = delete;

  platform::Host host;
  // Made at start, so that a stop for an exhausted heap needs none of it.
  RunStop heapExhausted;
  std::array<char, 2048> stopLine{};
  std::string commandTail;
  // The arguments the tail was formed from; empty when it was given whole.
  std::vector<std::string> arguments;
  ListingFormat format = ListingFormat::Text;
  listing::DocumentOptions web;
  bool quiet = false;      // no progress message, no screen clearing
  bool siteBegun = false;  // a site's build was begun: a stop leaves the published site be
  bool listAreas = false;  // the board's areas instead of the listing
  bool keepGoing = false;  // an area that cannot be read is passed over
  bool audit = false;      // the board against its disk instead of the listing
  // The areas passed over so far, and the exit code of the first.
  std::int64_t areasPassedOver = 0;
  int firstPassedOverExit = 0;
  bool warnings = true;                  // Warn's lines are shown
  std::vector<std::string> optionNotes;  // told once the console is cleared
  // --search's text in the board's code page, which takes the place of "=".
  bool searchGiven = false;
  std::string searchText;

  // Set for a board of a collection: the listing's file in place of any
  // "*FILE" (--out-dir's), and whether a header may come from standard
  // input, which a collection keeps for the list of boards.
  std::string outputOverride;
  bool headerFromStandardInput = true;
  // Set for a board of a collection's site: the renderer made is handed
  // through it, to be told what the collection's index tells of the board.
  std::function<std::unique_ptr<listing::ListingRenderer>(
      std::unique_ptr<listing::ListingRenderer>)>
      wrapRenderer;
  // The words of the stop that ended the run, for a collection to tell in
  // its outputs; empty when the run was not stopped.
  std::string stopWords;

  ListingOptions options;
  searchlight::DirectoryList directories;
  // Kept by the run rather than by an area's walk: a stop in the middle of
  // an area reports them after the walk has unwound.
  listing::ListingTotals totals;
  // The clock is read once: the dated first line and every date window
  // come from the same moment.
  ClockReading clock;

  platform::ListingStream listing;
  std::unique_ptr<listing::ListingRenderer> renderer;
  listing::AuditReport* auditReport = nullptr;  // the renderer, under --audit

  searchlight::DataFile directoryCatalogue;
  // One reader for every area's catalogue, so its read buffers are made once.
  searchlight::DataFile fileCatalogue;
  // The threads that list long areas in pieces, started for the first such
  // area; after the catalogues, so they end before a mapping does.
  PieceListing pieces{host.walkThreads};
};

// The whole run for a command tail already formed; returns the exit code.
int RunProgram(RunContext& ctx);

// The program's entry on this host: forms the command tail from the
// arguments (without the program's name) and runs.
int Main(const platform::Host& host, const std::vector<std::string>& arguments);

struct LongOptions;
// Sets a run's context from the options and the command line formed from
// dosArguments (tail), with --search's text in the board's code page.
void SetUpRun(RunContext& ctx, const LongOptions& longOptions, const std::string& tail,
              std::vector<std::string> dosArguments, std::string searchText);
// A run of many boards (run/collection.cpp); returns the exit code.
int RunCollection(const platform::Host& host, const LongOptions& longOptions,
                  const std::string& tail, const std::vector<std::string>& dosArguments,
                  const std::string& searchText);

// Stops the run when the listing has a write error pending.
void CheckListing(RunContext& ctx);
// Under --keep-going, an area whose catalogue could not be read (it could
// not be opened, a read failed, or it is damaged) is told as the stop
// would tell it, and the run goes on: true. False for a stop that ends the
// run whatever is asked (a write error, memory exhausted).
bool PassOverArea(RunContext& ctx, const searchlight::DirectoryEntry& entry, const RunStop& stop);

// Whether a line that ends the listing would go unseen there: the listing
// is no terminal, and is not the console itself.
bool ListingUnseen(RunContext& ctx);
// One console line that tells the operator what was asked for and not
// found; the run goes on.
void Warn(RunContext& ctx, const std::string& text);
// A name from the command line or a list file, spelled for the console as
// the operator typed it (code page letters back in UTF-8 on a UTF-8 host).
std::string HostSpelling(const RunContext& ctx, const std::string& name);

}  // namespace vortel
