/*
 * Builds the HTML pieces of listing pages, from the opening tags through the files table to the
 * footer, and keeps no state between calls. The pieces fit together in order: PageStart opens the
 * body that PageEnd closes, and TableStart opens the wrapper, table and tbody that TableEnd
 * closes, with the rows between them. Most pieces are returned as strings, but PutFileRow writes
 * into the caller's buffer, which must have the size FileRowRoom gives for the same disk result
 * and links. Titles, headings, foot lines and contents texts are pasted in as they come, so
 * callers pass finished HTML.
 */
#include "listing/html_parts.h"

#include <charconv>
#include <cstring>

#include "listing/document_text.h"
#include "searchlight/record_rules.h"
#include "support/settings.h"
#include "support/text.h"

namespace vortel::listing::html {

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
  if (!narrowing.empty()) {
    notes += "<p class=\"narrowed\">";
    notes += narrowing;
    notes += "</p>\n";
  }
  return notes;
}

// checkDisk must be the same here, in TableEnd and in the choice to pass a disk result to
// PutFileRow; otherwise the header, rows and foot differ in their number of columns.
std::string TableStart(std::string_view headingId, bool checkDisk) {
  std::string table = "<div class=\"table-wrap\">\n<table class=\"files\" aria-labelledby=\"";
  table += headingId;
  table +=
      "\">\n<thead><tr><th scope=\"col\" class=\"c-name\" data-sort=\"text\">File name</th>"
      "<th scope=\"col\" class=\"c-mark\" data-sort=\"text\" title=\"Status mark\">St</th>"
      "<th scope=\"col\" class=\"c-size\" data-sort=\"number\">Size</th>"
      "<th scope=\"col\" class=\"c-date\" data-sort=\"text\">Date</th>"
      "<th scope=\"col\" class=\"c-desc\" data-sort=\"text\">Description</th>";
  if (checkDisk) table += "<th scope=\"col\" class=\"c-disk\" data-sort=\"text\">On disk</th>";
  table += "</tr></thead>\n<tbody>\n";
  return table;
}

std::string MarksNote() {
  return "<p class=\"marks\">In the St column, + and * are the board's two status marks for a file "
         "(its plus and its star); the board's header says what each means here.</p>\n";
}

// Both the form and the results section start out hidden, so a reader without a script that
// reveals them sees neither. The base is left in data-base for such a script.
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

// Turns a DOS folder into a relative URL path with single slashes and one at the end:
// "C:\FILES\\UTIL" becomes "FILES/UTIL/". A bare "C:\" gives an empty path and true. The result is
// false when a ".." part is found, as in "FILES\..\X"; path is filled in then too, so the caller
// must look at the result.
bool AreaUrlPath(std::string_view dosFolder, std::string& path) {
  path.clear();
  if (dosFolder.size() >= 2 && dosFolder[1] == ':') dosFolder.remove_prefix(2);
  for (const char ch : dosFolder) {
    const char c = ch == '\\' ? '/' : ch;
    // Drops leading slashes and the second of two in a row, which keeps the path relative to
    // whatever it is appended to.
    if (c == '/' && (path.empty() || path.back() == '/')) continue;
    path += c;
  }
  if (!path.empty() && path.back() != '/') path += '/';
  return path != "../" && path.rfind("../", 0) != 0 && path.find("/../") == std::string::npos;
}

