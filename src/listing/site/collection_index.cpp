/*
 * Builds the top of a site made of many boards: an index page, the script data its search runs on,
 * an Atom feed of new files, and the small readers that pull facts back out of sites already
 * written. Facts flow in through BoardSummary rows and the boards' own feed files; NewestFiles
 * merges the latter, and its sorted result is what the feed writer walks. The three writers share
 * one pattern: open a staged file, declare its syntax, build text, write, and return the error of
 * Close. A board's place in the summaries is its identity in the feed, so one unchanged vector has
 * to serve both the merging and the writing.
 */
#include "listing/site/collection_index.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "listing/documents/document_text.h"
#include "listing/documents/html_parts.h"
#include "listing/renderer.h"
#include "listing/site/site_parts.h"
#include "listing/site/site_search.h"
#include "searchlight/record_rules.h"

namespace vortel::listing {
namespace {

// A byte that is part of a header's frame or its padding rather than of
// its words: a blank or control, or code page 437's box, block and shade
// characters (0xB0 to 0xDF) and its bullets and dashes of 0xF0 up.
bool FrameByte(unsigned char c) { return c <= ' ' || (c >= 0xB0 && c <= 0xDF) || c == 0xFE; }

// Bytes 0x80 to 0xA8, where code page 437 keeps its accented letters, count too, so a title in
// such letters is not passed over. The loop reads unsigned char because a signed char would make
// those bytes negative and fail the range.
bool HasWord(std::string_view line) {
  for (const unsigned char c : line) {
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
        (c >= 0x80 && c <= 0xA8)) {
      return true;
    }
  }
  return false;
}

// A board's manifest is held in the collection's search.js up to this
// size; a larger one (a board of many millions of files) is loaded by the
// page's script when a query asks that board.
constexpr std::size_t kMostManifestBytes = std::size_t{256} * 1024;

// Whether a goes before b in the feed: newer, then by board, then in the
// board's own order.
bool Before(const NewestFile& a, const NewestFile& b) {
  // Day numbers grow with time, so the greater day goes first. The board and order ties make the
  // result independent of the order in which boards are taken.
  if (a.file.day != b.file.day) return a.file.day > b.file.day;
  if (a.board != b.board) return a.board < b.board;
  return a.file.order < b.file.order;
}

}  // namespace

void NewestFiles::Take(const std::vector<site::FeedFile>& files, std::size_t board) {
  for (const site::FeedFile& file : files) {
    NewestFile taken{file, board};
    // Once full, the heap admits a file only if it goes before the last one kept. With 100 files
    // held and the last of day 500, a file of day 499 is dropped, while one of day 501 takes its
    // place. The loop goes on after a drop, so the input needs no particular order.
    if (files_.size() == kEntries) {
      if (!Before(taken, files_.front())) continue;
      // Before serves as the heap's less-than, so the front is the file that goes last in the
      // feed. pop_heap moves it to the back, where pop_back can remove it.
      std::pop_heap(files_.begin(), files_.end(), Before);
      files_.pop_back();
    }
    files_.push_back(std::move(taken));
    std::push_heap(files_.begin(), files_.end(), Before);
  }
}

std::vector<NewestFile> NewestFiles::Sorted() const {
  // Sorting a copy leaves the heap order intact, so Take may still be called afterwards.
  std::vector<NewestFile> sorted = files_;
  std::sort(sorted.begin(), sorted.end(), Before);
  return sorted;
}

std::string HeaderTitleLine(const std::vector<std::string>& header, std::size_t from,
                            std::size_t& next) {
  for (std::size_t i = from; i < header.size(); ++i) {
    std::string_view line = header[i];
    // A line that passes holds a byte FrameByte rejects, so the two trimming loops below stop
    // before the line is empty.
    if (!HasWord(line)) continue;
    while (!line.empty() && FrameByte(static_cast<unsigned char>(line.front())))
      line.remove_prefix(1);
    while (!line.empty() && FrameByte(static_cast<unsigned char>(line.back())))
      line.remove_suffix(1);
    next = i + 1;
    return std::string(line);
  }
  // With no worded line left, next is the header's size, so another call from there also gives an
  // empty string.
  next = header.size();
  return {};
}

