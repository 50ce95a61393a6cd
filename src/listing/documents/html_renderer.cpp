// The listing as one self-contained web page, written as the listing is
// made: the areas as they are walked, then the table of contents with each
// area's count (known only once the area is done) and the grand total, so
// the page never waits in memory. A link at the top leads to the contents.
#include <string>
#include <utility>
#include <vector>

#include "listing/documents/document_parts.h"
#include "listing/documents/document_text.h"
#include "listing/documents/html_parts.h"
#include "listing/renderer.h"
#include "support/budget.h"
#include "support/text.h"

namespace vortel::listing {
namespace {

// Makes the same rows as HtmlRenderer::FileEntry, through the same PutFileRow, but into a chunk
// buffer. It holds its own disk finder, link base and area path, so it shares no state with the
// renderer.
class HtmlEntryMaker final : public EntryMaker {
 public:
  HtmlEntryMaker(bool checkDisk, std::string linkBase)
      : disk_(checkDisk), linkBase_(std::move(linkBase)) {}
  // Must come before Make for an area's files, since the rows take their link path and disk
  // answers from here.
  bool EnterArea(platform::NameFinder& files,
                 const searchlight::DirectoryEntry& directory) override {
    areaHasPath_ = html::AreaUrlPath(directory.path, areaPath_);
    return disk_.EnterArea(files, directory.path);
  }
  bool Make(const searchlight::FileRecord& file, double sizeKb, ChunkBuffer& out) override {
    const DiskFile* disk = nullptr;
    // A failed look returns before any room is taken, so the buffer gets no part of a row.
    if (!disk_.Look(file.fileName(), disk)) return false;
    // The views in links point into this object's strings and are used only within this call.
    // rowIds stays false, so the rows carry no id.
    const html::RowLinks links{linkBase_, areaPath_, areaHasPath_};
    const std::size_t room = html::FileRowRoom(disk, links);
    // Room is asked for the upper bound and Commit gets what was really written; WrittenWithin is
    // given both the start and the bound.
    char* const start = out.Room(room);
    out.Commit(WrittenWithin(start, html::PutFileRow(start, file, sizeKb, disk, links), room));
    return true;
  }

 private:
  DiskFinder disk_;
  const std::string linkBase_;
  std::string areaPath_;
  bool areaHasPath_ = false;
};

// Writes the page strictly forward. The header element stays open from Preamble until the first
// area or the end, then main holds the areas, and Finish writes the contents and closes the page.
// The flags record which elements are open, so that a stop at different points still gets its
// closing tags.
class HtmlRenderer final : public ListingRenderer {
 public:
  HtmlRenderer(platform::ListingStream& out, const DocumentContext& context)
      : out_(out), web_(context.web), disk_(context.files, context.web.checkDisk) {
    out_.MarkTextAsUtf8(platform::DocumentSyntax::Html);
  }

  void Preamble(const ClockReading& clock) override {
    // Escaped once here and used twice, in the title and in the h1, as PageStart escapes nothing.
    std::string heading;
    AppendHtmlText(heading,
                   web_.title.empty() ? html::kDefaultTitle : std::string_view(web_.title));
    std::string page = "<!DOCTYPE html>\n";
    page += html::PageStart(heading + ", " + CompiledDate(clock), "");
    page += "<header>\n<h1>" + heading + "</h1>\n";
    std::string narrowing;
    AppendHtmlText(narrowing, web_.narrowing);
    page += html::HeadingNotes(CompiledOnLine(clock), narrowing);
    // The target is the nav that Finish writes at the very end; the ids must stay equal.
    page += "<p class=\"jump\"><a href=\"#contents\">File areas and totals</a></p>\n";
    page += html::MarksNote();
    out_.Write(page);
  }

  // The first line opens the pre and later ones begin with a line break, so "A" and "B" become one
  // pre with a single break between them. CloseHeader closes it.
  void HeaderLine(std::string_view line) override {
    // Focusable, so that a keyboard can scroll it where it is wider than the screen.
    text_ = inHeader_ ? "\n" : "<pre class=\"board-header\" tabindex=\"0\">";
    inHeader_ = true;
    AppendHtmlText(text_, DecodeCp437(line));
    out_.Write(text_);
  }

  // OpenMain comes first because the section must stand inside main. The id, name and description
  // are kept as HTML until CloseArea, which needs them for the contents.
  void SectionHeader(const searchlight::DirectoryEntry& directory) override {
    OpenMain();
    ++areaCount_;
    // Numbers rather than names make the ids, so two areas with the same name still get different
    // links.
    areaId_ = "area-" + std::to_string(areaCount_);
    areaName_ = HtmlText(directory.name);
    areaDescription_ = HtmlText(directory.description);
    disk_.EnterArea(directory.path);
    areaHasPath_ = html::AreaUrlPath(directory.path, areaPath_);
    inDirectory_ = true;
    text_ = "<section class=\"area\" id=\"" + areaId_ + "\">\n<h2 id=\"" + areaId_ +
            "-name\"><span class=\"area-name\">" + areaName_ +
            "</span> <span class=\"area-desc\">" + areaDescription_ + "</span></h2>\n";
    text_ += html::TableStart(areaId_ + "-name", disk_.Checks());
    out_.Write(text_);
  }

