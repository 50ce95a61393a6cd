// The listing as a site: an index page with the board's header, the table
// of contents and the grand total, and for each listed area its pages of at
// most pageSize files, each with links to the index, its neighbours, its
// first and last pages and a page picker; and a feed of the newest files.
// The pages are written as the walk goes and the contents at the end, so
// memory grows with the number of areas and pages, never with the files.
//
// A reader must never meet half a site. Each build writes its pages into a
// folder of its own, build-N, that no page links to yet; the index (and the
// feed) are written beside the old ones and renamed over them at the close,
// and only then are the earlier builds' folders cleared away, all but the
// one the old index linked to, which a reader may still be in. So a killed
// build leaves the previous site as it was.
#include <algorithm>
#include <cassert>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "listing/document_parts.h"
#include "listing/document_text.h"
#include "listing/html_parts.h"
#include "listing/renderer.h"
#include "listing/site_parts.h"
#include "listing/site_search.h"
#include "searchlight/file_catalogue.h"
#include "support/text.h"

namespace vortel::listing {
namespace {

using namespace site;

class SiteRenderer final : public ListingRenderer {
 public:
  SiteRenderer(platform::ListingStream& index, const DocumentContext& context)
      : index_(index),
        files_(context.files),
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
    StartBuild();
    WriteWholeFile(kStyleFile, kStyleMark, html::kStyle);
    WriteWholeFile(kScriptFile, kScriptMark, html::kScript);
    compiled_ = CompiledOnLine(clock);
    updated_ = IsoDateTime(clock);
    std::string page(kPageMark);
    page += html::PageStart(title_ + ", " + CompiledDate(clock),
                            build_ + "/" + std::string(kStyleFile));
    page += "<header>\n<h1>" + title_ + "</h1>\n";
    page += html::HeadingNotes(compiled_, narrowing_);
    page += "<p class=\"feed\"><a href=\"" + std::string(kFeedFile) +
            "\" type=\"application/atom+xml\">New files (Atom feed)</a></p>\n";
    page += html::SearchBox(build_ + "/");
    index_.Write(page);
  }

  void HeaderLine(std::string_view line) override {
    // Focusable, so that a keyboard can scroll it where it is wider than the screen.
    text_ = inHeader_ ? "\n" : "<pre class=\"board-header\" tabindex=\"0\">";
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
    areaHasPath_ = html::AreaUrlPath(directory.path, areaPath_);
    pageNumber_ = 0;
    pages_.clear();
    inArea_ = true;
    feed_.EnterArea({areaNumber_, slug_, areaName_, areaDescription_});
    std::string stem = PageName(1);
    search_->EnterArea(directory.name, directory.description, stem.substr(0, stem.size() - 5));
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
    const html::RowLinks links{web_.linkBase, areaPath_, areaHasPath_, true};
    WriteMade(page_, scratch_, html::FileRowRoom(disk, links),
              [&](char* at) { return html::PutFileRow(at, file, sizeKb, disk, links); });
    CheckPage("writing");
    if (rowsOnPage_ == 0) pages_.back().first.assign(file.fileName());
    pages_.back().last.assign(file.fileName());
    ++rowsOnPage_;
    feed_.Take(file, pageNumber_);
    if (int err = search_->Add(file, pageNumber_); err != 0) {
      StopWithRuntimeError(err, "writing the site's search index " + search_->failedFile());
    }
  }

  void DirectoryTotals(std::int32_t fileCount, double totalKb) override {
    ClosePage(html::TotalSentence(fileCount, totalKb), false, "");
    CheckPage("closing");
    FinishArea(fileCount, totalKb, true);
  }

  void GrandTotal(std::int32_t fileCount, double totalKb) override {
    FinishIndex(html::PassedOverNotice(PassedOver()),
                "Listing contains " + html::TotalSentence(fileCount, totalKb) + ".", true);
  }