std::string SearchFolderOfBoard(platform::SiteFolder& files, const std::string& boardFolder) {
  for (const std::string& name : site::HashedNamesOfIndex(files, boardFolder)) {
    // The first name with the prefix wins. A name shorter than the prefix yields a shorter substr
    // and simply fails the comparison.
    if (name.substr(0, site::kSearchPrefix.size()) == site::kSearchPrefix) return name;
  }
  return {};
}

// The manifest of a board's search index, its data without the call
// around it; "null" when it cannot be read whole, and the page's script
// then loads it itself.
static std::string ManifestOfBoard(platform::SiteFolder& files, const std::string& searchFolder) {
  // The frame that has to surround the data after the script mark: vortelSearch("m",0,{"a":1});
  // and a newline gives {"a":1}. These strings have to match what a board's own search.js is
  // written with, or each board falls back to null.
  static constexpr std::string_view kCall = "vortelSearch(\"m\",0,";
  static constexpr std::string_view kEnd = ");\n";
  const std::string text = files.ReadHeadInFolder(searchFolder, "search.js", kMostManifestBytes);
  std::string_view data = text;
  if (data.substr(0, site::kScriptMark.size()) != site::kScriptMark) return "null";
  data.remove_prefix(site::kScriptMark.size());
  // The two frame parts take 19 and 3 bytes, so at least 22 are required and the length computed
  // below cannot wrap under zero. The test on the ending also turns away a text cut short inside
  // the data.
  if (data.substr(0, kCall.size()) != kCall || data.size() < kCall.size() + kEnd.size() ||
      data.substr(data.size() - kEnd.size()) != kEnd) {
    return "null";
  }
  return std::string(data.substr(kCall.size(), data.size() - kCall.size() - kEnd.size()));
}

int WriteCollectionSearch(platform::ListingStream& out, platform::SiteFolder& files,
                          const std::string& folder, const std::vector<BoardSummary>& boards) {
  if (int err =
          out.OpenStaged(folder, std::string(kCollectionSearchFile), site::kScriptMark).error();
      err != 0) {
    return err;
  }
  out.MarkTextAsUtf8(platform::DocumentSyntax::Json);
  // One call wraps the whole file, left open here and closed after the loop. Each board becomes an
  // array of four: its address, its title, its search folder and its manifest.
  std::string text(site::kScriptMark);
  text +=
      "vortelSearch(\"c\",0,{\"version\":" + std::to_string(SiteSearch::kVersion) + ",\"boards\":[";
  bool first = true;
  for (const BoardSummary& board : boards) {
    // Boards passed over here write nothing, which is why the comma depends on the first flag and
    // not on the position in the vector.
    if (!board.listed || board.searchFolder.empty()) continue;
    text += first ? "\n[" : ",\n[";
    first = false;
    AppendJsonString(text, std::string(kBoardsFolder) + "/" + board.name);
    text += ',';
    // The title is in code page 437 while the host name is not, so each needs its own conversion.
    if (board.title.empty()) {
      AppendJsonString(text, board.hostName);
    } else {
      AppendJsonCp437(text, board.title);
    }
    text += ',';
    AppendJsonString(text, board.searchFolder);
    text += ',';
    const std::string boardFolder = folder + "/" + kBoardsFolder + "/" + board.name;
    // Appended without quoting, since it is already a JSON value, either the manifest's object or
    // the word null.
    text += ManifestOfBoard(files, boardFolder + "/" + board.searchFolder);
    text += ']';
    // Written a board at a time: the boards' manifests are never all held.
    out.Write(text);
    // The text just written has to go, or the next Write would repeat it.
    text.clear();
  }
  text += "]});\n";
  out.Write(text);
  return out.Close().error();
}

