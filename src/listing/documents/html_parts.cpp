/*
 * Builds the HTML text of a listing page in pieces that a caller writes out in page order. Apart
 * from table rows, the pieces are returned as strings; a row is written straight into a buffer
 * whose size comes from FileRowRoom, because PutFileRow checks no bounds itself. A row's link
 * rests on a RowLinks value: AreaUrlPath prepares its area path, Links decides whether there is a
 * link at all, and PutHref writes it. Some pieces open elements that another closes, so PageStart
 * needs PageEnd and TableStart needs TableEnd with the same checkDisk. Nothing is kept between
 * calls.
 */
#include "listing/documents/html_parts.h"

#include <charconv>
#include <cstring>

#include "listing/documents/document_text.h"
#include "searchlight/record_rules.h"
#include "support/settings.h"
#include "support/text.h"

namespace vortel::listing::html {

// The title and the stylesheet name go in as they are, so the caller passes text already escaped
// for HTML. The text begins at the html tag; the single page's renderer writes the doctype before
// it.
std::string PageStart(std::string_view title, std::string_view stylesheet) {
  std::string page =
      "<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<meta name=\"generator\" content=\"";
  page += settings::kProgramName;
  page += " ";
  page += settings::kVersion;
  page += "\">\n<title>";
  page += title;
  page += "</title>\n";
  if (stylesheet.empty()) {
    page += "<style>";
    page += kStyle;
    page += "</style>\n";
  } else {
    page += "<link rel=\"stylesheet\" href=\"";
    page += stylesheet;
    page += "\">\n";
  }
  page += "</head>\n<body>\n";
  return page;
}

std::string HeadingNotes(std::string_view compiled, std::string_view narrowing) {
  std::string notes = "<p class=\"compiled\">";
  notes += compiled;
  notes += "</p>\n";
  // Without a narrowing the paragraph is left out, so no empty one takes up space on the page.
  if (!narrowing.empty()) {
    notes += "<p class=\"narrowed\">";
    notes += narrowing;
    notes += "</p>\n";
  }
  return notes;
}

// headingId goes unescaped into aria-labelledby and must equal the id of a heading on the same
// page.
std::string TableStart(std::string_view headingId, bool checkDisk) {
  std::string table = "<div class=\"table-wrap\">\n<table class=\"files\" aria-labelledby=\"";
  table += headingId;
  table +=
      "\">\n<thead><tr><th scope=\"col\" class=\"c-name\" data-sort=\"text\">File name</th>"
      "<th scope=\"col\" class=\"c-mark\" data-sort=\"text\" title=\"Status mark\">St</th>"
      "<th scope=\"col\" class=\"c-size\" data-sort=\"number\">Size</th>"
      "<th scope=\"col\" class=\"c-date\" data-sort=\"text\">Date</th>"
      "<th scope=\"col\" class=\"c-desc\" data-sort=\"text\">Description</th>";
  // This sixth column must agree with the cell PutFileRow adds for a non-null disk and with the
  // colspan in TableEnd, or the rows and the foot no longer line up with the head.
  if (checkDisk) table += "<th scope=\"col\" class=\"c-disk\" data-sort=\"text\">On disk</th>";
  table += "</tr></thead>\n<tbody>\n";
  return table;
}

std::string MarksNote() {
  return "<p class=\"marks\">In the St column, + and * are the board's two status marks for a file "
         "(its plus and its star); the board's header says what each means here.</p>\n";
}

// The form and the results section both start hidden, so a page whose script does not run shows no
// box that cannot search. base is put into the attribute unescaped.
std::string SearchBox(std::string_view base) {
  std::string box = "<form class=\"search\" role=\"search\" hidden data-base=\"";
  box += base;
  box +=
      "\"><label for=\"search-words\">Search the files</label> <input id=\"search-words\" "
      "type=\"search\" "
      "name=\"q\" autocomplete=\"off\"> <button type=\"submit\">Search</button></form>\n"
      "<section id=\"search-results\" class=\"search-results\" aria-live=\"polite\" "
      "aria-label=\"Search results\" "
      "hidden></section>\n";
  return box;
}

bool SafeLinkBase(std::string_view base) {
  // A scheme is what comes before the first ":" when no "/", "?" or "#"
  // comes first.
  const std::size_t colon = base.find(':');
  const std::size_t end = base.find_first_of("/?#");
  // Browsers drop tabs and line breaks inside a URL, so a scheme split by one would be whole again
  // for them but not for the comparison below. The check covers the entire base and comes before
  // the early return for relative paths.
  for (const char c : base) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  }
  // In "files/a:b" the "/" is at 5 and the ":" at 7, so the colon belongs to a path and the base
  // is relative. An empty base also ends here with true.
  if (colon == std::string_view::npos || (end != std::string_view::npos && end < colon))
    return true;
  // Schemes ignore case, so "HTTPS:" is compared as "https". A base that starts with ":" gives an
  // empty scheme and is refused.
  std::string scheme;
  for (const char c : base.substr(0, colon))
    scheme += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return scheme == "http" || scheme == "https";
}

