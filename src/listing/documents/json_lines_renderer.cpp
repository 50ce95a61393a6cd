// The listing as JSON lines: one object a line, each written as soon as its
// piece of the listing is known, so memory stays the same however large the
// board is, and a reader can take the lines one at a time.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "listing/documents/document_parts.h"
#include "listing/documents/document_text.h"
#include "listing/renderer.h"
#include "support/budget.h"
#include "support/settings.h"
#include "support/text.h"

namespace vortel::listing {
namespace {

// A file's line, its area's name given as a JSON string.
constexpr std::string_view kFileOpen = "{\"type\": \"file\", \"area\": ";
// The two 2s are the ", " after the area and the closing "}" with its line break. For the area
// "GAMES" the sum is 25 + 7 + 2 + 2 = 36 bytes, plus the room of the fields.
std::size_t FileLineRoom(std::string_view area, const DiskFile* disk) {
  return kFileOpen.size() + area.size() + 2 + JsonFileFieldsRoom(disk) + 2;
}
// area must already be a quoted and escaped JSON string, as it is copied unchanged. The caller
// provides FileLineRoom bytes, for no bound is checked here.
char* PutFileLine(char* at, std::string_view area, const searchlight::FileRecord& file,
                  double sizeKb, const DiskFile* disk) {
  at = PutText(at, kFileOpen);
  at = PutText(at, area);
  *at++ = ',';
  *at++ = ' ';
  at = PutJsonFileFields(at, file, sizeKb, disk);
  *at++ = '}';
  *at++ = '\n';
  return at;
}

// Lines stand alone: the ones made elsewhere join with no separator.
class JsonLinesEntryMaker final : public EntryMaker {
 public:
  explicit JsonLinesEntryMaker(bool checkDisk) : disk_(checkDisk) {}
  bool EnterArea(platform::NameFinder& files,
                 const searchlight::DirectoryEntry& directory) override {
    // Escaping the name once an area saves doing it for each file. Make reads area_, so this call
    // has to come first.
    area_ = JsonString(directory.name);
    return disk_.EnterArea(files, directory.path);
  }
  bool Make(const searchlight::FileRecord& file, double sizeKb, ChunkBuffer& out) override {
    const DiskFile* disk = nullptr;
    // Returning before Room leaves the buffer without half a line.
    if (!disk_.Look(file.fileName(), disk)) return false;
    const std::size_t room = FileLineRoom(area_, disk);
    char* const start = out.Room(room);
    // PutFileLine gives back the end of the line, from which the written length is found and held
    // against the room asked for.
    out.Commit(WrittenWithin(start, PutFileLine(start, area_, file, sizeKb, disk), room));
    return true;
  }

 private:
  DiskFinder disk_;
  std::string area_;
};

// A listing line comes first, then header lines, then for each opened area its area line, file
// lines and areaTotal line, and one end line last. area_ ties file and total lines to their area;
// inArea_ and done_ keep the totals and the end from being written twice.
class JsonLinesRenderer final : public ListingRenderer {
 public:
  // The command tail is copied but the options are kept by reference, so they must live as long as
  // the renderer.
  JsonLinesRenderer(platform::ListingStream& out, const ListingOptions& options,
                    const DocumentContext& context)
      : out_(out),
        options_(options),
        disk_(context.files, context.web.checkDisk),
        commandTail_(context.commandTail) {
    out_.MarkTextAsUtf8(platform::DocumentSyntax::Json);
  }

  void Preamble(const ClockReading& clock) override {
    text_ = "{\"type\": \"listing\", ";
    // The ", " handed over as separator keeps the whole object on one line; a line break there
    // would split it for a reader that takes a line at a time.
    AppendJsonHead(text_, IsoDateTime(clock), commandTail_, ", ");
    text_ += ", \"options\": {";
    AppendJsonOptions(text_, options_, disk_.Checks(), ", ");
    // The first brace closes the options, the second the listing object.
    text_ += "}}\n";
    out_.Write(text_);
  }

  void HeaderLine(std::string_view line) override {
    text_ = "{\"type\": \"header\", \"line\": " + JsonString(line) + "}\n";
    out_.Write(text_);
  }

  void SectionHeader(const searchlight::DirectoryEntry& directory) override {
    // Kept beyond this line because the area's file lines and its total repeat the name.
    area_ = JsonString(directory.name);
    text_ = "{\"type\": \"area\", \"name\": " + area_;
    text_ += ", \"path\": " + JsonString(directory.path);
    text_ += ", \"description\": " + JsonString(directory.description);
    text_ += ", \"accessLevel\": " + std::to_string(directory.accessLevel) + "}\n";
    out_.Write(text_);
    // The disk lookup must know the folder before the first FileEntry asks for a file in it.
    disk_.EnterArea(directory.path);
    inArea_ = true;
  }