int WriteCollectionIndex(platform::ListingStream& out, const std::string& folder,
                         const std::vector<BoardSummary>& boards, const DocumentOptions& web,
                         const ClockReading& clock) {
  if (int err = out.OpenStaged(folder, std::string(site::kIndexFile), site::kPageMarkHead).error();
      err != 0) {
    return err;
  }
  out.MarkTextAsUtf8(platform::DocumentSyntax::Html);
  std::string page(site::kPageMark);
  std::string titleHtml;
  AppendHtmlText(titleHtml, site::OperatorText(web.title.empty() ? std::string_view("Boards")
                                                                 : std::string_view(web.title)));
  page += html::PageStart(titleHtml, "");
  // Both insertions look for tags that PageStart has to supply, as insert throws when rfind finds
  // nothing. They come before the body is added, so only the page's start is searched.
  page.insert(page.rfind("</style>"), site::kCollectionStyle);
  page.insert(page.rfind("</head>"),
              "<link rel=\"alternate\" type=\"application/atom+xml\" href=\"" +
                  std::string(site::kFeedFile) + "\" title=\"" + titleHtml + ": new files\">\n");
  page += "<main>\n<h1>" + titleHtml + "</h1>\n";
  page += html::HeadingNotes(HtmlText(CompiledOnLine(clock)), "");
  // The search across the boards; shown by the script, so hidden without it.
  page +=
      "<form class=\"across\" role=\"search\" hidden><label for=\"search-words\">Search the files "
      "of every board</label> <input id=\"search-words\" type=\"search\" name=\"q\" "
      "autocomplete=\"off\"> <button type=\"submit\">Search</button></form>\n"
      "<section id=\"search-results\" class=\"search-results\" aria-live=\"polite\" "
      "aria-label=\"Search results\" hidden></section>\n";
  std::int64_t files = 0;
  std::size_t listed = 0;
  // The totals come before the table that shows the rows, so the boards are walked once just to
  // count. Boards that were not listed add neither to the count nor to the files.
  for (const BoardSummary& board : boards) {
    if (!board.listed) continue;
    ++listed;
    files += board.files;
  }
  page += "<p>" + GroupedDigits(std::to_string(listed)) + (listed == 1 ? " board, " : " boards, ") +
          GroupedDigits(std::to_string(files)) + (files == 1 ? " file" : " files") + "</p>\n";
  page += "<p class=\"feed\"><a href=\"" + std::string(site::kFeedFile) +
          "\" type=\"application/atom+xml\">New files of every board (Atom feed)</a></p>\n";
  page +=
      "<table class=\"boards\">\n<thead><tr><th>Board</th><th>Files</th><th>Areas</th>"
      "<th>Newest</th><th>About</th></tr></thead>\n<tbody>\n";
  for (const BoardSummary& board : boards) {
    if (!board.listed) continue;
    // BoardsOfIndex reads board names back from this exact text, so a change to the link's form
    // has to be made there as well.
    page += "<tr><td><a href=\"" + std::string(kBoardsFolder) + "/" + board.name + "/" +
            std::string(site::kIndexFile) + "\">";
    if (board.title.empty()) {
      AppendHtmlText(page, board.hostName);
    } else {
      AppendHtmlCp437(page, board.title);
    }
    page += "</a></td><td>" + GroupedDigits(std::to_string(board.files)) + "</td><td>" +
            GroupedDigits(std::to_string(board.areas)) + "</td><td>";
    // A board without a newest file keeps its cell, left empty, so the columns stay aligned.
    if (board.hasNewest) page += IsoDate(board.newest);
    page += "</td><td>";
    AppendHtmlCp437(page, board.excerpt);
    page += "</td></tr>\n";
  }
  page += "</tbody>\n</table>\n";
  // Fewer listed than given means at least one board failed, so the notice never appears with an
  // empty list.
  if (listed < boards.size()) {
    page += "<div class=\"notice\"><p>These boards could not be listed:</p>\n<ul>\n";
    for (const BoardSummary& board : boards) {
      if (board.listed) continue;
      page += "<li>";
      AppendHtmlText(page, board.path);
      page += ": ";
      AppendHtmlText(page, board.why);
      page += "</li>\n";
    }
    page += "</ul></div>\n";
  }
  page += "</main>\n";
  page += html::PageEnd("", true);
  // Placed at the end of the body, so the form, results section and table already exist when the
  // script runs.
  page.insert(page.rfind("</body>"),
              "<script>" + std::string(site::kCollectionScript) + "</script>\n");
  out.Write(page);
  return out.Close().error();
}

