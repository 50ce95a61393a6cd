// The site's feed: the newest files of the listing as an Atom document,
// new.xml beside the index. A heap keeps the newest as the walk goes, so
// the feed costs the same memory for ten files or ten million.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "listing/document_text.h"
#include "listing/site_parts.h"
#include "searchlight/file_catalogue.h"
#include "support/text.h"

namespace vortel::listing::site {

// Needs an area entered first, since the entry records the last index of areas_. Until the heap
// holds kEntries files each one is pushed; after that a file must beat the oldest one kept.
void Feed::Take(const searchlight::FileRecord& file, std::int64_t page) {
  const searchlight::FileDate date = file.fileDate();
  // One number that sorts by date: 7 March 1995 becomes 19950000 + 300 + 7 = 19950307.
  const std::int32_t day = searchlight::FullYear(date.year) * 10000 + date.month * 100 + date.day;
  const std::uint64_t order = ++listed_;
  // True when a ranks ahead of b, that is, when a is the newer. The standard heap puts its
  // greatest element first, so under this order front() is the file to drop next.
  auto older = [](const NewFile& a, const NewFile& b) {
    return a.day != b.day ? a.day > b.day : a.order < b.order;
  };
  if (newest_.size() == kEntries) {
    // On a full heap a file of the same day as front() is turned away, because its order is the
    // higher.
    if (!older(NewFile{day, order, {}, 0, 0}, newest_.front())) return;
    // pop_heap only moves the oldest to the back; pop_back then removes it.
    std::pop_heap(newest_.begin(), newest_.end(), older);
    newest_.pop_back();
  }
  NewFile taken{day, order, {}, areas_.size() - 1, page};
  std::memcpy(taken.record.raw.data(), file.data(), taken.record.raw.size());
  newest_.push_back(taken);
  std::push_heap(newest_.begin(), newest_.end(), older);
}

std::string Feed::Entry(std::string_view build, const NewFile& taken) const {
  const searchlight::FileRecord& file = taken.record;
  const FeedArea& area = areas_[taken.area];
  const std::string name = HtmlText(file.fileName());
  const std::string date = IsoDate(file.fileDate());
  // The record counts in units of 128 bytes: 10 gives 1280. It is widened to 64 bits before the
  // multiplication so that the product does not overflow.
  const std::string bytes = std::to_string(static_cast<std::int64_t>(file.fileSize()) * 128);
  std::string description = HtmlText(file.description());
  for (const std::string_view stored : {file.extendedLine1(), file.extendedLine2()}) {
    const std::string_view line = TrimView(stored);
    // Appended in two steps: GCC 12 mistakes " " + text for an overlapping
    // copy in Release builds (-Wrestrict, GCC bug 105329).
    if (!line.empty()) {
      description += '\n';
      description += HtmlText(line);
    }
  }
  // For example build-7/area-3-games-p2.html#NAME: the path is relative to the site's folder,
  // where the feed lies.
  const std::string link = std::string(build) + "/" +
                           PageFileName(area.number, area.slug, taken.page) + "#" +
                           PercentEncodedPath(DecodeCp437(file.fileName()));
  // The id leaves out build and page, so a rebuild that moves a file to another page keeps its id,
  // as long as the area's number, the name and the date stay.
  std::string entry = "<entry>\n<title>" + name +
                      "</title>\n<id>urn:vortel:file:" + std::to_string(area.number) + ":" +
                      PercentEncodedPath(DecodeCp437(file.fileName())) + ":" + date + "</id>\n";
  entry += "<updated>" + date + "T00:00:00Z</updated>\n<link href=\"" + link + "\"/>\n";
  // The area's name and description are HTML already; escaping them here would do it twice.
  entry += "<category term=\"" + area.name + "\"/>\n";
  entry += "<summary type=\"text\">" + name + " in " + area.name + " (" + area.description + "), " +
           HumanSize(static_cast<double>(file.fileSize()) * 128) + " (" + GroupedDigits(bytes) +
           " bytes), " + date + ": " + description + "</summary>\n</entry>\n";
  return entry;
}

std::string Feed::Document(std::string_view build, std::string_view titleHtml,
                           std::string_view idText, std::string_view updated) {
  // The same order as in Take, now newest first. It breaks the heap, so no Take may follow. No two
  // files share an order, so the result is fully determined.
  std::sort(newest_.begin(), newest_.end(), [](const NewFile& a, const NewFile& b) {
    return a.day != b.day ? a.day > b.day : a.order < b.order;
  });
  const std::string title(titleHtml);
  // The mark comes first because it opens with the XML declaration, which must be at the very
  // start.
  std::string feed(kFeedMark);
  feed += "<feed xmlns=\"http://www.w3.org/2005/Atom\">\n<title>" + title + ": new files</title>\n";
  feed += "<id>urn:vortel:new-files:" + PercentEncodedPath(idText) + "</id>\n<updated>" +
          std::string(updated) + "</updated>\n";
  feed += "<link rel=\"alternate\" href=\"" + std::string(kIndexFile) + "\"/>\n";
  feed += "<author><name>" + title + "</name></author>\n";
  for (const NewFile& file : newest_) feed += Entry(build, file);
  feed += "</feed>\n";
  return feed;
}

}  // namespace vortel::listing::site