  // The same line ends the run, and Incomplete shows it in its notice.
  void MessageLine(std::string_view /*line*/) override {}

  void AreaPassedOver(const PassedOverArea& area, const ListingTotals& totals) override {
    if (inArea_) {
      ClosePage(html::TotalSentence(totals.area.files, totals.area.kilobytes) +
                    " before the area could not be read",
                false, html::PassedOverNotice({area}));
      CheckPage("closing");
      FinishArea(totals.area.files, totals.area.kilobytes, true);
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
      FinishArea(totals.area.files, totals.area.kilobytes, false);
    }
    FinishIndex(notice,
                "Listed before the stop: " +
                    html::TotalSentence(totals.listing.files, totals.listing.kilobytes) + ".",
                false);
  }

  // The new index is in place: the builds no reader can reach any more go.
  void Closed() override { ClearOldBuilds(files_, web_.siteFolder, build_, liveBuild_); }

 private:
  struct PageOfArea {
    std::string first;  // the names of its first and last files, as stored
    std::string last;
    std::size_t tailAt = 0;  // where its top pager keeps room for what the area's end tells
  };

  // The build the old index links to, and a new folder for this one.
  void StartBuild() {
    liveBuild_ = LiveBuild(files_, web_.siteFolder);
    const int err = MakeBuildFolder(files_, web_.siteFolder, build_);
    folder_ = web_.siteFolder + "/" + build_;
    if (err != 0) StopWithRuntimeError(err, "creating the site folder " + folder_);
    search_.emplace(files_, folder_, kScriptMark);
  }

  void CloseHeader() {
    if (headerClosed_) return;
    index_.Write(inHeader_ ? "</pre>\n</header>\n" : "</header>\n");
    inHeader_ = false;
    headerClosed_ = true;
  }

  std::string PageName(std::int64_t page) const { return PageFileName(areaNumber_, slug_, page); }

  void Open(std::string_view name, std::string_view mark) {
    pageName_.assign(name);
    if (int err = page_.OpenInFolder(folder_, pageName_, mark); err != 0) {
      StopWithRuntimeError(err, "creating the site page " + folder_ + "/" + pageName_);
    }
  }

  void CheckPage(const char* doing) {
    if (int err = page_.PendingError(); err != 0) {
      StopWithRuntimeError(err, std::string(doing) + " the site page " + folder_ + "/" + pageName_);
    }
  }

  void WriteWholeFile(std::string_view name, std::string_view mark, std::string_view body) {
    Open(name, mark);
    page_.Write(mark);
    page_.Write(body.substr(1));  // the texts start with a line break
    if (int err = page_.Close(); err != 0) {
      StopWithRuntimeError(err, "writing the site page " + folder_ + "/" + pageName_);
    }
  }

  // The links every pager starts with: the index, and the first and the
  // previous page.
  std::string PagerStart(std::string_view where) const {
    std::string pager = "<nav class=\"pager\" aria-label=\"Pages, " + std::string(where) + "\">" +
                        Link("../" + std::string(kIndexFile), "index", "Index of areas");
    if (pageNumber_ > 1) {
      pager += " " + Link(PageName(1), "first", "First page");
      pager += " " + Link(PageName(pageNumber_ - 1), "prev", "Previous page");
    }
    return pager;
  }

  // What the top pager of page `page` says once the area's pages are
  // counted: the next and last pages, "Page N of M" and the picker.
  std::string PagerTail(std::int64_t page, std::int64_t pages, const std::string& last) const {
    std::string tail;
    if (page < pages) {
      tail += " " + Link(PageName(page + 1), "next", "Next page");
      tail += " " + Link(last, "last", "Last page");
    }
    tail += " <span class=\"here\">Page " + GroupedNumber(static_cast<std::int32_t>(page)) +
            " of " + GroupedNumber(static_cast<std::int32_t>(pages)) + "</span>";
    if (pages > 1) {
      std::string stem = PageName(1);
      stem.resize(stem.size() - 5);  // ".html"
      tail += " <form class=\"picker\" data-stem=\"" + stem + "\" data-pages=\"" +
              std::to_string(pages) +
              "\"><label>Go to page <input type=\"number\" name=\"page\" min=\"1\" max=\"" +
              std::to_string(pages) + "\" value=\"" + std::to_string(page) +
              "\"></label> <button type=\"submit\">Go</button></form>";
    }
    return tail;
  }

