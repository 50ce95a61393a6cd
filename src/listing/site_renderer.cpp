// The listing as a site: an index page with the board's header, the table
// of contents and the grand total, and for each listed area its pages of at
// most pageSize files, each with links to the index and its neighbours. The
// pages are written as the walk goes and the contents at the end, so memory
// grows with the number of areas, never with the files.
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "listing/document_parts.h"
#include "listing/document_text.h"
#include "listing/html_parts.h"
#include "listing/renderer.h"
#include "support/text.h"

namespace vortel::listing {
namespace {

// The first bytes of every file the site writes: a file that starts
// otherwise is not the site's and is never replaced.
constexpr std::string_view kPageMark =
    "<!DOCTYPE html>\n<!-- Made by vortel --site, which replaces it when it makes the site again. -->\n";
constexpr std::string_view kStyleMark =
    "/* Made by vortel --site, which replaces it when it makes the site again. */\n";
constexpr std::string_view kScriptMark =
    "// Made by vortel --site, which replaces it when it makes the site again.\n";
constexpr std::string_view kStyleFile = "vortel.css";
constexpr std::string_view kScriptFile = "vortel.js";
constexpr std::string_view kIndexFile = "index.html";

// A name safe on any file system, whatever the area is called: the area's
// place in the listing makes it unique, and its name in plain letters and
// digits only makes it readable.
std::string AreaSlug(std::string_view name) {
  std::string slug;
  for (const char ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z')) {
      slug += ch;
    } else if (c >= 'A' && c <= 'Z') {
      slug += static_cast<char>(c - 'A' + 'a');
    } else if (!slug.empty() && slug.back() != '-') {
      slug += '-';
    }
    if (slug.size() >= 40) break;
  }
  while (!slug.empty() && slug.back() == '-') slug.pop_back();
  return slug;
}

std::string PageFileName(std::int64_t area, const std::string& slug, std::int64_t page) {
  std::string name = "area-" + std::to_string(area);
  if (!slug.empty()) name += "-" + slug;
  if (page > 1) name += "-p" + std::to_string(page);
  return name + ".html";
}

std::string Link(std::string_view href, std::string_view rel, std::string_view text) {
  std::string link = "<a href=\"";
  link += href;
  link += "\"";
  if (!rel.empty()) {
    link += " rel=\"";
    link += rel;
    link += "\"";
  }
  link += ">";
  link += text;
  link += "</a>";
  return link;
}

class SiteRenderer final : public ListingRenderer {
 public:
  SiteRenderer(platform::ListingStream& index, const DocumentContext& context)
      : index_(index),
        page_(context.files),
        web_(context.web),
        disk_(context.files, context.web.checkDisk),
        pageSize_(context.web.pageSize > 0 ? context.web.pageSize : 1000) {
    index_.MarkTextAsUtf8(platform::DocumentSyntax::Html);
    page_.MarkTextAsUtf8(platform::DocumentSyntax::Html);
    AppendHtmlText(title_, web_.title.empty() ? html::kDefaultTitle : std::string_view(web_.title));
    AppendHtmlText(narrowing_, web_.narrowing);
  }

  void Preamble(const ClockReading& clock) override {
    WriteWholeFile(kStyleFile, kStyleMark, html::kStyle);
    WriteWholeFile(kScriptFile, kScriptMark, html::kScript);
    compiled_ = CompiledOnLine(clock);
    // The index holds its mark already (OpenSiteIndex).
    std::string page = html::PageStart(title_ + ", " + CompiledDate(clock), kStyleFile);
    page += "<header>\n<h1>" + title_ + "</h1>\n";
    page += html::HeadingNotes(compiled_, narrowing_);
    page += "</header>\n";
    index_.Write(page);
  }

  void HeaderLine(std::string_view line) override {
    text_ = inHeader_ ? "\n" : "<pre class=\"board-header\">";
    inHeader_ = true;
    AppendHtmlText(text_, DecodeCp437(line));
    index_.Write(text_);
  }

  void SectionHeader(const searchlight::DirectoryEntry& directory) override {
    CloseHeader();
    ++areaNumber_;
    areaName_ = HtmlText(directory.name);
    areaDescription_ = HtmlText(directory.description);
    slug_ = AreaSlug(directory.name);
    disk_.EnterArea(directory.path);
    pageNumber_ = 0;
    inArea_ = true;
    OpenPage();
  }

