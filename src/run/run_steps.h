// The steps of the listing run, each over the run's context.
#pragma once

#include <string>
#include <string_view>

#include "platform/host.h"
#include "searchlight/directory_entry.h"
#include "support/calendar.h"
#include "support/run_stop.h"

namespace vortel {
struct RunContext;
struct ListingOptions;

// Progress message, the listing bound, the dated line and the header file.
void WritePreamble(RunContext& ctx);
// Takes the lock that keeps two runs from writing one site at once, held
// to the run's end: a second run waits, told so once, or without wait
// stops with exit 5 and a line that says why.
void LockSiteFolder(platform::FileSystem& files, platform::Console& console,
                    const std::string& folder, bool wait);
// Exclusions, then inclusions in command-line order, or every directory.
void SelectDirectories(RunContext& ctx);
void ListAllDirectories(RunContext& ctx);
// What narrows the listing, in words for a reader ("Narrowed to ..."), or
// "" when the listing shows every file of every area.
std::string DescribeNarrowing(const ListingOptions& options, const std::string& commandTail,
                              const ClockReading& clock);
// The directory of entry, whose catalogue is the file of that name.
void ListDirectory(RunContext& ctx, const searchlight::DirectoryEntry& entry,
                   const std::string& catalogueFileName);
// The grand total and closing lines; closes the listing.
void WriteGrandTotal(RunContext& ctx);
// Every file the run may read once the listing is open: the header file,
// the list files, and each catalogue the selection could open (the lines of
// the list files read for it).
platform::FileSystem::PossibleInputs PossibleInputs(RunContext& ctx);
// Every area's path and a look-up of its catalogue by name, so that no
// output takes the place of an upload.
platform::FileSystem::Uploads BoardUploads(RunContext& ctx);
// The catalogue of every area FILEDIR.SL2 names, selected or not.
platform::FileSystem::PossibleInputs CatalogueInputs(const RunContext& ctx);
// --areas: one line per area, its name, access level and description
// tab-separated, on standard output.
void ListAreas(RunContext& ctx);
// The console line in the host's words that follows a run-time error's
// report: what failed, where, why, and what to do.
void TellRuntimeErrorInWords(RunContext& ctx, int number, std::string_view place);
// Ends a stopped run: tells the stop where it belongs and closes or drops
// the listing; returns the exit code.
int FinishStoppedRun(RunContext& ctx, const RunStop& stop);

}  // namespace vortel
