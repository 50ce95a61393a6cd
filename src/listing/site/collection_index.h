// The index page of a collection's site: a line for each board, linking to
// the board's own site in boards/NAME/, and the boards that could not be
// listed, each with why.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "listing/listing_options.h"
#include "listing/site/site_parts.h"
#include "platform/listing_stream.h"
#include "searchlight/records.h"
#include "support/calendar.h"

namespace vortel::listing {

// One of the newest files of a collection, for its feed.
struct NewestFile {
  site::FeedFile file;    // as its board's own feed lists it
  std::size_t board = 0;  // its board's place in the collection
};

// The newest files of the boards it is told, at most kEntries of them,
// the same whatever order the boards come in: newest first, then by
// board, then as the board's own feed lists them.
class NewestFiles {
 public:
  static constexpr std::size_t kEntries = 100;
  // A board's newest files (site::Feed::Newest).
  void Take(const std::vector<site::FeedFile>& files, std::size_t board);
  // The files kept, newest first.
  std::vector<NewestFile> Sorted() const;

 private:
  std::vector<NewestFile> files_;  // a heap, the one to go first on top
};

// What the index tells of one board.
struct BoardSummary {
  std::string name;      // the collection's name for it: its folder in boards/
  std::string title;     // code page 437: the first line of its header with a letter or digit
  std::string excerpt;   // code page 437: the next such line; may be empty
  std::string hostName;  // the folder's or archive's own name, for a board with no title
  std::string path;      // as given, in the host's letters
  bool listed = false;
  std::string why;  // when not listed, in the host's letters
  std::int64_t files = 0;
  std::int64_t areas = 0;
  double kilobytes = 0.0;
  bool hasNewest = false;
  searchlight::FileDate newest;  // the newest file's date, when hasNewest
  std::string searchFolder;      // its site's search index, search-HASH; empty when none
};

// The first line of a header with a letter or a digit, its frame (box
// characters, blanks and the like at either end) cut away; "" for none.
// from is where the search begins; next is set to the line after it.
std::string HeaderTitleLine(const std::vector<std::string>& header, std::size_t from,
                            std::size_t& next);

// The folder below a collection's site that holds each board's site.
inline constexpr const char* kBoardsFolder = "boards";
// The file beside the index that names the boards its search asks.
inline constexpr const char* kCollectionSearchFile = "search.js";

// Writes folder/index.html (a page of the site's, which only a page of the
// site's may replace), staged to be published with the feed; 0 or the DOS
// error.
int WriteCollectionIndex(platform::ListingStream& out, const std::string& folder,
                         const std::vector<BoardSummary>& boards, const DocumentOptions& web,
                         const ClockReading& clock);

// The board's search index, as its site's index page names it; "" when
// it names none.
std::string SearchFolderOfBoard(platform::SiteFolder& files, const std::string& boardFolder);

// Writes folder/search.js, the boards the index page's search asks in
// turn, each through its own site's search index, whose manifest it
// holds (read back from the board's site one board at a time), staged to
// be published with the index; 0 or the DOS error.
int WriteCollectionSearch(platform::ListingStream& out, platform::SiteFolder& files,
                          const std::string& folder, const std::vector<BoardSummary>& boards);

// The boards whose sites the index in folder links to: the ones a reader
// of that index may still go to while a new one is put in place.
std::set<std::string> BoardsOfIndex(platform::SiteFolder& files, const std::string& folder);

// Writes folder/new.xml, the Atom feed of the collection's newest files,
// each linking to its permalink in its board's site, staged; 0 or the DOS
// error.
int WriteCollectionFeed(platform::ListingStream& out, const std::string& folder,
                        const std::vector<NewestFile>& files,
                        const std::vector<BoardSummary>& boards, const DocumentOptions& web,
                        const ClockReading& clock);

}  // namespace vortel::listing
