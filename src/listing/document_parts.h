// Pieces that the JSON, JSON-lines and web renderings share: the on-disk
// check of a file, the fields of a file in JSON, and the words of a stop.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "listing/listing_options.h"
#include "platform/host.h"
#include "searchlight/records.h"
#include "support/run_stop.h"

namespace vortel::listing {

// The number of the JSON documents' form (docs/listing.schema.json): fields
// added keep it, fields changed or taken away raise it.
inline constexpr int kListingSchemaVersion = 1;

// A listed file as found on this host's disk.
struct DiskFile {
  bool found = false;
  std::string boardPath;  // the host's spelling, relative to the board's folder; may be ""
};

// Looks up the files of the area being listed, or nothing at all when the
// check is left out.
class DiskLookup {
 public:
  DiskLookup(platform::FileSystem& files, bool check) : files_(files), check_(check) {}
  bool Checks() const { return check_; }
  void EnterArea(std::string_view path) { path_.assign(path); }
  const DiskFile& Look(std::string_view fileName);

 private:
  platform::FileSystem& files_;
  bool check_;
  std::string path_;
  std::string name_;
  DiskFile last_;
};

// "name", "mark", sizes, "date", "description", "extended", and when the
// disk is checked "onDisk" and "hostPath", each as "key": value, comma
// separated, without braces.
void AppendJsonFileFields(std::string& out, const searchlight::FileRecord& file, double sizeKb,
                          const DiskFile* disk);

// The run's options as "key": value pairs, between them the given text
// (a comma and the document's line break and indent).
void AppendJsonOptions(std::string& out, const ListingOptions& options, bool checkDisk,
                       std::string_view between);

// The stored extended lines, blanks trimmed, the non-empty ones joined with
// one blank, as the reformatted listing joins them.
std::string JoinedExtended(const searchlight::FileRecord& file);

}  // namespace vortel::listing