std::set<std::string> BoardsOfIndex(platform::SiteFolder& files, const std::string& folder) {
  constexpr std::size_t kMostIndexBytes = std::size_t{64} * 1024 * 1024;
  const std::string index =
      files.ReadHeadInFolder(folder, std::string(site::kIndexFile), kMostIndexBytes);
  std::set<std::string> names;
  // A text that does not start with the page mark, an empty one included, names no boards.
  if (index.compare(0, site::kPageMarkHead.size(), site::kPageMarkHead) != 0) return names;
  // Appended in steps: GCC 12 warns falsely of overlap on "x" + string&&.
  std::string start("<a href=\"");
  start.append(kBoardsFolder).append("/");
  std::string end("/");
  end.append(site::kIndexFile).append("\"");
  // Each match of the link's start is tested up to the closing quote: boards/alpha/index.html
  // gives alpha, while a link to another page under boards/alpha/ is passed over. The set folds
  // repeated links into one name.
  for (std::size_t at = index.find(start); at != std::string::npos;
       at = index.find(start, at + 1)) {
    const std::size_t from = at + start.size();
    const std::size_t slash = index.find('/', from);
    // No slash after this point means no later link can match either, since the link's start
    // itself holds one.
    if (slash == std::string::npos) break;
    if (index.compare(slash, end.size(), end) == 0 && slash > from)
      names.insert(index.substr(from, slash - from));
  }
  return names;
}

int WriteCollectionFeed(platform::ListingStream& out, const std::string& folder,
                        const std::vector<NewestFile>& files,
                        const std::vector<BoardSummary>& boards, const DocumentOptions& web,
                        const ClockReading& clock) {
  if (int err = out.OpenStaged(folder, std::string(site::kFeedFile), site::kFeedMark).error();
      err != 0) {
    return err;
  }
  out.MarkTextAsUtf8(platform::DocumentSyntax::Html);
  std::string title;
  AppendHtmlText(title, site::OperatorText(web.title.empty() ? std::string_view("Boards")
                                                             : std::string_view(web.title)));
  // One time serves the feed and is handed to each entry as well.
  const std::string updated = IsoDateTime(clock);
  std::string feed(site::kFeedMark);
  feed += "<feed xmlns=\"http://www.w3.org/2005/Atom\">\n<title>" + title + ": new files</title>\n";
  feed += "<id>urn:vortel:collection:new-files</id>\n<updated>" + updated + "</updated>\n";
  feed += "<link rel=\"self\" type=\"application/atom+xml\" href=\"" +
          std::string(site::kFeedFile) + "\"/>\n";
  feed += "<link rel=\"alternate\" type=\"text/html\" href=\"" + std::string(site::kIndexFile) +
          "\"/>\n<author><name>" + title + "</name></author>\n";
  // Entries keep the order they are given in; nothing here sorts or limits them.
  for (const NewestFile& file : files) {
    // The index is not checked against the size, so the files have to come from a Take that
    // numbered boards by their place in this same vector.
    const BoardSummary& board = boards[file.board];
    std::string boardTitle;
    if (board.title.empty()) {
      AppendHtmlText(boardTitle, board.hostName);
    } else {
      AppendHtmlCp437(boardTitle, board.title);
    }
    // The board's own entry, its links and id from the collection's folder.
    std::string sitePath(kBoardsFolder);
    sitePath.append("/").append(board.name).append("/");
    std::string idStart("urn:vortel:collection:file:");
    idStart.append(board.name).append(":");
    // For a board named alpha the entry gets boards/alpha/ and urn:vortel:collection:file:alpha:
    // as its starts, so entries of different boards do not share an id start.
    feed += site::FeedEntry(file.file, updated, {sitePath, idStart, boardTitle});
  }
  feed += "</feed>\n";
  out.Write(feed);
  return out.Close().error();
}

}  // namespace vortel::listing