// "C:\FILES\GAMES" gives "FILES/GAMES/" and true. "C:\" gives an empty path, also with true, since
// the root of the drive is a valid place for an area.
bool AreaUrlPath(std::string_view dosFolder, std::string& path) {
  path.clear();
  if (dosFolder.size() >= 2 && dosFolder[1] == ':') dosFolder.remove_prefix(2);
  // Segment by segment: "." means nothing, ".." climbs out.
  bool climbs = false;
  std::string segment;
  // The loop runs one step past the end and reads a "/" there, which flushes the last segment when
  // the folder has no closing separator.
  for (std::size_t i = 0; i <= dosFolder.size(); ++i) {
    const char c = i < dosFolder.size() ? dosFolder[i] : '/';
    if (c != '/' && c != '\\') {
      segment += c;
      continue;
    }
    // A climbing folder still fills path, so path counts only together with a true result; the
    // callers keep that result as areaHasPath.
    if (segment == "..") climbs = true;
    // Empty segments come from leading, doubled or closing separators. Dropping them gives a path
    // without a leading "/", ready to follow a link base.
    if (!segment.empty() && segment != ".") path += segment + "/";
    segment.clear();
  }
  return !climbs;
}

namespace {

// One segment of a link's path, percent-encoded: a "/" or "\\" in it, or a
// segment of dots, never leaves its folder.
char* PutSegment(char* at, std::string_view segment) {
  if (segment == "." || segment == "..") {
    for (std::size_t i = 0; i < segment.size(); ++i) at = PutText(at, "%2E");
    return at;
  }
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (const char ch : segment) {
    // The unsigned value keeps bytes from 0x80 up from indexing kHex with a negative number.
    const auto c = static_cast<unsigned char>(ch);
    // Bytes outside this set become three characters: a blank, 0x20, gives "%20" and "#" gives
    // "%23". The three-for-one growth is what FileRowRoom counts for paths.
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                            (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
    if (unreserved) {
      *at++ = ch;
    } else {
      *at++ = '%';
      *at++ = kHex[c >> 4];
      *at++ = kHex[c & 15];
    }
  }
  return at;
}

// A path of segments parted by "/", each percent-encoded.
char* PutSegments(char* at, std::string_view path) {
  // A path that ends in "/" leaves nothing after its last separator, so the loop stops with the
  // "/" written and a file name can follow directly.
  while (!path.empty()) {
    const std::size_t slash = path.find('/');
    at = PutSegment(at, path.substr(0, slash));
    if (slash == std::string_view::npos) break;
    *at++ = '/';
    path.remove_prefix(slash + 1);
  }
  return at;
}

// A null disk means the disk is not checked, and then the area's folder must have given a usable
// path. With a disk check the file must have been found and have a board path; the area's path is
// no substitute for a file not found.
bool Links(const DiskFile* disk, const RowLinks& links) {
  const bool onDisk = disk != nullptr && disk->found && !disk->boardPath.empty();
  return !links.linkBase.empty() && (onDisk || (disk == nullptr && links.areaHasPath));
}

char* PutHref(char* at, const searchlight::FileRecord& file, const DiskFile* disk,
              const RowLinks& links) {
  // The link base is escaped for the attribute but nothing is put between it and the path, so it
  // must bring its own closing "/". The path needs no HTML escaping, as percent-encoding leaves no
  // quote, "&" or angle bracket in it.
  at = PutHtmlText(at, links.linkBase);
  if (disk != nullptr && disk->found && !disk->boardPath.empty())
    return PutSegments(at, disk->boardPath);
  at = PutSegments(at, links.areaPath);
  // The stored name is decoded from code page 437 before encoding, so the percent codes are those
  // of its UTF-8 bytes.
  return PutSegment(at, DecodeCp437(file.fileName()));
}

}  // namespace

std::string FileHref(const searchlight::FileRecord& file, const DiskFile* disk,
                     const RowLinks& links) {
  if (!Links(disk, links)) return {};
  // The room for a whole row also covers its link, so the same bound serves here. The string is
  // then cut to what PutHref wrote.
  std::string href(FileRowRoom(disk, links), '\0');
  href.resize(static_cast<std::size_t>(PutHref(href.data(), file, disk, links) - href.data()));
  return href;
}

// An upper bound, not the exact length: the area's path and the file's board path are both counted
// though a link uses one of them. Whatever is added to PutFileRow must be counted here too,
// because the writers are given no end to stop at.
std::size_t FileRowRoom(const DiskFile* disk, const RowLinks& links) {
  namespace field = searchlight::file_field;
  constexpr std::size_t kTexts = field::kNameCapacity + field::kDescriptionCapacity +
                                 field::kExtended1Capacity + field::kExtended2Capacity;
  // The tags and numbers are well under 512 bytes, the size column 255 at
  // most; the name may be written three times (id, link and text).
  std::size_t room =
      512 + 255 + kTexts * kMaxEscapedByte + 2 * field::kNameCapacity * kMaxEscapedByte;
  // A path byte may grow to three, so an area path of 6 bytes takes 18. The row id counts once,
  // since it is written unescaped.
  room += 8 * links.linkBase.size() + 3 * links.areaPath.size() + links.rowId.size();
  if (disk != nullptr) room += 3 * disk->boardPath.size();
  return room;
}

char* PutFileRow(char* at, const searchlight::FileRecord& file, double /*sizeKb*/,
                 const DiskFile* disk, const RowLinks& links) {
  // A file the host could not look for is not marked missing: it may be there.
  at = PutText(at,
               disk != nullptr && !disk->found && !disk->unknown ? "<tr class=\"missing\"" : "<tr");
  if (links.rowIds) {
    at = PutText(at, " id=\"");
    // A given row id is written as it stands and must be fit for an attribute; the file name used
    // in its place is decoded and escaped.
    at = links.rowId.empty() ? PutHtmlCp437(at, file.fileName()) : PutText(at, links.rowId);
    *at++ = '"';
  }
  at = PutText(at, "><td class=\"c-name\">");
  if (Links(disk, links)) {
    at = PutText(at, "<a href=\"");
    at = PutHref(at, file, disk, links);
    at = PutText(at, "\">");
    at = PutHtmlCp437(at, file.fileName());
    at = PutText(at, "</a>");
  } else {
    at = PutHtmlCp437(at, file.fileName());
  }
  at = PutText(at, "</td><td class=\"c-mark\">");
  at = PutText(at, searchlight::StatusMark(file));
  // The exact bytes for sorting and in the title, the size for people.
  const std::int64_t bytes = searchlight::SizeInBytes(file);
  // A 64-bit number has at most 20 characters with its sign, so to_chars cannot run out of room.
  // It writes no closing zero, hence the length taken from its returned pointer.
  char digits[24];
  const std::string_view exact(
      digits,
      static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, bytes).ptr - digits));
  // The key holds plain digits because the shown size changes its unit and would not sort by
  // value.
  at = PutText(at, "</td><td class=\"c-size\" data-key=\"");
  at = PutText(at, exact);
  at = PutText(at, "\" title=\"");
  at = PutGroupedDigits(at, exact);
  at = PutText(at, " bytes\">");
  at = PutHumanSize(at, static_cast<double>(bytes));
  at = PutText(at, "</td><td class=\"c-date\">");
  at = PutIsoDate(at, file.fileDate());
  at = PutText(at, "</td><td class=\"c-desc\">");
  at = PutHtmlCp437(at, file.description());
  // The stored extended lines, blanks trimmed, the non-empty ones joined
  // with one blank, as the reformatted listing joins them.
  bool first = true;
  for (const std::string_view line : searchlight::ExtendedLines(file)) {
    at = PutText(at, first ? "<div class=\"ext\">" : " ");
    at = PutHtmlCp437(at, line);
    first = false;
  }
  // first is still true when there was no extended line, and then no div was opened. Lines "A" and
  // "B" give one div holding "A B".
  if (!first) at = PutText(at, "</div>");
  at = PutText(at, "</td>");
  if (disk != nullptr) {
    at = PutText(at, disk->found     ? "<td class=\"c-disk\">yes</td>"
                     : disk->unknown ? "<td class=\"c-disk\">?</td>"
                                     : "<td class=\"c-disk\">no</td>");
  }
  return PutText(at, "</tr>\n");
}

