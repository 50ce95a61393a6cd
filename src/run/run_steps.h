// The steps of the listing run, each over the run's context.
#pragma once

#include <string>

namespace vortel {
struct RunContext;

// Progress message, the listing bound, the dated line and the header file.
void WritePreamble(RunContext& ctx);
// Exclusions, then inclusions in command-line order, or every directory.
void SelectDirectories(RunContext& ctx);
void ListAllDirectories(RunContext& ctx);
// The directory named by the context's current entry.
void ListDirectory(RunContext& ctx, const std::string& catalogueFileName);
// The grand total and closing lines; closes the listing.
void WriteGrandTotal(RunContext& ctx);

}  // namespace vortel
