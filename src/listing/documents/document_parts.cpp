/*
 * Looks up listed files on the host's disk and writes the JSON pieces of the documents: a file's
 * fields, the head, the options and the completion. DiskLookup asks the host itself, while
 * DiskFinder asks a folder's finder and reports when that cannot answer. Both first try
 * SkipsLookUp, which may settle a name from the folder's index alone. The resulting DiskFile has
 * three states, which PutJsonFileFields writes as true, false or null.
 */
#include "listing/documents/document_parts.h"

#include <atomic>
#include <charconv>
#include <cstring>

#include "listing/documents/document_text.h"
#include "platform/cp437.h"
#include "searchlight/record_rules.h"
#include "support/settings.h"
#include "support/text.h"

namespace vortel::listing {
namespace {

// Well-formed UTF-8: no stray or overlong sequences, no surrogates, nothing past U+10FFFF.
bool IsUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    const std::size_t length = platform::Utf8Length(lead);
    // A length of 0 has to be refused here, since i would otherwise never advance.
    if (length == 0 || i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      // The lead and the position go along because UTF-8 narrows the second byte after some leads:
      // after 0xED it may not pass 0x9F, or a surrogate would result.
      if (!platform::Utf8Continues(lead, k, static_cast<unsigned char>(text[i + k]))) return false;
    }
    i += length;
  }
  return true;
}

// Atomic because a DiskFinder may work on a thread beside the run's own.
std::atomic<bool> lookUpSkip{true};
std::atomic<std::uint64_t> lookUpsSkipped{0};

}  // namespace

void SetLookUpSkip(bool on) { lookUpSkip = on; }
std::uint64_t LookUpsSkipped() { return lookUpsSkipped; }

// Without a separator at its end, the tail of path would become part of the file's name: FILES and
// A.ZIP would join to FILESA.ZIP, in another folder than the index describes.
const platform::FolderIndex* SkipIndexFor(platform::NameFinder& files, std::string_view path) {
  // The folder a plain name in path lies in is then path itself, the one
  // the host's look-ups read.
  if (!lookUpSkip || path.empty() || (path.back() != '\\' && path.back() != '/') ||
      path.find('\0') != std::string_view::npos) {
    return nullptr;
  }
  return files.IndexFor(path);
}

// False is the cautious answer, after which the caller makes the real look-up. True also proves
// index is not null, so callers may then use it untested.
bool SkipsLookUp(const platform::FolderIndex* index, std::string_view fileName) {
  if (index == nullptr || index->MayFind(fileName)) return false;
  for (const char c : fileName) {
    if (c == '\\' || c == '/' || c == '\0') return false;
  }
  return true;
}

// Skips are counted in the object and added to the shared total once, here, so LookUpsSkipped does
// not yet include those of a living lookup.
DiskLookup::~DiskLookup() { lookUpsSkipped += skipped_; }

const DiskFile& DiskLookup::Look(std::string_view fileName) {
  // The flag is kept apart from the pointer so that a null index is remembered too, and not asked
  // for again at each file. EnterArea clears it for the next area.
  if (check_ && !indexAsked_) {
    indexAsked_ = true;
    index_ = SkipIndexFor(files_, path_);
  }
  platform::OnDisk answer = platform::OnDisk::No;
  if (check_ && SkipsLookUp(index_, fileName)) {
    ++skipped_;
    answer = index_->Unfound();
  } else if (check_) {
    answer = files_.FindFileIn(path_, fileName, name_, last_.boardPath);
  }
  // An unknown answer leaves found false as well, so a reader who needs the difference must test
  // unknown.
  last_.found = answer == platform::OnDisk::Yes;
  last_.unknown = answer == platform::OnDisk::Unknown;
  if (!last_.found) last_.boardPath.clear();
  return last_;
}

DiskFinder::~DiskFinder() { lookUpsSkipped += skipped_; }

// The return value says whether the question was settled here, and disk says how. With the check
// on, EnterArea must have succeeded first, since finder_ is null until then. disk points at last_,
// which the next call overwrites.
bool DiskFinder::Look(std::string_view fileName, const DiskFile*& disk) {
  disk = nullptr;
  if (!check_) return true;
  if (SkipsLookUp(index_, fileName)) {
    ++skipped_;
    last_.found = false;
    last_.unknown = index_->Unfound() == platform::OnDisk::Unknown;
    last_.boardPath.clear();
    disk = &last_;
    return true;
  }
  const platform::FolderFinder::Answer answer = finder_->Find(fileName, last_.boardPath);
  // disk is still null here, so the caller has no answer to use and must ask on the run's thread.
  if (answer == platform::FolderFinder::Answer::AskTheHost) return false;
  last_.found = answer == platform::FolderFinder::Answer::Found;
  last_.unknown = answer == platform::FolderFinder::Answer::Unknown;
  disk = &last_;
  return true;
}

std::size_t JsonFileFieldsRoom(const DiskFile* disk) {
  namespace field = searchlight::file_field;
  constexpr std::size_t kTexts = field::kNameCapacity + field::kDescriptionCapacity +
                                 field::kExtended1Capacity + field::kExtended2Capacity;
  // The keys, quotes and numbers are well under 256 bytes; a host path is
  // escaped as JSON, at most 6 bytes a byte.
  return 256 + kTexts * kMaxEscapedByte + (disk != nullptr ? 6 * disk->boardPath.size() : 0);
}