  // Room for any tail of this area: its widest numbers.
  std::size_t TailRoom() const {
    constexpr std::int64_t kWidest = 999999999;
    return PagerTail(kWidest - 1, kWidest, PageFileName(areaNumber_, slug_, kWidest)).size() + 16;
  }

  void OpenPage() {
    ++pageNumber_;
    rowsOnPage_ = 0;
    Open(PageName(pageNumber_), kPageMarkHead);
    std::string page(kPageMark);
    std::string title = areaName_ + " " + areaDescription_;
    if (pageNumber_ > 1) title += " (page " + std::to_string(pageNumber_) + ")";
    page += html::PageStart(title + " - " + title_, kStyleFile);
    page += "<header>\n" + PagerStart("top");
    pages_.push_back({});
    pages_.back().tailAt = page.size();
    // Blanks between the links and the end of the nav mean nothing, and
    // the area's end writes over them.
    page.append(TailRoom(), ' ');
    page += "</nav>\n";
    page += "<p class=\"site-title\">" + title_ + "</p>\n";
    page += "<h1 id=\"area-name\"><span class=\"area-name\">" + areaName_ +
            "</span> <span class=\"area-desc\">" + areaDescription_ + "</span></h1>\n";
    page += html::HeadingNotes(compiled_, narrowing_);
    page += html::SearchBox("");
    page += "</header>\n<main id=\"files\">\n<section class=\"sheet\">\n" + html::MarksNote();
    page += html::TableStart("area-name", disk_.Checks());
    page_.Write(page);
    CheckPage("writing");
  }

  void ClosePage(const std::string& footLine, bool next, const std::string& notice) {
    std::string page = html::TableEnd(footLine, disk_.Checks());
    page += "</section>\n" + notice + "</main>\n" + PagerStart("bottom");
    if (next) page += " " + Link(PageName(pageNumber_ + 1), "next", "Next page");
    page += " <span class=\"here\">Page " + GroupedNumber(static_cast<std::int32_t>(pageNumber_)) +
            "</span></nav>\n";
    page += html::PageEnd(kScriptFile, true);
    page_.Write(page);
    const int err = page_.Close();
    if (err != 0 && notice.empty()) {
      StopWithRuntimeError(err, "writing the site page " + folder_ + "/" + pageName_);
    }
  }

  // The area's pages are counted: each top pager is told the rest, and the
  // contents get the area's line and its pages.
  void FinishArea(std::int64_t fileCount, double totalKb, bool mayStop) {
    const std::string last = PageName(pageNumber_);
    for (std::int64_t page = 1; page <= pageNumber_; ++page) {
      std::string tail = PagerTail(page, pageNumber_, last);
      // Written over the blanks the page kept for it: it must not reach the nav's end.
      assert(tail.size() <= TailRoom());
      const int err = files_.PatchInFolder(folder_, PageName(page),
                                           pages_[static_cast<std::size_t>(page - 1)].tailAt, tail);
      // A host that cannot write over a page keeps it as first written.
      if (err != 0 && err != platform::kNotSupported && mayStop)
        StopWithRuntimeError(err, "writing the site page " + folder_ + "/" + PageName(page));
    }
    std::string count = html::TotalSentence(fileCount, totalKb);
    std::string pages;
    if (pageNumber_ > 1) {
      count += "; " + GroupedNumber(static_cast<std::int32_t>(pageNumber_)) + " pages";
      pages = "\n<ol class=\"pages\">\n";
      for (std::int64_t page = 1; page <= pageNumber_; ++page) {
        const PageOfArea& of = pages_[static_cast<std::size_t>(page - 1)];
        pages += "<li>" +
                 Link(build_ + "/" + PageName(page), "",
                      HtmlText(of.first) + " \xE2\x80\x93 " + HtmlText(of.last)) +
                 "</li>\n";
      }
      pages += "</ol>\n";
    }
    contents_ +=
        html::ContentsItem(build_ + "/" + PageName(1), areaName_, areaDescription_, count, pages);
    inArea_ = false;
  }

