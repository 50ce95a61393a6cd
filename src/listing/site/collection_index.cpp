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
#include "searchlight/record_rules.h"

namespace vortel::listing {
namespace {

// A byte that is part of a header's frame or its padding rather than of
// its words: a blank or control, or code page 437's box, block and shade
// characters (0xB0 to 0xDF) and its bullets and dashes of 0xF0 up.
bool FrameByte(unsigned char c) { return c <= ' ' || (c >= 0xB0 && c <= 0xDF) || c == 0xFE; }

bool HasWord(std::string_view line) {
  for (const unsigned char c : line) {
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
        (c >= 0x80 && c <= 0xA8)) {
      return true;
    }
  }
  return false;
}

// Whether a goes before b in the feed: newer, then by board, then in the
// board's own order.
bool Before(const NewestFile& a, const NewestFile& b) {
  if (a.file.day != b.file.day) return a.file.day > b.file.day;
  if (a.board != b.board) return a.board < b.board;
  return a.file.order < b.file.order;
}

}  // namespace

void NewestFiles::Take(const std::vector<site::FeedFile>& files, std::size_t board) {
  for (const site::FeedFile& file : files) {
    NewestFile taken{file, board};
    if (files_.size() == kEntries) {
      if (!Before(taken, files_.front())) continue;
      std::pop_heap(files_.begin(), files_.end(), Before);
      files_.pop_back();
    }
    files_.push_back(std::move(taken));
    std::push_heap(files_.begin(), files_.end(), Before);
  }
}

std::vector<NewestFile> NewestFiles::Sorted() const {
  std::vector<NewestFile> sorted = files_;
  std::sort(sorted.begin(), sorted.end(), Before);
  return sorted;
}

std::string HeaderTitleLine(const std::vector<std::string>& header, std::size_t from,
                            std::size_t& next) {
  for (std::size_t i = from; i < header.size(); ++i) {
    std::string_view line = header[i];
    if (!HasWord(line)) continue;
    while (!line.empty() && FrameByte(static_cast<unsigned char>(line.front())))
      line.remove_prefix(1);
    while (!line.empty() && FrameByte(static_cast<unsigned char>(line.back())))
      line.remove_suffix(1);
    next = i + 1;
    return std::string(line);
  }
  next = header.size();
  return {};
}

int WriteCollectionIndex(platform::ListingStream& out, const std::string& folder,
                         const std::vector<BoardSummary>& boards, const DocumentOptions& web,
                         const ClockReading& clock) {
  if (int err = out.OpenStaged(folder, std::string(site::kIndexFile), site::kPageMarkHead);
      err != 0) {
    return err;
  }
  out.MarkTextAsUtf8(platform::DocumentSyntax::Html);
  std::string page(site::kPageMark);
  std::string titleHtml;
  AppendHtmlText(titleHtml, site::OperatorText(web.title.empty() ? std::string_view("Boards")
                                                                 : std::string_view(web.title)));
  page += html::PageStart(titleHtml, "");
  page += "<main>\n<h1>" + titleHtml + "</h1>\n";
  page += html::HeadingNotes(HtmlText(CompiledOnLine(clock)), "");
  std::int64_t files = 0;
  std::size_t listed = 0;
  for (const BoardSummary& board : boards) {
    if (!board.listed) continue;
    ++listed;
    files += board.files;
  }
  page += "<p>" + std::to_string(listed) + (listed == 1 ? " board, " : " boards, ") +
          std::to_string(files) + (files == 1 ? " file" : " files") + "</p>\n";
  page += "<p class=\"feed\"><a href=\"" + std::string(site::kFeedFile) +
          "\" type=\"application/atom+xml\">New files of every board (Atom feed)</a></p>\n";
  page +=
      "<table class=\"boards\">\n<thead><tr><th>Board</th><th>Files</th><th>Areas</th>"
      "<th>Newest</th><th>About</th></tr></thead>\n<tbody>\n";
  for (const BoardSummary& board : boards) {
    if (!board.listed) continue;
    page += "<tr><td><a href=\"" + std::string(kBoardsFolder) + "/" + board.name + "/" +
            std::string(site::kIndexFile) + "\">";
    if (board.title.empty()) {
      AppendHtmlText(page, board.hostName);
    } else {
      AppendHtmlCp437(page, board.title);
    }
    page += "</a></td><td>" + std::to_string(board.files) + "</td><td>" +
            std::to_string(board.areas) + "</td><td>";
    if (board.hasNewest) page += IsoDate(board.newest);
    page += "</td><td>";
    AppendHtmlCp437(page, board.excerpt);
    page += "</td></tr>\n";
  }
  page += "</tbody>\n</table>\n";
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
  page += html::PageEnd("", false);
  out.Write(page);
  return out.Close();
}

std::set<std::string> BoardsOfIndex(platform::SiteFolder& files, const std::string& folder) {
  constexpr std::size_t kMostIndexBytes = std::size_t{64} * 1024 * 1024;
  const std::string index =
      files.ReadHeadInFolder(folder, std::string(site::kIndexFile), kMostIndexBytes);
  std::set<std::string> names;
  if (index.compare(0, site::kPageMarkHead.size(), site::kPageMarkHead) != 0) return names;
  const std::string start = "<a href=\"" + std::string(kBoardsFolder) + "/";
  const std::string end = "/" + std::string(site::kIndexFile) + "\"";
  for (std::size_t at = index.find(start); at != std::string::npos;
       at = index.find(start, at + 1)) {
    const std::size_t from = at + start.size();
    const std::size_t slash = index.find('/', from);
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
  if (int err = out.OpenStaged(folder, std::string(site::kFeedFile), site::kFeedMark); err != 0) {
    return err;
  }
  out.MarkTextAsUtf8(platform::DocumentSyntax::Html);
  std::string title;
  AppendHtmlText(title, site::OperatorText(web.title.empty() ? std::string_view("Boards")
                                                             : std::string_view(web.title)));
  const std::string updated = IsoDateTime(clock);
  std::string feed(site::kFeedMark);
  feed += "<feed xmlns=\"http://www.w3.org/2005/Atom\">\n<title>" + title + ": new files</title>\n";
  feed += "<id>urn:vortel:collection:new-files</id>\n<updated>" + updated + "</updated>\n";
  feed += "<link rel=\"self\" type=\"application/atom+xml\" href=\"" +
          std::string(site::kFeedFile) + "\"/>\n";
  feed += "<link rel=\"alternate\" type=\"text/html\" href=\"" + std::string(site::kIndexFile) +
          "\"/>\n<author><name>" + title + "</name></author>\n";
  for (const NewestFile& file : files) {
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
    feed += site::FeedEntry(file.file, updated, {sitePath, idStart, boardTitle});
  }
  feed += "</feed>\n";
  out.Write(feed);
  return out.Close();
}

}  // namespace vortel::listing
