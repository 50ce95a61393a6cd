// Pieces that the JSON, JSON-lines and web renderings share: the on-disk
// check of a file, the fields of a file in JSON, and the words of a stop.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "listing/listing_options.h"
#include "listing/renderer.h"
#include "platform/folder_index.h"
#include "platform/host.h"
#include "platform/listing_stream.h"
#include "searchlight/records.h"
#include "support/budget.h"
#include "support/run_stop.h"

namespace vortel::listing {

// The number of the JSON documents' form (docs/listing.schema.json): fields
// added keep it, fields changed or taken away raise it.
inline constexpr int kListingSchemaVersion = 1;

// A listed file as found on this host's disk.
struct DiskFile {
  bool found = false;
  bool unknown = false;   // the host could not look: found is false, but the file may be there
  std::string boardPath;  // the host's spelling, relative to the board's folder; may be ""
};

// The look-up of a file skipped where the area's folder shows it can find
// nothing (its index holds no entry the name could be, or it is not there,
// or lies out of the board): whether fileName's can be, its answer then
// being index's Unfound(). index is null where the skip is off or the
// folder has no index; a name holding a separator may name another
// folder, so only plain names are skipped.
bool SkipsLookUp(const platform::FolderIndex* index, std::string_view fileName);
// The index a skip of path's look-ups is told from, or null.
const platform::FolderIndex* SkipIndexFor(platform::NameFinder& files, std::string_view path);
// On by default; a test turns it off to compare the documents made with
// every look-up, and reads how many were skipped (counted as each lookup
// ends).
void SetLookUpSkip(bool on);
std::uint64_t LookUpsSkipped();

// Looks up the files of the area being listed, or nothing at all when the
// check is left out.
class DiskLookup {
 public:
  DiskLookup(platform::NameFinder& files, bool check) : files_(files), check_(check) {}
  ~DiskLookup();
  DiskLookup(const DiskLookup&) = delete;
  DiskLookup& operator=(const DiskLookup&) = delete;
  bool Checks() const { return check_; }
  void EnterArea(std::string_view path) {
    path_.assign(path);
    indexAsked_ = false;
  }
  const DiskFile& Look(std::string_view fileName);

 private:
  platform::NameFinder& files_;
  bool check_;
  std::string path_;
  std::string name_;
  DiskFile last_;
  // Asked at the area's first file, where the host reads its folder anyway.
  bool indexAsked_ = false;
  const platform::FolderIndex* index_ = nullptr;
  std::uint64_t skipped_ = 0;
};

// The same on a thread beside the run's own, through the host's finder for
// the area's folder.
class DiskFinder {
 public:
  explicit DiskFinder(bool check) : check_(check) {}
  ~DiskFinder();
  DiskFinder(const DiskFinder&) = delete;
  DiskFinder& operator=(const DiskFinder&) = delete;
  bool Checks() const { return check_; }
  // False when the host has no finder for the area's folder.
  bool EnterArea(platform::NameFinder& files, std::string_view path) {
    finder_ = check_ ? files.FinderFor(path) : nullptr;
    index_ = finder_ != nullptr ? SkipIndexFor(files, path) : nullptr;
    return !check_ || finder_ != nullptr;
  }
  // The file as found, null when not checking; false when only the run's
  // thread can ask.
  bool Look(std::string_view fileName, const DiskFile*& disk);

 private:
  bool check_;
  const platform::FolderFinder* finder_ = nullptr;
  const platform::FolderIndex* index_ = nullptr;
  std::uint64_t skipped_ = 0;
  DiskFile last_;
};

// "name", "mark", sizes, "date", "description", "extended", and when the
// disk is checked "onDisk" and "hostPath", each as "key": value, comma
// separated, without braces, written at `at`, which has room for
// JsonFileFieldsRoom(disk) bytes; returns the end.
std::size_t JsonFileFieldsRoom(const DiskFile* disk);
char* PutJsonFileFields(char* at, const searchlight::FileRecord& file, double sizeKb,
                        const DiskFile* disk);

// A piece of a document made by put, which returns the end of what it made
// at the place it is given, room bytes at most: in the stream's buffer when
// they fit there, else in scratch, and then written.
template <class Put>
void WriteMade(platform::ListingStream& out, std::vector<char>& scratch, std::size_t room,
               Put put) {
  if (char* const start = out.Room(room)) {
    out.Commit(WrittenWithin(start, put(start), room));
    return;
  }
  if (scratch.size() < room) scratch.resize(room);
  const char* const end = put(scratch.data());
  out.Write(std::string_view(scratch.data(), WrittenWithin(scratch.data(), end, room)));
}

// ", "complete": true, or false when the run stopped or passed over areas,
// then "skipped": those areas, each {"area", "message", "number"}; each
// piece begun with newline: the document's line break and indent, or a
// blank for JSON lines.
void AppendJsonCompletion(std::string& out, const std::vector<PassedOverArea>& passedOver,
                          bool stopped, std::string_view newline);

// "schemaVersion", "generator", "generated" (the run's moment, in ISO form)
// and "commandTail", each as "key": value, between them the given text: the
// head of every JSON document the run writes.
void AppendJsonHead(std::string& out, std::string_view generated, std::string_view commandTail,
                    std::string_view between);

// The run's options as "key": value pairs, between them the given text
// (a comma and the document's line break and indent).
void AppendJsonOptions(std::string& out, const ListingOptions& options, bool checkDisk,
                       std::string_view between);

}  // namespace vortel::listing