// footLine is HTML already, as TotalSentence puts a span in it. The colspan counts the columns of
// TableStart.
std::string TableEnd(std::string_view footLine, bool checkDisk) {
  std::string end = "</tbody>\n<tfoot><tr><td colspan=\"";
  end += checkDisk ? "6" : "5";
  end += "\">";
  end += footLine;
  end += "</td></tr></tfoot>\n</table>\n</div>\n";
  return end;
}

// totalKb is in units of 1024 bytes: 1.5 goes to HumanSize as 1536. The result holds markup and
// must not be escaped again.
std::string TotalSentence(std::int64_t fileCount, double totalKb) {
  const std::string bytes = ByteNumber(totalKb);
  return GroupedNumber(static_cast<std::int32_t>(fileCount)) +
         (fileCount == 1 ? " file, " : " files, ") + "<span class=\"bytes\" data-bytes=\"" + bytes +
         "\" title=\"" + GroupedDigits(bytes) + " bytes\">" + HumanSize(totalKb * 1024.0) +
         "</span>";
}

// All five texts go in unescaped. within lands inside the list item, so a nested list there
// belongs to this area.
std::string ContentsItem(std::string_view href, std::string_view name, std::string_view description,
                         std::string_view count, std::string_view within) {
  std::string item = "<li><a href=\"";
  item += href;
  item += "\">";
  item += name;
  item += "</a> <span class=\"toc-desc\">";
  item += description;
  item += "</span> <span class=\"toc-count\">(";
  item += count;
  item += ")</span>";
  item += within;
  item += "</li>\n";
  return item;
}