char* PutJsonFileFields(char* at, const searchlight::FileRecord& file, double sizeKb,
                        const DiskFile* disk) {
  at = PutText(at, "\"name\": ");
  at = PutJsonCp437(at, file.fileName());
  at = PutText(at, ", \"mark\": \"");
  // The mark goes between its quotes unescaped, unlike the name and description, so it must hold
  // no character that JSON escapes.
  at = PutText(at, searchlight::StatusMark(file));
  at = PutText(at, "\", \"sizeBytes\": ");
  at = std::to_chars(at, at + 24, searchlight::SizeInBytes(file)).ptr;
  at = PutText(at, ", \"sizeKb\": ");
  at = PutKilobyteNumber(at, sizeKb);
  at = PutText(at, ", \"date\": \"");
  at = PutIsoDate(at, file.fileDate());
  at = PutText(at, "\", \"description\": ");
  at = PutJsonCp437(at, file.description());
  at = PutText(at, ", \"extended\": [");
  bool first = true;
  for (const std::string_view line : searchlight::ExtendedLines(file)) {
    if (!first) at = PutText(at, ", ");
    at = PutJsonCp437(at, line);
    first = false;
  }
  *at++ = ']';
  if (disk == nullptr) return at;
  // Tested before found, which is false for an unknown file too; in the other order the document
  // would say false where it means null.
  if (disk->unknown) return PutText(at, ", \"onDisk\": null, \"hostPath\": null");
  if (!disk->found) return PutText(at, ", \"onDisk\": false, \"hostPath\": null");
  at = PutText(at, ", \"onDisk\": true, \"hostPath\": ");
  // The host's own spelling, when it is text: a name in no encoding has no
  // place in a JSON string, and is left out rather than changed.
  if (disk->boardPath.empty() || !IsUtf8(disk->boardPath)) return PutText(at, "null");
  return PutJsonString(at, disk->boardPath);
}

void AppendJsonHead(std::string& out, std::string_view generated, std::string_view commandTail,
                    std::string_view between) {
  out += "\"schemaVersion\": " + std::to_string(kListingSchemaVersion);
  out += between;
  out += "\"generator\": ";
  AppendJsonString(out, std::string("VORTEL ") + settings::kVersion);
  out += between;
  out += "\"generated\": \"";
  // Copied in unescaped, so the caller must pass plain date text; the command tail below goes
  // through JsonString.
  out += generated;
  out += '"';
  out += between;
  out += "\"commandTail\": " + JsonString(commandTail);
}

void AppendJsonOptions(std::string& out, const ListingOptions& options, bool checkDisk,
                       std::string_view between) {
  // The maximum as the run reads it: a text that is no number still gives one.
  const std::int16_t maxAccess = options.MaxAccess();
  // Each flag brings its separator in front, so the optional field further down can be left out
  // without a stray comma.
  auto flag = [&](const char* key, bool value) {
    out += between;
    out += '"';
    out += key;
    out += value ? "\": true" : "\": false";
  };
  out += "\"maxAccessLevel\": " + std::to_string(maxAccess);
  out += between;
  out += "\"search\": " + JsonString(options.searchText);
  out += between;
  out += "\"headerFile\": " + JsonString(options.headerFileName);
  out += between;
  out += "\"outputFile\": " + JsonString(options.outputFileName);
  flag("showExtended", options.showExtended);
  flag("reformatExtended", options.reformatExtended);
  flag("byDate", options.byDate);
  flag("lastMonth", options.lastMonth);
  flag("lastWeek", options.lastWeek);
  // Only when asked for, so that listings without it keep their form.
  if (options.sinceDay != kNoDate) {
    out += between;
    out += "\"since\": ";
    out += '"' + IsoDay(options.sinceDay) + '"';
  }
  flag("checkDisk", checkDisk);
}

// Begins with a comma, so it must follow another field of the same object. Areas passed over make
// the run incomplete even when it was not stopped, and the "skipped" array is left out when there
// are none.
void AppendJsonCompletion(std::string& out, const std::vector<PassedOverArea>& passedOver,
                          bool stopped, std::string_view newline) {
  // Items a line each in the document, on one line in JSON lines.
  const bool lines = newline.size() > 1;
  // A newline of one character is taken as the JSON-lines blank; a longer one is a line break with
  // its indent, and items then go two blanks deeper.
  const std::string itemNewline = lines ? std::string(newline) + "  " : std::string(" ");
  out += ',';
  out += newline;
  out += stopped || !passedOver.empty() ? "\"complete\": false" : "\"complete\": true";
  if (passedOver.empty()) return;
  out += ',';
  out += newline;
  out += "\"skipped\": [";
  for (std::size_t i = 0; i < passedOver.size(); ++i) {
    if (i > 0) out += ',';
    // On one line the first item follows the bracket directly, as in [{...}, {...}].
    if (i > 0 || lines) out += itemNewline;
    out += "{\"area\": " + JsonString(passedOver[i].name);
    out += ", \"message\": " + JsonString(passedOver[i].message);
    out += ", \"number\": " + std::to_string(passedOver[i].number) + "}";
  }
  if (lines) out += newline;
  out += ']';
}

}  // namespace vortel::listing