  void FileEntry(const searchlight::FileRecord& file, double sizeKb) override {
    // A null disk tells the row writer that the disk is not checked, which drops both the disk
    // cell and the missing mark.
    const DiskFile* disk = disk_.Checks() ? &disk_.Look(file.fileName()) : nullptr;
    const html::RowLinks links{web_.linkBase, areaPath_, areaHasPath_};
    WriteMade(out_, scratch_, html::FileRowRoom(disk, links),
              [&](char* at) { return html::PutFileRow(at, file, sizeKb, disk, links); });
  }

  // These are finished rows, as HtmlEntryMaker makes them, so they need no escaping and go into
  // the table now open.
  void EntriesMadeElsewhere(std::string_view entries) override { out_.Write(entries); }

  // The maker gets the same disk setting as the table head, which keeps its rows at the same
  // number of cells.
  std::unique_ptr<EntryMaker> MakeEntryMaker() const override {
    return std::make_unique<HtmlEntryMaker>(disk_.Checks(), web_.linkBase);
  }

  void DirectoryTotals(std::int32_t fileCount, double totalKb) override {
    CloseArea(fileCount, totalKb, "");
  }

  void GrandTotal(std::int32_t fileCount, double totalKb) override {
    // PassedOverNotice is empty when no area was passed over, so a complete listing gets no
    // notice.
    Finish(html::PassedOverNotice(PassedOver()),
           "Listing contains " + html::TotalSentence(fileCount, totalKb) + ".");
  }

  // The same line ends the run, and Incomplete shows it in its notice.
  void MessageLine(std::string_view /*line*/) override {}

  void AreaPassedOver(const PassedOverArea& area, const ListingTotals& totals) override {
    // An area can fail before its section was opened, and then there is no table to close and no
    // contents line.
    if (inDirectory_)
      CloseArea(totals.area.files, totals.area.kilobytes, " before the area could not be read");
    ListingRenderer::AreaPassedOver(area, totals);
  }

  void Incomplete(const RunStop& stop, const ListingTotals& totals) override {
    // After Finish the html element is closed, so a late stop may add nothing.
    if (done_) return;
    if (inDirectory_)
      CloseArea(totals.area.files, totals.area.kilobytes, " before the listing stopped");
    Finish(html::IncompleteNotice(stop) + html::PassedOverNotice(PassedOver()),
           "Listed before the stop: " +
               html::TotalSentence(totals.listing.files, totals.listing.kilobytes) + ".");
  }

 private:
  // The board's header art stays inside the page's header landmark.
  void CloseHeader() {
    // Makes the call harmless when repeated: OpenMain comes here for each area and again from
    // Finish, but the header may end once only.
    if (headerClosed_) return;
    out_.Write(inHeader_ ? "</pre>\n</header>\n" : "</header>\n");
    inHeader_ = false;
    headerClosed_ = true;
  }

  void OpenMain() {
    CloseHeader();
    if (inMain_) return;
    out_.Write("<main id=\"files\">\n");
    inMain_ = true;
  }

  // The table's foot line is the area's total, and what follows it.
  void CloseArea(std::int64_t fileCount, double totalKb, const char* after) {
    // The totals sentence and the words after it go into one foot cell, for example "3 files, 1.1
    // MB before the listing stopped".
    out_.Write(html::TableEnd(html::TotalSentence(fileCount, totalKb) + after, disk_.Checks()) +
               "</section>\n");
    // One line an area: the contents grow with the areas, as the list of
    // areas in memory does, never with the files.
    toc_ += html::ContentsItem("#" + areaId_, areaName_, areaDescription_,
                               html::TotalSentence(fileCount, totalKb));
    // Cleared so that a stop between two areas does not close this one a second time.
    inDirectory_ = false;
  }

  void Finish(const std::string& notice, const std::string& summary) {
    // A listing without areas has not opened main yet; opening it here gives the closing tag below
    // its partner.
    OpenMain();
    std::string page = "</main>\n" + notice;
    page += "<nav class=\"toc\" id=\"contents\" aria-label=\"File areas\">\n<h2>File areas</h2>\n";
    // An empty list is left out when no area was closed.
    if (!toc_.empty()) page += "<ol>\n" + toc_ + "</ol>\n";
    page += "<p class=\"grand-total\">" + summary + "</p>\n</nav>\n";
    page += html::PageEnd("", true);
    out_.Write(page);
    toc_.clear();
    done_ = true;
  }

  // Held by reference, so the stream must outlive the renderer; the web options are a copy.
  platform::ListingStream& out_;
  const DocumentOptions web_;
  DiskLookup disk_;
  bool inHeader_ = false;
  bool headerClosed_ = false;
  bool inMain_ = false;
  bool inDirectory_ = false;
  bool done_ = false;
  std::int64_t areaCount_ = 0;
  std::string areaId_;
  std::string areaName_;
  std::string areaDescription_;
  std::string areaPath_;
  bool areaHasPath_ = false;
  std::string toc_;
  std::string text_;
  // Working space that WriteMade uses for rows, kept as a member so that it can serve one row
  // after another.
  std::vector<char> scratch_;
};

}  // namespace

std::unique_ptr<ListingRenderer> MakeHtmlRenderer(platform::ListingStream& out,
                                                  const ListingOptions& /*options*/,
                                                  const DocumentContext& context) {
  return std::make_unique<HtmlRenderer>(out, context);
}

}  // namespace vortel::listing
