// Listing one directory, one file, and the end of the listing.
#pragma once

#include <string>

namespace vortel {
struct RunContext;
}

namespace vortel::listing {

// The file in the context's record buffer: filtered, counted and written.
void WriteFileEntry(RunContext& ctx);
// The directory named by the context's current entry.
void ListDirectory(RunContext& ctx, const std::string& catalogueFileName);
// The grand total and closing lines; closes the listing.
void WriteGrandTotal(RunContext& ctx);

}  // namespace vortel::listing