  void FileEntry(const searchlight::FileRecord& file, double sizeKb) override {
    if (rowsOnPage_ == pageSize_) {
      const std::int64_t last = pageNumber_ * pageSize_;
      ClosePage("Files " + GroupedNumber(static_cast<std::int32_t>(last - pageSize_ + 1)) + " to " +
                    GroupedNumber(static_cast<std::int32_t>(last)) +
                    " of this area; more on the next page.",
                true, "");
      OpenPage();
    }
    const DiskFile* disk = disk_.Checks() ? &disk_.Look(file.fileName()) : nullptr;
    WriteMade(page_, scratch_, html::FileRowRoom(disk, web_.linkBase),
              [&](char* at) { return html::PutFileRow(at, file, sizeKb, disk, web_.linkBase); });
    CheckPage("writing");
    ++rowsOnPage_;
  }

  void DirectoryTotals(std::int32_t fileCount, double totalKb) override {
    ClosePage(html::TotalSentence(fileCount, totalKb), false, "");
    CheckPage("closing");
    AddToContents(fileCount, totalKb);
  }

  void GrandTotal(std::int32_t fileCount, double totalKb) override {
    FinishIndex(html::PassedOverNotice(PassedOver()),
                "Listing contains " + html::TotalSentence(fileCount, totalKb) + ".");
  }

  // The same line ends the run, and Incomplete shows it in its notice.
  void MessageLine(std::string_view /*line*/) override {}

  void AreaPassedOver(const PassedOverArea& area, const ListingTotals& totals) override {
    if (inArea_) {
      ClosePage(html::TotalSentence(totals.area.files, totals.area.kilobytes) +
                    " before the area could not be read",
                false, html::PassedOverNotice({area}));
      CheckPage("closing");
      AddToContents(totals.area.files, totals.area.kilobytes);
    }
    ListingRenderer::AreaPassedOver(area, totals);
  }

  // Nothing here may stop the run again: what fails now is told by the
  // stop that is already under way.
  void Incomplete(const RunStop& stop, const ListingTotals& totals) override {
    if (done_) return;
    const std::string notice = html::IncompleteNotice(stop) + html::PassedOverNotice(PassedOver());
    if (inArea_) {
      ClosePage(html::TotalSentence(totals.area.files, totals.area.kilobytes) +
                    " before the listing stopped",
                false, notice);
      AddToContents(totals.area.files, totals.area.kilobytes);
    }
    FinishIndex(notice, "Listed before the stop: " +
                            html::TotalSentence(totals.listing.files, totals.listing.kilobytes) + ".");
  }

 private:
  void CloseHeader() {
    if (!inHeader_) return;
    index_.Write("</pre>\n");
    inHeader_ = false;
  }

  std::string PageName(std::int64_t page) const { return PageFileName(areaNumber_, slug_, page); }

  void Open(std::string_view name, std::string_view mark) {
    pageName_.assign(name);
    if (int err = page_.OpenInFolder(web_.siteFolder, pageName_, mark); err != 0) {
      StopWithRuntimeError(err, "creating the site page " + web_.siteFolder + "/" + pageName_);
    }
  }

  void CheckPage(const char* doing) {
    if (int err = page_.PendingError(); err != 0) {
      StopWithRuntimeError(err, std::string(doing) + " the site page " + web_.siteFolder + "/" +
                                    pageName_);
    }
  }

  void WriteWholeFile(std::string_view name, std::string_view mark, std::string_view body) {
    Open(name, mark);
    page_.Write(mark);
    page_.Write(body.substr(1));  // the texts start with a line break
    if (int err = page_.Close(); err != 0) {
      StopWithRuntimeError(err, "writing the site page " + web_.siteFolder + "/" + pageName_);
    }
  }

  std::string Pager(bool next) const {
    std::string pager = "<nav class=\"pager\" aria-label=\"Pages\">" +
                        Link(kIndexFile, "index", "Index of areas");
    if (pageNumber_ > 1) pager += " " + Link(PageName(pageNumber_ - 1), "prev", "Previous page");
    if (next) pager += " " + Link(PageName(pageNumber_ + 1), "next", "Next page");
    if (pageNumber_ > 1 || next) {
      pager += " <span class=\"here\">Page " + std::to_string(pageNumber_) + "</span>";
    }
    pager += "</nav>\n";
    return pager;
  }

