// The listing as one self-contained web page. The top of the page is
// written as it comes; the areas are kept until the end, because the table
// of contents above them needs every area, and a stopped run puts its notice
// above the contents too.
#include <string>

#include "listing/document_text.h"
#include "listing/renderer.h"
#include "support/settings.h"
#include "support/text.h"

namespace vortel::listing {
namespace {

// The class names here are those that the table head, FileEntry and Finish write, so a rename has
// to be made in both places. Colours go through the variables in :root; the dark and print blocks
// only set these anew, and print wins over dark because it comes later. The sort arrows hang on
// the "sortable" class, which the script adds, so they do not show when no script runs. Below
// 40rem each row becomes a grid: name, mark, size and date on one line, then the description, then
// the disk state.
constexpr std::string_view kStyle = R"css(
:root{color-scheme:light dark;--bg:#f4f6f9;--fg:#1c2230;--card:#fff;--muted:#5b6474;--line:#dde1e8;--accent:#1f5fa8;--head:#edf1f7;--warn:#8f1d1d;--warnbg:#fdeaea;--term:#0c1018;--termfg:#d8dee9}
@media (prefers-color-scheme:dark){:root{--bg:#12151b;--fg:#e3e7ee;--card:#1b1f27;--muted:#9aa4b4;--line:#303745;--accent:#86b9f2;--head:#232a36;--warn:#ffb8b8;--warnbg:#3b1d20}}
*{box-sizing:border-box}
body{margin:0 auto;max-width:76rem;padding:1rem 1.25rem 2rem;background:var(--bg);color:var(--fg);font:15px/1.45 system-ui,-apple-system,"Segoe UI",Roboto,"Noto Sans","DejaVu Sans",sans-serif}
a{color:var(--accent)}
h1{margin:.3rem 0 .1rem;font-size:1.75rem}
h2{margin:0 0 .5rem;font-size:1.2rem}
.compiled{margin:0 0 1rem;color:var(--muted)}
pre.board-header{margin:0 0 1rem;padding:.9rem 1rem;overflow-x:auto;background:var(--term);color:var(--termfg);border-radius:8px;font:13px/1.2 "DejaVu Sans Mono","Cascadia Mono",Menlo,Consolas,monospace}
nav.toc,section.area,.incomplete{background:var(--card);border:1px solid var(--line);border-radius:8px;padding:.8rem 1rem;margin:0 0 1rem}
nav.toc ol{margin:.2rem 0 .4rem;padding-left:1.6rem;columns:20rem}
nav.toc li{break-inside:avoid;padding:.1rem 0}
.toc-desc,.area-desc{color:var(--muted)}
.toc-count{color:var(--muted);font-size:.9em;white-space:nowrap}
.summary{margin:.3rem 0 0;font-weight:600}
.area-name{font-family:"DejaVu Sans Mono",Menlo,Consolas,monospace;margin-right:.5rem}
.table-wrap{overflow-x:auto}
table.files{width:100%;border-collapse:collapse;table-layout:fixed}
th.c-name{width:9.5rem}th.c-mark{width:3.2rem}th.c-size{width:6.8rem}th.c-date{width:7.2rem}th.c-disk{width:5.8rem}
.c-desc{overflow-wrap:anywhere}
table.files th,table.files td{padding:.3rem .5rem;text-align:left;vertical-align:top;border-bottom:1px solid var(--line)}
table.files thead th{background:var(--head);white-space:nowrap;font-weight:600}
.c-name,.c-size,.c-date,.c-mark{white-space:nowrap;font-family:"DejaVu Sans Mono",Menlo,Consolas,monospace;font-size:.93em}
.c-size{text-align:right}
table.files th.c-size{text-align:right}
.c-mark{text-align:center}
.ext{margin-top:.15rem;color:var(--muted);font-size:.92em}
.c-disk{white-space:nowrap}
tr.missing .c-disk{color:var(--warn);font-weight:600}
table.files tfoot td{border-bottom:0;font-weight:600;padding-top:.5rem}
.incomplete{border:2px solid var(--warn);background:var(--warnbg);color:var(--warn)}
.grand-total{font-weight:600;font-size:1.05rem}
footer{margin-top:1.5rem;text-align:center;color:var(--muted);font-size:.9em}
footer p{margin:.15rem 0}
.sortable table.files th[data-sort]{cursor:pointer;user-select:none}
.sortable table.files th[data-sort]::after{content:" \2195";color:var(--muted);font-size:.85em}
.sortable table.files th[aria-sort=ascending]::after{content:" \25B2";color:var(--fg)}
.sortable table.files th[aria-sort=descending]::after{content:" \25BC";color:var(--fg)}
@media (max-width:40rem){
body{padding:.6rem .6rem 1.5rem;font-size:14px}
nav.toc,section.area{padding:.6rem .7rem}
table.files,table.files tbody,table.files tfoot,table.files tr,table.files td{display:block}
table.files thead tr{display:flex;flex-wrap:wrap;gap:.25rem;margin-bottom:.3rem}
table.files thead th{border:0;border-radius:4px;padding:.15rem .45rem}
table.files tbody tr{display:grid;grid-template-columns:1fr auto auto auto;column-gap:.6rem;padding:.4rem 0;border-bottom:1px solid var(--line)}
table.files tbody td{border:0;padding:0}
.c-name{grid-column:1;grid-row:1;font-weight:600}
.c-mark{grid-column:2;grid-row:1}
.c-size{grid-column:3;grid-row:1}
.c-date{grid-column:4;grid-row:1}
.c-desc{grid-column:1/-1;grid-row:2}
td.c-disk{grid-column:1/-1;grid-row:3;font-size:.85em;color:var(--muted)}
td.c-disk::before{content:"On disk: "}
}
@media print{
:root{--bg:#fff;--fg:#000;--card:#fff;--muted:#333;--line:#aaa;--head:#eee;--accent:#000;--term:#fff;--termfg:#000;--warn:#000;--warnbg:#fff}
body{max-width:none;padding:0;font-size:10pt}
nav.toc,section.area{border:0;padding:0;margin:0 0 .8rem}
pre.board-header{border:1px solid #999;white-space:pre-wrap}
h2{break-after:avoid}
tr{break-inside:avoid}
thead{display:table-header-group}
a{text-decoration:none}
.sortable table.files th[data-sort]::after{content:none}
}
)css";

// Runs as soon as it is parsed, so it must stand after the tables in the page. A column sorts
// upwards first and turns round on the next click, with aria-sort holding the state. A cell's
// data-key goes before its text: keys 9728 and 10240 compare as numbers, where as text "10240"
// would come first. The rows are moved, not copied, and only those of the tbody, so the totals in
// the tfoot stay at the bottom.
constexpr std::string_view kScript = R"js(
(function () {
  document.documentElement.className += ' sortable';
  function key(row, i, numeric) {
    var cell = row.cells[i], k = cell.getAttribute('data-key');
    if (k === null) k = cell.textContent;
    return numeric ? parseFloat(k) : k;
  }
  Array.prototype.forEach.call(document.querySelectorAll('table.files th[data-sort]'), function (th) {
    th.tabIndex = 0;
    function sort() {
      var table = th.closest('table'), body = table.tBodies[0], i = th.cellIndex;
      var numeric = th.getAttribute('data-sort') === 'number';
      var up = th.getAttribute('aria-sort') !== 'ascending';
      Array.prototype.forEach.call(table.querySelectorAll('th[aria-sort]'), function (o) { o.removeAttribute('aria-sort'); });
      th.setAttribute('aria-sort', up ? 'ascending' : 'descending');
      var rows = Array.prototype.slice.call(body.rows);
      rows.sort(function (a, b) {
        var x = key(a, i, numeric), y = key(b, i, numeric);
        var c = numeric ? x - y : x.localeCompare(y);
        return up ? c : -c;
      });
      rows.forEach(function (r) { body.appendChild(r); });
    }
    th.addEventListener('click', sort);
    th.addEventListener('keydown', function (e) {
      if (e.key === 'Enter' || e.key === ' ') { e.preventDefault(); sort(); }
    });
  });
})();
)js";

// The order of the columns must match the cells FileEntry writes, because the script finds a cell
// by its header's index. There are six, which is the colspan CloseArea uses. The text ends inside
// an open tbody, which CloseArea closes.
constexpr std::string_view kTableHead =
    "<thead><tr><th scope=\"col\" class=\"c-name\" data-sort=\"text\">File name</th>"
    "<th scope=\"col\" class=\"c-mark\" data-sort=\"text\" title=\"Status mark\">St</th>"
    "<th scope=\"col\" class=\"c-size\" data-sort=\"number\">Size</th>"
    "<th scope=\"col\" class=\"c-date\" data-sort=\"text\">Date</th>"
    "<th scope=\"col\" class=\"c-desc\" data-sort=\"text\">Description</th>"
    "<th scope=\"col\" class=\"c-disk\" data-sort=\"text\">On disk</th></tr></thead>\n<tbody>\n";

// The number and its unit come from the same TotalText, so they always belong together. The result
// is pasted into the page without escaping.
std::string TotalSentence(std::int32_t fileCount, double totalKb) {
  const TotalText total = MakeTotalText(totalKb);
  return GroupedNumber(fileCount) + " file(s) totaling " +
         total.number + " " + total.unit;
}

// Expects Preamble, the header lines, then for each area SectionHeader, its files and
// DirectoryTotals, and at the end GrandTotal or Incomplete. Since body_ holds the finished HTML of
// all areas until then, memory use grows with the length of the listing.
class HtmlRenderer final : public ListingRenderer {
 public:
  HtmlRenderer(platform::ListingStream& out, const DocumentContext& context)
      : out_(out), files_(context.files) {
    // Set before the first write, and in agreement with the charset that Preamble declares in the
    // page.
    out_.MarkTextAsUtf8();
  }

  // Leaves the body element open; Finish closes it. The board's header lines follow directly,
  // outside the page's own header element.
  void Preamble(const ClockReading& clock) override {
    std::string page =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        "<meta name=\"generator\" content=\"";
    page += settings::kProgramName;
    page += " ";
    page += settings::kVersion;
    page += "\">\n<title>File listing, ";
    page += CompiledDate(clock);
    page += "</title>\n<style>";
    page += kStyle;
    page += "</style>\n</head>\n<body>\n<header>\n<h1>File listing</h1>\n<p class=\"compiled\">";
    page += CompiledOnLine(clock);
    page += "</p>\n</header>\n";
    out_.Write(page);
  }

  void HeaderLine(std::string_view line) override {
    // The first line opens the block and later ones begin with the line break, so no blank line is
    // left at the end when CloseHeader closes it.
    std::string text = inHeader_ ? "\n" : "<pre class=\"board-header\">";
    inHeader_ = true;
    AppendHtmlText(text, DecodeCp437(line));
    out_.Write(text);
  }

  void SectionHeader(const searchlight::DirectoryEntry& directory) override {
    // The header block ends at the first area. Later calls do nothing, because CloseHeader looks
    // at inHeader_.
    CloseHeader();
    ++areaCount_;
    // Numbered rather than taken from the name, so ids stay unique even when two areas share a
    // name: "area-1", "area-2". CloseArea uses the same id for the link in the contents.
    areaId_ = "area-" + std::to_string(areaCount_);
    areaName_ = HtmlText(directory.name);
    areaDescription_ = HtmlText(directory.description);
    // Kept as it is, unlike the name and description, because it is used to look for files and is
    // never written to the page.
    path_ = directory.path;
    inDirectory_ = true;
    body_ += "<section class=\"area\" id=\"" + areaId_ + "\">\n<h2><span class=\"area-name\">" +
             areaName_ + "</span> <span class=\"area-desc\">" + areaDescription_ +
             "</span></h2>\n<div class=\"table-wrap\">\n<table class=\"files\">\n";
    body_ += kTableHead;
  }

  void FileEntry(const searchlight::FileRecord& file, double sizeKb) override {
    // The path and the name are joined with nothing between them, so the area's path must bring
    // its own separator at the end. This asks the file system once for every file listed.
    const bool onDisk = files_.FileExists(path_ + std::string(file.fileName()));
    const std::string date = IsoDate(file.fileDate());
    // The stylesheet uses the "missing" class to pick out the On disk cell in the warning colour.
    body_ += onDisk ? "<tr>" : "<tr class=\"missing\">";
    body_ += "<td class=\"c-name\">" + HtmlText(file.fileName()) + "</td>";
    body_ += "<td class=\"c-mark\">" + std::string(StatusMark(file)) + "</td>";
    // The key is the stored size times 128, widened to 64 bits before the multiplication so a
    // large size does not overflow: 80 gives 10240. The script sorts by this key, while the reader
    // sees sizeKb with one decimal.
    body_ += "<td class=\"c-size\" data-key=\"" +
             std::to_string(static_cast<std::int64_t>(file.fileSize()) * 128) + "\">" +
             TrimLeading(FixedToText(sizeKb, 4, 1)) + " K</td>";
    body_ += "<td class=\"c-date\">" + date + "</td>";
    // The cell stays open, since the extended lines go inside it; the last statement of this
    // method closes it together with the row.
    body_ += "<td class=\"c-desc\">" + HtmlText(file.description());
    bool first = true;
    // Blank lines are skipped and first turns false only at a line with text. If only the second
    // line has text, it therefore opens the div itself and no stray break comes before it.
    for (const std::string_view stored : {file.extendedLine1(), file.extendedLine2()}) {
      const std::string line = TrimText(stored);
      if (line.empty()) continue;
      body_ += first ? "<div class=\"ext\">" : "<br>";
      body_ += HtmlText(line);
      first = false;
    }
    if (!first) body_ += "</div>";
    body_ += onDisk ? "</td><td class=\"c-disk\">yes</td></tr>\n"
                    : "</td><td class=\"c-disk\">no</td></tr>\n";
  }

  void DirectoryTotals(std::int32_t fileCount, double totalKb) override {
    CloseArea(fileCount, TotalSentence(fileCount, totalKb));
  }

  void GrandTotal(std::int32_t fileCount, double totalKb) override {
    // A complete run has no notice, so the contents come straight after the header.
    Finish("", "Listing contains " + TotalSentence(fileCount, totalKb) + ".");
  }

  // The same line ends the run, and Incomplete shows it in its notice.
  void MessageLine(std::string_view /*line*/) override {}

  void Incomplete(const RunStop& stop, const ListingTotals& totals) override {
    // The page is already closed after Finish, so a stop reported later must add nothing.
    if (done_) return;
    // A stop in the middle of an area leaves its table open. Closing it first also gives the area
    // its entry in the contents, which Finish is about to write, with the count reached so far.
    if (inDirectory_) {
      CloseArea(totals.area.files,
                TotalSentence(totals.area.files, totals.area.kilobytes) + " before the listing stopped");
    }
    const std::string message = Describe(stop);
    std::string notice =
        "<div class=\"incomplete\" role=\"alert\"><strong>This listing is incomplete.</strong> "
        "It stopped with error " +
        std::to_string(stop.exitCode) + ": " + HtmlText(message) + "</div>\n";
    Finish(notice, "Listed before the stop: " +
                       TotalSentence(totals.listing.files, totals.listing.kilobytes) + ".");
  }

 private:
  void CloseHeader() {
    if (!inHeader_) return;
    out_.Write("</pre>\n");
    inHeader_ = false;
  }

  // Closes the tags in the reverse of the order SectionHeader opened them. The contents entry is
  // made here and not there because the number of files is known only now; entries therefore stand
  // in the order the areas were closed.
  void CloseArea(std::int32_t fileCount, const std::string& totals) {
    body_ += "</tbody>\n<tfoot><tr><td colspan=\"6\">" + totals +
             "</td></tr></tfoot>\n</table>\n</div>\n</section>\n";
    toc_ += "<li><a href=\"#" + areaId_ + "\">" + areaName_ + "</a> <span class=\"toc-desc\">" +
            areaDescription_ + "</span> <span class=\"toc-count\">(" +
            GroupedNumber(fileCount) + ")</span></li>\n";
    inDirectory_ = false;
  }

  // Writes what is still owed: the notice, the contents, the kept areas, and the end of the page.
  // GrandTotal and Incomplete both end here, and all areas must be closed before the call.
  void Finish(const std::string& notice, const std::string& summary) {
    // Needed for a listing without areas, where no SectionHeader has closed the header block.
    CloseHeader();
    std::string page = notice;
    page += "<nav class=\"toc\" aria-label=\"File areas\">\n<h2>File areas</h2>\n";
    // An empty list is left out; the heading and the summary still appear.
    if (!toc_.empty()) page += "<ol>\n" + toc_ + "</ol>\n";
    page += "<p class=\"summary\">" + summary + "</p>\n</nav>\n<main>\n";
    out_.Write(page);
    // Written on its own, so the largest piece is not copied into page first.
    out_.Write(body_);
    body_.clear();
    page = "<p class=\"grand-total\">" + summary + "</p>\n</main>\n<footer>\n<p>This listing was created using VORTEL ";
    page += settings::kVersion;
    page += "</p>\n<p>";
    page += HtmlText(settings::kClosingNotice);
    page += "</p>\n</footer>\n<script>";
    // Placed last in the body, when every table it looks for has been parsed.
    page += kScript;
    page += "</script>\n</body>\n</html>\n";
    out_.Write(page);
    done_ = true;
  }

  platform::ListingStream& out_;
  platform::FileSystem& files_;
  bool inHeader_ = false;
  bool inDirectory_ = false;
  bool done_ = false;
  std::int64_t areaCount_ = 0;
  // This and the next two hold finished HTML from SectionHeader until CloseArea puts them in the
  // contents, so they must not be escaped again.
  std::string areaId_;
  std::string areaName_;
  std::string areaDescription_;
  std::string path_;
  std::string toc_;
  std::string body_;
};

}  // namespace

// The options are not used: this page looks for every file on disk and always has the On disk
// column. The stream and the file system are held by reference and must outlive the renderer.
std::unique_ptr<ListingRenderer> MakeHtmlRenderer(platform::ListingStream& out,
                                                  const ListingOptions& /*options*/,
                                                  const DocumentContext& context) {
  return std::make_unique<HtmlRenderer>(out, context);
}

}  // namespace vortel::listing
