// The listing as one JSON document, written as the listing is made: each
// piece closes what the one before it left open, so a stopped run can still
// end the document and say that it is incomplete.
#include <cstdio>
#include <cstring>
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

// A file of a directory's "files" array, after a comma but for the first.
std::size_t JsonFileRoom(const DiskFile* disk) { return 11 + JsonFileFieldsRoom(disk) + 1; }
// Writes one object and returns the new end. It does not check the space itself, so the buffer
// must hold JsonFileRoom(disk) bytes for the same disk: 11 for the longer opening (comma, newline,
// eight blanks, brace), then the fields, then 1 for the closing brace.
char* PutJsonFile(char* at, const searchlight::FileRecord& file, double sizeKb, bool first,
                  const DiskFile* disk) {
  at = PutText(at, first ? std::string_view("\n        {") : std::string_view(",\n        {"));
  at = PutJsonFileFields(at, file, sizeKb, disk);
  *at++ = '}';
  return at;
}

// Every entry with its comma; the area's first has it taken off.
class JsonEntryMaker final : public EntryMaker {
 public:
  explicit JsonEntryMaker(bool checkDisk) : disk_(checkDisk) {}
  bool EnterArea(platform::NameFinder& files,
                 const searchlight::DirectoryEntry& directory) override {
    return disk_.EnterArea(files, directory.path);
  }
  bool Make(const searchlight::FileRecord& file, double sizeKb, ChunkBuffer& out) override {
    const DiskFile* disk = nullptr;
    // Done before the room is asked for, because the disk result decides the fields and so their
    // size. A failed look returns before anything is put in out.
    if (!disk_.Look(file.fileName(), disk)) return false;
    const std::size_t room = JsonFileRoom(disk);
    char* const start = out.Room(room);
    out.Commit(WrittenWithin(start, PutJsonFile(start, file, sizeKb, false, disk), room));
    return true;
  }

 private:
  DiskFinder disk_;
};

// Preamble opens the header array, the first SectionHeader moves on to the directories, and
// GrandTotal or Incomplete ends the document. Commas and brackets depend on phase_ and the three
// flags, so a new write between items has to keep these in step.
class JsonRenderer final : public ListingRenderer {
 public:
  JsonRenderer(platform::ListingStream& out, const ListingOptions& options,
               const DocumentContext& context)
      : out_(out),
        options_(options),
        disk_(context.files, context.web.checkDisk),
        commandTail_(context.commandTail) {
    out_.MarkTextAsUtf8(platform::DocumentSyntax::Json);
  }

  void Preamble(const ClockReading& clock) override {
    text_ = "{\n  ";
    AppendJsonHead(text_, IsoDateTime(clock), commandTail_, ",\n  ");
    text_ += ",\n  \"options\": {\n    ";
    AppendJsonOptions(text_, options_, disk_.Checks(), ",\n    ");
    text_ += "\n  },\n  \"header\": [";
    // The header array stays open here. firstItem_ is still true, so the first header line goes in
    // without a comma.
    out_.Write(text_);
    phase_ = Phase::Header;
  }

  void HeaderLine(std::string_view line) override {
    text_ = firstItem_ ? "\n    " : ",\n    ";
    text_ += JsonString(line);
    out_.Write(text_);
    firstItem_ = false;
  }

  void SectionHeader(const searchlight::DirectoryEntry& directory) override {
    // Has to come before firstItem_ is set again below, because it reads that flag to learn
    // whether the header array got any lines.
    OpenDirectories();
    text_ = firstDirectory_ ? "\n    {" : ",\n    {";
    text_ += "\n      \"name\": " + JsonString(directory.name);
    text_ += ",\n      \"path\": " + JsonString(directory.path);
    text_ += ",\n      \"description\": " + JsonString(directory.description);
    text_ += ",\n      \"accessLevel\": " + std::to_string(directory.accessLevel);
    text_ += ",\n      \"files\": [";
    out_.Write(text_);
    firstDirectory_ = false;
    firstItem_ = true;
    inDirectory_ = true;
    disk_.EnterArea(directory.path);
  }

  void FileEntry(const searchlight::FileRecord& file, double sizeKb) override {
    const DiskFile* disk = disk_.Checks() ? &disk_.Look(file.fileName()) : nullptr;
    // The room counts the form with the comma, one byte more than a first file needs, so it is
    // enough for either value of firstItem_. The flag changes only after the write, since the
    // lambda reads it.
    WriteMade(out_, scratch_, JsonFileRoom(disk),
              [&](char* at) { return PutJsonFile(at, file, sizeKb, firstItem_, disk); });
    firstItem_ = false;
  }

  // The maker gets a disk finder of its own and shares no state with this renderer. It cannot know
  // whether its entry comes first, which is why EntriesMadeElsewhere settles the comma.
  std::unique_ptr<EntryMaker> MakeEntryMaker() const override {
    return std::make_unique<JsonEntryMaker>(disk_.Checks());
  }