// The description of the stop is plain text and is escaped here, unlike the texts given to
// ContentsItem.
std::string IncompleteNotice(const RunStop& stop) {
  return "<div class=\"incomplete\" role=\"alert\"><strong>This listing is incomplete.</strong> "
         "It stopped with error " +
         std::to_string(stop.exitCode) + ": " + HtmlText(Describe(stop)) + "</div>\n";
}

// The empty result for no areas lets callers append the notice without testing first.
std::string PassedOverNotice(const std::vector<PassedOverArea>& passedOver) {
  if (passedOver.empty()) return {};
  std::string notice =
      "<div class=\"incomplete\" role=\"alert\"><strong>This listing is incomplete: " +
      std::to_string(passedOver.size()) + (passedOver.size() == 1 ? " area" : " areas") +
      " could not be read.</strong>\n<ul>\n";
  for (const PassedOverArea& area : passedOver) {
    notice += "<li>" + HtmlText(area.name) + ": " + HtmlText(area.message) + "</li>\n";
  }
  return notice + "</ul></div>\n";
}

std::string PageEnd(std::string_view scriptFile, bool withScript) {
  std::string page = "<footer>\n<p>";
  page += HtmlText(settings::kCreatedUsingLine);
  page += "</p>\n<p>";
  page += HtmlText(settings::kClosingNotice);
  page += "</p>\n</footer>\n";
  // The script comes last in the body, so the tables exist when it runs. Without withScript,
  // scriptFile is ignored.
  if (withScript) {
    if (scriptFile.empty()) {
      page += "<script>";
      page += kScript;
      page += "</script>\n";
    } else {
      page += "<script src=\"";
      page += scriptFile;
      page += "\"></script>\n";
    }
  }
  page += "</body>\n</html>\n";
  return page;
}

}  // namespace vortel::listing::html