  void FileEntry(const searchlight::FileRecord& file, double sizeKb) override {
    // Null when the disk is not checked; the room and the line are both made from this same
    // pointer, so they agree on which fields there are.
    const DiskFile* disk = disk_.Checks() ? &disk_.Look(file.fileName()) : nullptr;
    WriteMade(out_, scratch_, FileLineRoom(area_, disk),
              [&](char* at) { return PutFileLine(at, area_, file, sizeKb, disk); });
  }

  std::unique_ptr<EntryMaker> MakeEntryMaker() const override {
    return std::make_unique<JsonLinesEntryMaker>(disk_.Checks());
  }

  // The lines arrive complete with their line breaks and need no separator, so they are passed on
  // unchanged.
  void EntriesMadeElsewhere(std::string_view entries) override { out_.Write(entries); }

  // The regular end of an area; areas cut short get their total from AreaPassedOver or Incomplete
  // instead.
  void DirectoryTotals(std::int32_t fileCount, double totalKb) override {
    WriteAreaTotal(fileCount, totalKb);
  }

  void GrandTotal(std::int32_t fileCount, double totalKb) override {
    text_ = "{\"type\": \"end\", \"count\": " + std::to_string(fileCount);
    text_ += ", \"totalKb\": " + KilobyteNumber(totalKb);
    text_ += ", \"totalBytes\": " + ByteNumber(totalKb);
    // The flag is false for a run that reached its end and true in Incomplete. The areas passed
    // over are handed on in both cases.
    AppendJsonCompletion(text_, PassedOver(), false, " ");
    text_ += "}\n";
    out_.Write(text_);
    done_ = true;
  }

  // The same line ends the run, and Incomplete reports it as the error.
  void MessageLine(std::string_view /*line*/) override {}

  void AreaPassedOver(const PassedOverArea& area, const ListingTotals& totals) override {
    // The partial total comes only if the area's own line was written, so an areaTotal always has
    // an area line before it.
    if (inArea_) WriteAreaTotal(totals.area.files, totals.area.kilobytes);
    ListingRenderer::AreaPassedOver(area, totals);
  }

  void Incomplete(const RunStop& stop, const ListingTotals& totals) override {
    // A stop after GrandTotal must not add a second end line.
    if (done_) return;
    // A stop in the middle of an area first writes what was counted there, then the end line with
    // the totals of the whole listing.
    if (inArea_) WriteAreaTotal(totals.area.files, totals.area.kilobytes);
    text_ = "{\"type\": \"end\", \"count\": " + std::to_string(totals.listing.files);
    text_ += ", \"totalKb\": " + KilobyteNumber(totals.listing.kilobytes);
    text_ += ", \"totalBytes\": " + ByteNumber(totals.listing.kilobytes);
    AppendJsonCompletion(text_, PassedOver(), true, " ");
    text_ += ", \"error\": {\"number\": " + std::to_string(stop.exitCode);
    // The error object and the end object both close here, hence two braces.
    text_ += ", \"message\": " + JsonString(Describe(stop)) + "}}\n";
    out_.Write(text_);
    done_ = true;
  }

 private:
  void WriteAreaTotal(std::int64_t count, double totalKb) {
    text_ =
        "{\"type\": \"areaTotal\", \"area\": " + area_ + ", \"count\": " + std::to_string(count);
    text_ += ", \"totalKb\": " + KilobyteNumber(totalKb);
    text_ += ", \"totalBytes\": " + ByteNumber(totalKb) + "}\n";
    out_.Write(text_);
    // With this cleared, a stop between two areas finds no open area and does not repeat the
    // total.
    inArea_ = false;
  }

  platform::ListingStream& out_;
  const ListingOptions& options_;
  DiskLookup disk_;
  const std::string commandTail_;
  std::string area_;  // the area's name as a JSON string
  bool inArea_ = false;
  bool done_ = false;
  // Reused for one line after another; each method assigns it anew before appending, so nothing is
  // left over from the line before.
  std::string text_;
  std::vector<char> scratch_;
};

}  // namespace

// The renderer keeps references to out and options, so both must outlive what is returned.
std::unique_ptr<ListingRenderer> MakeJsonLinesRenderer(platform::ListingStream& out,
                                                       const ListingOptions& options,
                                                       const DocumentContext& context) {
  return std::make_unique<JsonLinesRenderer>(out, options, context);
}

}  // namespace vortel::listing
