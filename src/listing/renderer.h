// What the listing is made of, apart from how it is written. The run decides
// which directories and files are listed and in what order, and hands each
// piece to a renderer; the code page 437 text is one rendering.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "listing/listing_options.h"
#include "platform/host.h"
#include "platform/listing_stream.h"
#include "searchlight/directory_entry.h"
#include "searchlight/records.h"
#include "support/calendar.h"
#include "support/chunk_buffer.h"
#include "support/run_stop.h"

namespace vortel::listing {

namespace site {
struct FeedFile;
}

// Files listed and their size in kilobytes.
struct FileTotals {
  std::int32_t files = 0;
  double kilobytes = 0.0;
};

// Counted once, by the walk of each area, and handed to every renderer: the
// area being listed (or listed last) and the whole listing so far.
struct ListingTotals {
  FileTotals area;
  FileTotals listing;
};

// Makes a rendering's file entries away from the listing's stream, byte for
// byte as its FileEntry writes them: one maker a thread, so that entries
// can be made beside the walk and written in its order.
class EntryMaker {
 public:
  virtual ~EntryMaker() = default;
  // Before the entries of an area, on the run's thread; false when this
  // maker cannot make them (its renderer then makes them all).
  virtual bool EnterArea(platform::NameFinder& /*files*/,
                         const searchlight::DirectoryEntry& /*directory*/) {
    return true;
  }
  // False when this entry needs the run's thread (the host must be asked),
  // with what was made of it left in out.
  virtual bool Make(const searchlight::FileRecord& file, double sizeKb, ChunkBuffer& out) = 0;
};

// An area that could not be read and was passed over (--keep-going): its
// name, the stop's words ("Error opening ...", "... is damaged: ...") and
// the stop's number.
struct PassedOverArea {
  std::string name;
  std::string message;
  int number = 0;
};

class ListingRenderer {
 public:
  virtual ~ListingRenderer() = default;

  // The dated first line and the two empty lines after it.
  virtual void Preamble(const ClockReading& clock) = 0;
  // One line of the operator's header file.
  virtual void HeaderLine(std::string_view line) = 0;
  // A directory whose catalogue, of that name, is about to be read.
  virtual void AreaBegun(const searchlight::DirectoryEntry& /*directory*/,
                         std::string_view /*catalogueFileName*/) {}
  // Above a directory's first listed file.
  virtual void SectionHeader(const searchlight::DirectoryEntry& directory) = 0;
  // One listed file, its size in kilobytes.
  virtual void FileEntry(const searchlight::FileRecord& file, double sizeKb) = 0;
  // After a directory that listed at least one file.
  virtual void DirectoryTotals(std::int32_t fileCount, double totalKb) = 0;
  // The grand total and the closing lines.
  virtual void GrandTotal(std::int32_t fileCount, double totalKb) = 0;
  // A one-line message that ends the listing early ("Error opening ...").
  virtual void MessageLine(std::string_view line) = 0;
  // The run stopped before the grand total, with these totals; called before
  // the listing is closed, for renderings that must say they are incomplete.
  virtual void Incomplete(const RunStop& /*stop*/, const ListingTotals& /*totals*/) {}
  // The area being listed could not be read, and the run goes on with the
  // next: what it listed so far is closed with these totals (the area's
  // own, without its totals block), and the message takes the place of the
  // rest. Renderings that end the area in their own way override it and
  // call this one.
  virtual void AreaPassedOver(const PassedOverArea& area, const ListingTotals& /*totals*/) {
    passedOver_.push_back(area);
    MessageLine(area.message);
  }
  // A maker of this rendering's file entries for another thread; null for a
  // rendering whose entries depend on the ones before them or ask the host,
  // which are made by FileEntry alone.
  virtual std::unique_ptr<EntryMaker> MakeEntryMaker() const { return nullptr; }
  // Entries of the area that makers of this renderer made, in order, to be
  // written where FileEntry would have written them; the renderer joins
  // them to what it wrote before (a separator the area's first entry has
  // not). Only renderers that give makers are handed any.
  virtual void EntriesMadeElsewhere(std::string_view /*entries*/) {}
  // The whole listing was closed: what must follow it (the earlier pages
  // of a site cleared away).
  virtual void Closed() {}
  // A site's newest files as its feed lists them, once its build is in
  // place, for a feed of many sites; the other renderings give none.
  virtual void TakeNewestFiles(std::vector<site::FeedFile>& /*into*/) {}

 protected:
  // The areas passed over so far, in the order met.
  const std::vector<PassedOverArea>& PassedOver() const { return passedOver_; }

 private:
  std::vector<PassedOverArea> passedOver_;
};

// The code page 437 text listing, 79 columns, lines ended by CR LF.
std::unique_ptr<ListingRenderer> MakeTextRenderer(platform::ListingStream& out,
                                                  const ListingOptions& options);

// What the UTF-8 renderings show beyond the listing itself: whether each
// file is on this host's disk, and the command tail the run was given.
struct DocumentContext {
  platform::FileSystem& files;
  std::string_view commandTail;
  DocumentOptions web = {};
};

std::unique_ptr<ListingRenderer> MakeJsonRenderer(platform::ListingStream& out,
                                                  const ListingOptions& options,
                                                  const DocumentContext& context);
std::unique_ptr<ListingRenderer> MakeHtmlRenderer(platform::ListingStream& out,
                                                  const ListingOptions& options,
                                                  const DocumentContext& context);

// One JSON object a line, written as the walk goes.
std::unique_ptr<ListingRenderer> MakeJsonLinesRenderer(platform::ListingStream& out,
                                                       const ListingOptions& options,
                                                       const DocumentContext& context);
// The listing as a set of pages in the site folder; out is its index page.
std::unique_ptr<ListingRenderer> MakeSiteRenderer(platform::ListingStream& out,
                                                  const ListingOptions& options,
                                                  const DocumentContext& context);
// Binds out to the site's index page in the site folder, staged to be put
// in place with the rest of the build, once what a killed run left there
// is cleared. The caller holds the folder's lock (LockSiteFolder).
platform::HostStatus OpenSiteIndex(platform::SiteFolder& files, platform::ListingStream& out,
                                   const DocumentOptions& web);
// The mark of the site's lock file.
std::string_view SiteLockMark();
// Files the sites of this process handed their search index's own thread
// (DocumentOptions::searchBeside), so that a test can tell it ran.
std::uint64_t SiteSearchRecordsBeside();

// --audit: the board against its disk instead of the listing, as UTF-8
// text, one finding a tab-separated line, or as a JSON document.
class AuditReport : public ListingRenderer {
 public:
  // The findings written; 0 for a board that matches its disk.
  virtual std::uint64_t FindingCount() const = 0;
};
// The files' look-ups and sizes are asked for on up to threads threads.
std::unique_ptr<AuditReport> MakeAuditRenderer(platform::ListingStream& out, bool json,
                                               const DocumentContext& context, unsigned threads);

// The renderer for the chosen format.
std::unique_ptr<ListingRenderer> MakeRenderer(ListingFormat format, platform::ListingStream& out,
                                              const ListingOptions& options,
                                              const DocumentContext& context);

// The number and unit word of a totals line, for a total in kilobytes.
struct TotalText {
  std::string number;
  std::string unit;
};
TotalText MakeTotalText(double totalKb);

// The day the listing was made, "Tuesday, December 22, 2026", and its dated
// first line, "Compiled on Tuesday, December 22, 2026 at 9:05 pm."
std::string CompiledDate(const ClockReading& clock);
std::string CompiledOnLine(const ClockReading& clock);

}  // namespace vortel::listing
