// What the single web page and the pages of a site share: the stylesheet
// and script, the top and foot of a page, the files table and its rows, and
// the words of the totals.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "listing/document_parts.h"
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
// One row: the name (a link below linkBase when the file is on disk and
// linkBase is set), mark, size, date, description with its extended lines
// as one paragraph, and whether the file is on disk when that is checked.
// Written at `at`, which has room for FileRowRoom(disk, linkBase) bytes;
// returns the end.
std::size_t FileRowRoom(const DiskFile* disk, std::string_view linkBase);
char* PutFileRow(char* at, const searchlight::FileRecord& file, double sizeKb, const DiskFile* disk,
                 std::string_view linkBase);
// The end of the table, with a line under it.
std::string TableEnd(std::string_view footLine, bool checkDisk);

// "3 file(s) totaling 1,123 kilobyte(s)".
std::string TotalSentence(std::int64_t fileCount, double totalKb);
// The notice of a stopped run.
std::string IncompleteNotice(const RunStop& stop);
// The notice of the areas passed over ("This listing is incomplete: 2
// areas could not be read."), with each one's message; "" for none.
std::string PassedOverNotice(const std::vector<PassedOverArea>& passedOver);
// The closing lines, from the footer to the end of the document; script is
// the page's own when scriptFile is empty, else the file it names.
std::string PageEnd(std::string_view scriptFile, bool withScript);

}  // namespace vortel::listing::html
