/*
 * Builds the JSON fragments for a listed file and for the run's options, and tells whether a file
 * lies on the host's disk. DiskLookup needs EnterArea first, since Look puts each name behind the
 * path given there. AppendJsonFileFields turns a DiskFile into the two disk fields, or leaves them
 * out when given null. The fragments carry no braces, so the caller supplies the enclosing object.
 */
#include "listing/document_parts.h"

#include <charconv>
#include <system_error>

#include "listing/document_text.h"
#include "support/text.h"

namespace vortel::listing {
namespace {

// Well-formed UTF-8: no stray or overlong sequences, no surrogates, nothing past U+10FFFF.
bool IsUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    std::uint32_t code = 0;
    if (c < 0x80) {
      ++i;
      continue;
    }
    // 0xC0 and 0xC1 are refused as leads, since they could only begin overlong forms of ASCII;
    // two-byte sequences therefore need no range test after decoding.
    if (c >= 0xC2 && c <= 0xDF) {
      length = 2;
      code = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3;
      code = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4;
      code = c & 0x07;
    } else {
      return false;
    }
    if (i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    // The lead alone does not rule these out: E0 80 80 decodes to 0, below 0x800, and ED A0 80
    // decodes to 0xD800, a surrogate.
    if ((length == 3 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) ||
        (length == 4 && (code < 0x10000 || code > 0x10FFFF))) {
      return false;
    }
    i += length;
  }
  return true;
}

}  // namespace

// Path and name are joined with nothing between, so the area's path must bring its own separator.
// The result refers to last_, which the next call overwrites.
const DiskFile& DiskLookup::Look(std::string_view fileName) {
  name_.assign(path_);
  name_.append(fileName);
  last_.found = check_ && files_.FindFile(name_, last_.boardPath);
  // A miss must not keep the path of an earlier hit.
  if (!last_.found) last_.boardPath.clear();
  return last_;
}

void AppendJsonFileFields(std::string& out, const searchlight::FileRecord& file, double sizeKb,
                          const DiskFile* disk) {
  out += "\"name\": ";
  AppendJsonCp437(out, file.fileName());
  out += ", \"mark\": ";
  AppendJsonString(out, StatusMark(file));
  out += ", \"sizeBytes\": ";
  char digits[24];
  // The count is widened to 64 bits before it is multiplied; a signed 64-bit number takes at most
  // 20 characters, so 24 hold it.
  const auto [end, error] =
      std::to_chars(digits, digits + sizeof digits, static_cast<std::int64_t>(file.fileSize()) * 128);
  out.append(digits, error == std::errc() ? end : digits);
  out += ", \"sizeKb\": ";
  AppendKilobyteNumber(out, sizeKb);
  out += ", \"date\": \"";
  AppendIsoDate(out, file.fileDate());
  out += "\", \"description\": ";
  AppendJsonCp437(out, file.description());
  out += ", \"extended\": [";
  bool first = true;
  for (const std::string_view stored : {file.extendedLine1(), file.extendedLine2()}) {
    const std::string_view line = TrimView(stored);
    // A line of blanks trims to nothing and is dropped, so the array may be empty.
    if (line.empty()) continue;
    if (!first) out += ", ";
    AppendJsonCp437(out, line);
    first = false;
  }
  out += "]";
  if (disk == nullptr) return;
  out += disk->found ? ", \"onDisk\": true, \"hostPath\": " : ", \"onDisk\": false, \"hostPath\": null";
  // The host's own spelling, when it is text: a name in no encoding has no
  // place in a JSON string, and is left out rather than changed.
  if (disk->found) {
    if (disk->boardPath.empty() || !IsUtf8(disk->boardPath)) {
      out += "null";
    } else {
      AppendJsonString(out, disk->boardPath);
    }
  }
}

void AppendJsonOptions(std::string& out, const ListingOptions& options, bool checkDisk,
                       std::string_view between) {
  // The maximum as the run reads it: a text that is no number still gives one.
  std::int16_t maxAccess = 0;
  TextToInt(options.maxAccessText, maxAccess);
  // Puts the separator before its field, so nothing trails after the last flag.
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
  flag("checkDisk", checkDisk);
}

std::string JoinedExtended(const searchlight::FileRecord& file) {
  std::string joined;
  for (const std::string_view stored : {file.extendedLine1(), file.extendedLine2()}) {
    const std::string line = TrimText(stored);
    if (line.empty()) continue;
    // The blank waits until something has been joined, so an empty first line leaves none in
    // front.
    if (!joined.empty()) joined += ' ';
    joined += line;
  }
  return joined;
}


}  // namespace vortel::listing