  // The feed beside the index, put in place before it.
  void WriteFeed(bool mayStop) {
    const std::string feed = feed_.Document(
        build_, title_, web_.title.empty() ? html::kDefaultTitle : std::string_view(web_.title),
        updated_);
    platform::ListingStream out(files_);
    out.MarkTextAsUtf8(platform::DocumentSyntax::Html);
    int err = out.OpenInFolder(web_.siteFolder, std::string(kFeedFile), kFeedMark, true);
    if (err == 0) {
      out.Write(feed);
      err = out.Close();
    }
    if (err != 0 && mayStop) {
      StopWithRuntimeError(
          err, "writing the site feed " + web_.siteFolder + "/" + std::string(kFeedFile));
    }
  }

  void FinishIndex(const std::string& notice, const std::string& summary, bool mayStop) {
    CloseHeader();
    done_ = true;
    std::string page = "<main id=\"files\">\n" + notice;
    page += "<nav class=\"toc\" aria-label=\"File areas\">\n<h2>File areas</h2>\n";
    if (!contents_.empty()) page += "<ol>\n" + contents_ + "</ol>\n";
    page += "</nav>\n<p class=\"grand-total\">" + summary + "</p>\n</main>\n";
    page += html::PageEnd(build_ + "/" + std::string(kScriptFile), true);
    index_.Write(page);
    contents_.clear();
    // A run stopped before its build had a folder has no index to finish.
    if (int err = search_ ? search_->Finish() : 0; err != 0 && mayStop) {
      StopWithRuntimeError(err, "writing the site's search index " + search_->failedFile());
    }
    WriteFeed(mayStop);
  }

  platform::ListingStream& index_;
  platform::FileSystem& files_;
  platform::ListingStream page_;
  const DocumentOptions web_;
  DiskLookup disk_;
  const std::int64_t pageSize_;
  std::string title_;      // HTML
  std::string narrowing_;  // HTML
  std::string compiled_;
  std::string updated_;
  std::string build_;      // this build's folder, "build-N"
  std::string folder_;     // the same below the site's folder
  std::string liveBuild_;  // the one the old index links to, if any
  bool inHeader_ = false;
  bool headerClosed_ = false;
  bool inArea_ = false;
  bool done_ = false;
  std::int64_t areaNumber_ = 0;
  std::string areaName_;
  std::string areaDescription_;
  std::string areaPath_;
  bool areaHasPath_ = false;
  std::string slug_;
  std::string pageName_;
  std::int64_t pageNumber_ = 0;
  std::int64_t rowsOnPage_ = 0;
  std::vector<PageOfArea> pages_;
  std::string contents_;
  std::string text_;
  std::vector<char> scratch_;
  Feed feed_;
  std::optional<SiteSearch> search_;
};

}  // namespace

int OpenSiteIndex(platform::ListingStream& out, const DocumentOptions& web) {
  return out.OpenInFolder(web.siteFolder, std::string(kIndexFile), kPageMarkHead, true);
}

std::unique_ptr<ListingRenderer> MakeSiteRenderer(platform::ListingStream& out,
                                                  const ListingOptions& /*options*/,
                                                  const DocumentContext& context) {
  return std::make_unique<SiteRenderer>(out, context);
}

}  // namespace vortel::listing