  // A maker's entry begins with the comma that follows an earlier one.
  void EntriesMadeElsewhere(std::string_view entries) override {
    if (firstItem_ && !entries.empty()) entries.remove_prefix(1);
    out_.Write(entries);
    firstItem_ = false;
  }

  void DirectoryTotals(std::int32_t fileCount, double totalKb) override {
    CloseDirectory(std::to_string(fileCount), totalKb);
  }

  void GrandTotal(std::int32_t fileCount, double totalKb) override {
    // Ends only the arrays, so the last directory must have been closed by DirectoryTotals or
    // AreaPassedOver before this.
    CloseDirectories();
    text_ = ",\n  \"count\": " + std::to_string(fileCount);
    text_ += ",\n  \"totalKb\": " + KilobyteNumber(totalKb);
    text_ += ",\n  \"totalBytes\": " + ByteNumber(totalKb);
    AppendJsonCompletion(text_, PassedOver(), false, "\n  ");
    text_ += "\n}\n";
    out_.Write(text_);
    phase_ = Phase::Done;
  }

  // The same line ends the run, and Incomplete reports it as the error.
  void MessageLine(std::string_view /*line*/) override {}

  void AreaPassedOver(const PassedOverArea& area, const ListingTotals& totals) override {
    // An area that fails after its object was opened is closed with the files counted so far. One
    // that fails earlier has nothing open, and closing it would write a stray bracket.
    if (inDirectory_) CloseDirectory(std::to_string(totals.area.files), totals.area.kilobytes);
    ListingRenderer::AreaPassedOver(area, totals);
  }

  void Incomplete(const RunStop& stop, const ListingTotals& totals) override {
    if (phase_ == Phase::Done) return;
    // Stopped before Preamble: a bare opening with an empty header gives the steps below the open
    // array they expect to close.
    if (phase_ == Phase::Start) {
      out_.Write("{\n  \"header\": [");
      phase_ = Phase::Header;
    }
    if (inDirectory_) CloseDirectory(std::to_string(totals.area.files), totals.area.kilobytes);
    CloseDirectories();
    const std::string message = Describe(stop);
    text_ = ",\n  \"count\": " + std::to_string(totals.listing.files);
    text_ += ",\n  \"totalKb\": " + KilobyteNumber(totals.listing.kilobytes);
    text_ += ",\n  \"totalBytes\": " + ByteNumber(totals.listing.kilobytes);
    AppendJsonCompletion(text_, PassedOver(), true, "\n  ");
    text_ += ",\n  \"error\": {\"number\": " + std::to_string(stop.exitCode);
    text_ += ", \"message\": " + JsonString(message) + "}\n}\n";
    out_.Write(text_);
    phase_ = Phase::Done;
  }

 private:
  // Tells which array is open: none at Start, the header's, then the directories'; at Done the
  // document has its last brace.
  enum class Phase { Start, Header, Directories, Done };

  // Ends the header's array and opens the directories' one.
  void OpenDirectories() {
    if (phase_ != Phase::Header) return;
    // An array without items closes on the same line as "[]"; one with items gets its bracket on a
    // new line.
    out_.Write(firstItem_ ? "],\n  \"directories\": [" : "\n  ],\n  \"directories\": [");
    phase_ = Phase::Directories;
  }

  void CloseDirectory(const std::string& count, double totalKb) {
    text_ = firstItem_ ? "]" : "\n      ]";
    text_ += ",\n      \"count\": " + count;
    text_ += ",\n      \"totalKb\": " + KilobyteNumber(totalKb);
    text_ += ",\n      \"totalBytes\": " + ByteNumber(totalKb) + "\n    }";
    out_.Write(text_);
    inDirectory_ = false;
  }

  void CloseDirectories() {
    // A listing without any area has not opened the directories' array yet; this makes it come out
    // empty instead of missing.
    OpenDirectories();
    out_.Write(firstDirectory_ ? "]" : "\n  ]");
  }

  platform::ListingStream& out_;
  const ListingOptions& options_;
  DiskLookup disk_;
  const std::string commandTail_;
  Phase phase_ = Phase::Start;
  // Serves two arrays in turn: the header lines, then the files of the current directory, for
  // which SectionHeader sets it again.
  bool firstItem_ = true;
  bool firstDirectory_ = true;
  bool inDirectory_ = false;
  std::string text_;
  std::vector<char> scratch_;
};

}  // namespace

std::unique_ptr<ListingRenderer> MakeJsonRenderer(platform::ListingStream& out,
                                                  const ListingOptions& options,
                                                  const DocumentContext& context) {
  return std::make_unique<JsonRenderer>(out, options, context);
}

}  // namespace vortel::listing
