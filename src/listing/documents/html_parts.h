// What the single web page and the pages of a site share: the stylesheet
// and script, the top and foot of a page, the files table and its rows, and
// the words of the totals.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "listing/documents/document_parts.h"
#include "listing/renderer.h"
#include "searchlight/records.h"
#include "support/calendar.h"

namespace vortel::listing::html {

// The pages' look, and the sorting of a files table by a click on a column.
extern const std::string_view kStyle;
extern const std::string_view kScript;

// The title when none is given.
inline constexpr std::string_view kDefaultTitle = "File listing";

// From the doctype to the opening of the body. The style is the page's own
// when stylesheet is empty, else the file it names.
std::string PageStart(std::string_view title, std::string_view stylesheet);
// The top of the page under the heading: when it was compiled and what
// narrows it. Both texts are HTML already.
std::string HeadingNotes(std::string_view compiled, std::string_view narrowing);

// The files table up to its first row; headingId names the heading that labels it.
std::string TableStart(std::string_view headingId, bool checkDisk);
// What the St column's marks are, in words beside the table.
std::string MarksNote();
// The search box of a site's page, shown by the script, and the place of
// its results; base is the way from the page to the build's folder.
std::string SearchBox(std::string_view base);

// Where a row's name links to: below linkBase, the file's own path when
// the disk is checked, else areaPath (the area's folder as a URL path)
// when the area has one; and whether the row carries the file's name as
// its id.
struct RowLinks {
  std::string_view linkBase;
  std::string_view areaPath;
  bool areaHasPath = false;
  bool rowIds = false;
  // The row's id when rowIds is set (the site's, unique in its area); the
  // name as HTML text when it is empty.
  std::string_view rowId = {};
};
// Whether a link base may prefix every file's link: an http: or https:
// address, or a relative path (no scheme at all); any other scheme
// (javascript:, data:, file: ...) could run or reach what it should not.
bool SafeLinkBase(std::string_view base);
// The area's DOS folder as a path below a link base, ending in "/" unless
// empty: separators made "/", a drive and leading separators left out.
// False for a folder that climbs out (a ".." segment).
bool AreaUrlPath(std::string_view dosFolder, std::string& path);
// One row: the name (a link below linkBase when the file is on disk and
// linkBase is set), mark, size, date, description with its extended lines
// as one paragraph, and whether the file is on disk when that is checked.
// Written at `at`, which has room for FileRowRoom(disk, linkBase) bytes;
// returns the end.
std::size_t FileRowRoom(const DiskFile* disk, const RowLinks& links);
// Where the row's name links to, "" for no link: below linkBase, each
// segment of the path percent-encoded, the stored name as one segment.
std::string FileHref(const searchlight::FileRecord& file, const DiskFile* disk,
                     const RowLinks& links);
char* PutFileRow(char* at, const searchlight::FileRecord& file, double sizeKb, const DiskFile* disk,
                 const RowLinks& links);
// The end of the table, with a line under it.
std::string TableEnd(std::string_view footLine, bool checkDisk);

// "3 files, 1.1 MB", the exact bytes in a title and a data- attribute.
std::string TotalSentence(std::int64_t fileCount, double totalKb);
// An area's line in the table of contents: a link to it by its name, its
// description, its count in brackets, and after them what the line holds
// (a site's list of pages); name and description are HTML already.
std::string ContentsItem(std::string_view href, std::string_view name, std::string_view description,
                         std::string_view count, std::string_view within = {});
// Above this many files one page grows slow in a browser.
inline constexpr std::int64_t kFilesOnOnePage = 20000;
// The notice of a stopped run.
std::string IncompleteNotice(const RunStop& stop);
// The notice of the areas passed over ("This listing is incomplete: 2
// areas could not be read."), with each one's message; "" for none.
std::string PassedOverNotice(const std::vector<PassedOverArea>& passedOver);
// The closing lines, from the footer to the end of the document; script is
// the page's own when scriptFile is empty, else the file it names.
std::string PageEnd(std::string_view scriptFile, bool withScript);

}  // namespace vortel::listing::html
