// The site's feed: the newest files of the listing as an Atom document,
// new.xml beside the index. A heap keeps the newest as the walk goes, so
// the feed costs the same memory for ten files or ten million.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "listing/documents/document_text.h"
#include "listing/site/site_parts.h"
#include "searchlight/file_catalogue.h"
#include "searchlight/record_rules.h"
#include "support/text.h"

namespace vortel::listing::site {

// A date that is no day of the calendar sorts below every real one.
std::int32_t Feed::DayOf(const searchlight::FileRecord& file) {
  const searchlight::FileDate date = file.fileDate();
  return IsRealDate(date) ? searchlight::FullYear(date.year) * 10000 + date.month * 100 + date.day
                          : 0;
}

bool Feed::Wants(const searchlight::FileRecord& file) const {
  // A later file wins no tie: only a newer day displaces the oldest.
  return newest_.size() < kEntries || DayOf(file) > newest_[heap_.front()].day;
}

void Feed::Take(const searchlight::FileRecord& file, const std::string& rowId,
                const std::string& fileLink) {
  const std::int32_t day = DayOf(file);
  const std::uint64_t order = ++listed_;
  auto older = [this](std::uint8_t a, std::uint8_t b) {
    const NewFile& x = newest_[a];
    const NewFile& y = newest_[b];
    return x.day != y.day ? x.day > y.day : x.order < y.order;
  };
  std::uint8_t place;
  if (newest_.size() == kEntries) {
    const NewFile& oldest = newest_[heap_.front()];
    if (!(day != oldest.day ? day > oldest.day : order < oldest.order)) return;
    // The oldest's place takes the new file: nothing else moves.
    std::pop_heap(heap_.begin(), heap_.end(), older);
    place = heap_.back();
    heap_.pop_back();
  } else {
    place = static_cast<std::uint8_t>(newest_.size());
    newest_.emplace_back();
  }
  NewFile& taken = newest_[place];
  taken.day = day;
  taken.order = order;
  taken.area = areas_.size() - 1;
  taken.rowId = rowId;
  taken.fileLink = fileLink;
  std::memcpy(taken.record.raw.data(), file.data(), taken.record.raw.size());
  heap_.push_back(place);
  std::push_heap(heap_.begin(), heap_.end(), older);
}

std::string FeedEntry(const FeedFile& taken, std::string_view updated, const FeedPlace& place) {
  const searchlight::FileRecord& file = taken.record;
  const FeedArea& area = taken.area;
  const std::string name = HtmlText(file.fileName());
  const std::string date = IsoDate(file.fileDate());
  const std::int64_t sizeBytes = searchlight::SizeInBytes(file);
  const std::string bytes = std::to_string(sizeBytes);
  std::string description = HtmlText(file.description());
  for (const std::string_view line : searchlight::ExtendedLines(file)) {
    // Appended in two steps: GCC 12 mistakes " " + text for an overlapping
    // copy in Release builds (-Wrestrict, GCC bug 105329).
    description += '\n';
    description += HtmlText(line);
  }
  // The permalink: the file's page and row as they are when it is followed.
  std::string link(place.sitePath);
  link += kPermalinkFile;
  link += "#" + area.folder + "/" + taken.rowId;
  std::string entry = "<entry>\n<title>" + name + "</title>\n<id>";
  entry += place.idStart;
  entry += area.folder + ":" + taken.rowId + "</id>\n";
  // A stored date that is no real date says nothing of when: the build's
  // time stands in.
  entry += "<updated>" + (taken.day != 0 ? date + "T00:00:00Z" : std::string(updated)) +
           "</updated>\n<link rel=\"alternate\" type=\"text/html\" href=\"" + link + "\"/>\n";
  if (!taken.fileLink.empty())
    entry += "<link rel=\"enclosure\" href=\"" + taken.fileLink + "\" length=\"" + bytes + "\"/>\n";
  entry += "<category term=\"" + area.name + "\"/>\n";
  entry += "<summary type=\"text\">" + name + " in " + area.name + " (" + area.description + ")";
  if (!place.boardHtml.empty()) {
    entry += " of ";
    entry += place.boardHtml;
  }
  entry += ", " + HumanSize(static_cast<double>(sizeBytes)) + " (" + GroupedDigits(bytes) +
           " bytes), " + date + ": " + description + "</summary>\n</entry>\n";
  return entry;
}

std::vector<FeedFile> Feed::Newest() const {
  std::vector<FeedFile> files;
  files.reserve(newest_.size());
  for (const NewFile& kept : newest_) {
    files.push_back(
        {kept.day, kept.order, kept.record, areas_[kept.area], kept.rowId, kept.fileLink});
  }
  std::sort(files.begin(), files.end(), [](const FeedFile& a, const FeedFile& b) {
    return a.day != b.day ? a.day > b.day : a.order < b.order;
  });
  return files;
}

std::string Feed::Document(std::string_view titleHtml, std::string_view idText,
                           std::string_view updated, std::string_view style) const {
  const std::string title(titleHtml);
  std::string feed(kFeedMark);
  feed += "<?xml-stylesheet type=\"text/xsl\" href=\"" + std::string(style) + "\"?>\n";
  feed += "<feed xmlns=\"http://www.w3.org/2005/Atom\">\n<title>" + title + ": new files</title>\n";
  feed += "<id>urn:vortel:new-files:" + PercentEncodedPath(idText) + "</id>\n<updated>" +
          std::string(updated) + "</updated>\n";
  feed += "<link rel=\"self\" type=\"application/atom+xml\" href=\"" + std::string(kFeedFile) +
          "\"/>\n";
  feed += "<link rel=\"alternate\" type=\"text/html\" href=\"" + std::string(kIndexFile) + "\"/>\n";
  feed += "<author><name>" + title + "</name></author>\n";
  for (const FeedFile& file : Newest()) feed += FeedEntry(file, updated, FeedPlace{});
  feed += "</feed>\n";
  return feed;
}

}  // namespace vortel::listing::site