  void OpenPage() {
    ++pageNumber_;
    rowsOnPage_ = 0;
    Open(PageName(pageNumber_), kPageMark);
    std::string page(kPageMark);
    std::string title = areaName_ + " " + areaDescription_;
    if (pageNumber_ > 1) title += " (page " + std::to_string(pageNumber_) + ")";
    page += html::PageStart(title + " - " + title_, kStyleFile);
    page += "<header>\n" + Pager(false);
    page += "<p class=\"site-title\">" + title_ + "</p>\n";
    page += "<h1 id=\"area-name\"><span class=\"area-name\">" + areaName_ +
            "</span> <span class=\"area-desc\">" + areaDescription_ + "</span></h1>\n";
    page += html::HeadingNotes(compiled_, narrowing_);
    page += "</header>\n<main id=\"files\">\n<section class=\"sheet\">\n";
    page += html::TableStart("area-name", disk_.Checks());
    page_.Write(page);
    CheckPage("writing");
  }

  void ClosePage(const std::string& footLine, bool next, const std::string& notice) {
    std::string page = html::TableEnd(footLine, disk_.Checks());
    page += "</section>\n" + notice + "</main>\n" + Pager(next);
    page += html::PageEnd(kScriptFile, true);
    page_.Write(page);
    const int err = page_.Close();
    if (err != 0 && notice.empty()) {
      StopWithRuntimeError(err, "writing the site page " + web_.siteFolder + "/" + pageName_);
    }
  }

  void AddToContents(std::int64_t fileCount, double totalKb) {
    contents_ += "<li>" + Link(PageName(1), "", areaName_) + " <span class=\"toc-desc\">" +
                 areaDescription_ + "</span> <span class=\"toc-count\">(" +
                 html::TotalSentence(fileCount, totalKb);
    if (pageNumber_ > 1) contents_ += "; " + std::to_string(pageNumber_) + " pages";
    contents_ += ")</span></li>\n";
    inArea_ = false;
  }

  void FinishIndex(const std::string& notice, const std::string& summary) {
    CloseHeader();
    std::string page = "<main id=\"files\">\n" + notice;
    page += "<nav class=\"toc\" aria-label=\"File areas\">\n<h2>File areas</h2>\n";
    if (!contents_.empty()) page += "<ol>\n" + contents_ + "</ol>\n";
    page += "</nav>\n<p class=\"grand-total\">" + summary + "</p>\n</main>\n";
    page += html::PageEnd("", false);
    index_.Write(page);
    contents_.clear();
    done_ = true;
  }

  platform::ListingStream& index_;
  platform::ListingStream page_;
  const DocumentOptions web_;
  DiskLookup disk_;
  const std::int64_t pageSize_;
  std::string title_;      // HTML
  std::string narrowing_;  // HTML
  std::string compiled_;
  bool inHeader_ = false;
  bool inArea_ = false;
  bool done_ = false;
  std::int64_t areaNumber_ = 0;
  std::string areaName_;
  std::string areaDescription_;
  std::string slug_;
  std::string pageName_;
  std::int64_t pageNumber_ = 0;
  std::int64_t rowsOnPage_ = 0;
  std::string contents_;
  std::string text_;
  std::vector<char> scratch_;
};

}  // namespace

int OpenSiteIndex(platform::ListingStream& out, const DocumentOptions& web) {
  if (int err = out.OpenInFolder(web.siteFolder, std::string(kIndexFile), kPageMark); err != 0) {
    return err;
  }
  // The mark goes out first: an index left by a build that fails later is
  // still known as the site's, and the next build may replace it.
  out.Write(kPageMark);
  return out.Flush();
}

std::unique_ptr<ListingRenderer> MakeSiteRenderer(platform::ListingStream& out,
                                                  const ListingOptions& /*options*/,
                                                  const DocumentContext& context) {
  return std::make_unique<SiteRenderer>(out, context);
}

}  // namespace vortel::listing