std::size_t FileRowRoom(const DiskFile* disk, const RowLinks& links) {
  namespace field = searchlight::file_field;
  // Holds the name's capacity once; the two further copies added below make up the three.
  constexpr std::size_t kTexts = field::kNameCapacity + field::kDescriptionCapacity +
                                 field::kExtended1Capacity + field::kExtended2Capacity;
  // The tags and numbers are well under 512 bytes, the size column 255 at
  // most; the name may be written three times (id, link and text).
  std::size_t room =
      512 + 255 + kTexts * kMaxEscapedByte + 2 * field::kNameCapacity * kMaxEscapedByte;
  // Percent-encoding can turn one byte into three, as a blank into "%20", hence the factor for the
  // paths. A row links through either the area's path or the board path, but both are counted, so
  // the sum stays an upper bound.
  room += 8 * links.linkBase.size() + 3 * links.areaPath.size();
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
    at = PutHtmlCp437(at, file.fileName());
    *at++ = '"';
  }
  at = PutText(at, "><td class=\"c-name\">");
  const bool onDisk = disk != nullptr && disk->found && !disk->boardPath.empty();
  // With a disk check, only a file that was found and has a board path gets a link. Without one,
  // the link is put together from the area's path and the file name, provided the area has a path.
  if (!links.linkBase.empty() && (onDisk || (disk == nullptr && links.areaHasPath))) {
    at = PutText(at, "<a href=\"");
    at = PutHtmlText(at, links.linkBase);
    if (onDisk) {
      at = PutPercentEncodedPath(at, disk->boardPath);
    } else {
      at = PutPercentEncodedPath(at, links.areaPath);
      // Decoded before encoding, so the percent escapes stand for the decoded text and not for the
      // CP437 byte.
      at = PutPercentEncodedPath(at, DecodeCp437(file.fileName()));
    }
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
  // The longest 64-bit value takes 20 characters with its sign. to_chars adds no terminating null,
  // so the view's length comes from the returned pointer.
  char digits[24];
  const std::string_view exact(
      digits,
      static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, bytes).ptr - digits));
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
  // The div is opened by the first line that turns up and closed only if there was one, so a file
  // without extended lines gets no empty block.
  for (const std::string_view line : searchlight::ExtendedLines(file)) {
    at = PutText(at, first ? "<div class=\"ext\">" : " ");
    at = PutHtmlCp437(at, line);
    first = false;
  }
  if (!first) at = PutText(at, "</div>");
  at = PutText(at, "</td>");
  if (disk != nullptr) {
    // found is tested before unknown, and "no" is left for a file that was looked for and not
    // there.
    at = PutText(at, disk->found     ? "<td class=\"c-disk\">yes</td>"
                     : disk->unknown ? "<td class=\"c-disk\">?</td>"
                                     : "<td class=\"c-disk\">no</td>");
  }
  return PutText(at, "</tr>\n");
}

std::string TableEnd(std::string_view footLine, bool checkDisk) {
  std::string end = "</tbody>\n<tfoot><tr><td colspan=\"";
  end += checkDisk ? "6" : "5";
  end += "\">";
  end += footLine;
  end += "</td></tr></tfoot>\n</table>\n</div>\n";
  return end;
}

std::string TotalSentence(std::int64_t fileCount, double totalKb) {
  const std::string bytes = ByteNumber(totalKb);
  // Only a count of exactly 1 reads "file"; 0 reads "0 files". The kilobytes are multiplied back
  // to bytes for HumanSize, so 1.5 is passed as 1536.
  return GroupedNumber(static_cast<std::int32_t>(fileCount)) +
         (fileCount == 1 ? " file, " : " files, ") + "<span class=\"bytes\" data-bytes=\"" + bytes +
         "\" title=\"" + GroupedDigits(bytes) + " bytes\">" + HumanSize(totalKb * 1024.0) +
         "</span>";
}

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
  // Goes inside the list item, after the count, so markup given here, such as a nested list,
  // belongs to this entry.
  item += within;
  item += "</li>\n";
  return item;
}

std::string IncompleteNotice(const RunStop& stop) {
  return "<div class=\"incomplete\" role=\"alert\"><strong>This listing is incomplete.</strong> "
         "It stopped with error " +
         std::to_string(stop.exitCode) + ": " + HtmlText(Describe(stop)) + "</div>\n";
}

std::string PassedOverNotice(const std::vector<PassedOverArea>& passedOver) {
  // Gives an empty string when nothing was passed over, so the result can be added to a page
  // without a test.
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
  // Without withScript, scriptFile is ignored and the page carries no script at all.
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
