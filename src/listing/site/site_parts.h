// What the site's pages, its layout and its feed share: the marks and names
// of the files it writes, the folders and pages of its areas, the names of
// its files that carry their content's hash, the clearing of files no
// build makes any more, and the feed of the newest files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/host.h"
#include "searchlight/records.h"

namespace vortel::listing::site {

// The first bytes of every file the site writes: a file that starts
// otherwise is not the site's and is never replaced. A page's comment holds
// no "--", which HTML forbids there; the pages of earlier versions, whose
// comment named the option, are the site's too, so a page is known as one
// by the head the two forms share.
inline constexpr std::string_view kPageMark =
    "<!DOCTYPE html>\n<!-- Made by vortel with its site option, which replaces it when it makes "
    "the site again. -->\n";
inline constexpr std::string_view kPageMarkHead = "<!DOCTYPE html>\n<!-- Made by vortel ";
static_assert(kPageMark.substr(0, kPageMarkHead.size()) == kPageMarkHead);
inline constexpr std::string_view kStyleMark =
    "/* Made by vortel --site, which replaces it when it makes the site again. */\n";
inline constexpr std::string_view kScriptMark =
    "// Made by vortel --site, which replaces it when it makes the site again.\n";
// XML allows no "--" inside a comment.
inline constexpr std::string_view kFeedMark =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<!-- Made by vortel with its site option, which replaces it when it makes the site again. "
    "-->\n";
inline constexpr std::string_view kLockMark =
    "Made by vortel --site: while a run holds it, no other run writes the site.\n";
inline constexpr std::string_view kIndexFile = "index.html";
inline constexpr std::string_view kFeedFile = "new.xml";
inline constexpr std::string_view kPermalinkFile = "file.html";
inline constexpr std::string_view kNamesFile = "names.js";
// Where a build's search index is written until its hash is known.
inline constexpr std::string_view kNewSearchFolder = ".search-new";
inline constexpr std::string_view kSearchPrefix = "search-";
// Every mark, for clearing.
inline const std::vector<std::string_view>& AllMarks();

// At most this many pages in an area's folder: beside them there may be
// the previous build's pages and, while a build is put in place, their
// copies kept aside, and a folder stays under 10,000 files.
inline constexpr std::int64_t kMostPagesInFolder = 3000;

// A name safe on any file system, whatever the area is called: its name
// in plain letters and digits only, at most 40 of them.
std::string AreaSlug(std::string_view name);
// The folder of an area: its slug, "area" for a name without letters or
// digits, with "-2", "-3" ... when an earlier area took it; never one of
// the names the site uses for itself (build-N of the old layout, search-).
std::string AreaFolderName(std::string_view name, std::set<std::string>& taken);
// Page `page` of the area whose first page is stem + ".html".
std::string PageFileName(std::string_view stem, std::int64_t page);
// <a href="href" rel="rel">text</a>, without rel when it is empty.
std::string Link(std::string_view href, std::string_view rel, std::string_view text);

// A 64-bit hash of bytes (FNV-1a), going on from seed, and as 16 hex digits.
inline constexpr std::uint64_t kHashSeed = 0xCBF29CE484222325ull;
std::uint64_t HashOf(std::string_view bytes, std::uint64_t seed = kHashSeed);
// The same purpose for many bytes, eight at a time: not FNV-1a, and its
// value depends on how the bytes are cut into calls.
std::uint64_t HashOfMany(std::string_view bytes, std::uint64_t seed);

// How often each name has come in an area. While the names come in order
// (a walk by name), a repeat follows its first and a hash of each name is
// only kept; at the first name out of order they go into a flat table,
// which counts from then on, so that a million names cost no million
// allocations. Two names of one hash count as one name; their ids stay
// unique all the same, as the count only adds a suffix.
class NameCounts {
 public:
  // The name's count with this one: 1 the first time.
  std::uint32_t Add(std::string_view name);
  void Clear();

 private:
  struct Slot {
    std::uint64_t hash = 0;
    std::uint32_t count = 0;  // 0: empty
  };
  std::uint32_t Count(std::uint64_t hash);

  bool inOrder_ = true;
  std::string last_;                   // the name before, while in order
  std::uint32_t run_ = 0;              // how often it came
  std::vector<std::uint64_t> hashes_;  // every name's hash, while in order
  std::vector<Slot> slots_;
  std::size_t used_ = 0;
};

std::string HexOf(std::uint64_t hash);
inline constexpr std::size_t kHexDigits = 16;
// "stem-HASH.ext" for a file of these bytes.
std::string HashedName(std::string_view stem, std::string_view ext, std::string_view bytes);

// Text the operator gave (a title, a header line) as UTF-8 that HTML and
// XML both take: the bytes as UTF-8 when they are that, else as code page
// 437; control characters shown as code page 437 shows them, and what XML
// forbids (NUL, U+FFFE, U+FFFF) as U+FFFD.
std::string OperatorText(std::string_view bytes);
// A file name as a row's id and the fragment of every link to it: the
// name decoded, then percent-encoded as a script's encodeURIComponent does,
// and ":N" for the N-th file of that name in its area (from 2), which no
// encoded name holds.
std::string RowId(std::string_view storedName, std::uint32_t repeat);
void AppendRowId(std::string& id, std::string_view storedName, std::uint32_t repeat);
// Whether a stored date is a day of the calendar.
bool IsRealDate(const searchlight::FileDate& date);

// The files of a site that a build made, folder by folder ("" the site's
// own folder), for clearing what it no longer makes.
struct MadeFiles {
  std::set<std::pair<std::string, std::string>> files;  // folder, name
  std::set<std::string> folders;                        // area folders
  std::set<std::string> keptHashed;  // hashed names of this and the previous build
  // What the previous build's index linked to: kept one build more, for a
  // reader who took that index a moment ago.
  std::set<std::pair<std::string, std::string>> previous;
  std::set<std::string> previousFolders;
};
// Notes in made what the index in siteFolder links to, before it is replaced.
void NoteLinksOfIndex(platform::SiteFolder& files, const std::string& siteFolder, MadeFiles& made);
// What a killed run left: temporaries, and empty files of names the site
// makes, in the site's folder and the folders of its own in it; and the
// unfinished search index.
void ClearLeftovers(platform::SiteFolder& files, const std::string& siteFolder);
// A search index's folder that this build made and does not keep.
void RemoveSearchFolder(platform::SiteFolder& files, const std::string& path);
// The same, for the index's folder this run made and filled itself.
void RemoveFreshSearchFolder(platform::SiteFolder& files, const std::string& path);
// Once the new index is in place: the files of the site no build made or
// needs any more (pages past an area's last, areas gone, hashed files of
// builds before the previous one, the build-N folders of the old layout),
// only when they carry a mark of the site.
void ClearUnmade(platform::SiteFolder& files, const std::string& siteFolder, const MadeFiles& made);
// A whole site no build makes any more (a board gone from a collection):
// what ClearUnmade clears when nothing is made, what a killed run left,
// and its lock; then its folder, when that leaves it empty.
void ClearSite(platform::SiteFolder& files, const std::string& siteFolder);
// The hashed names the index in siteFolder names in its head.
std::vector<std::string> HashedNamesOfIndex(platform::SiteFolder& files,
                                            const std::string& siteFolder);
// The line of an index's head that names them.
std::string HashedNamesLine(const std::vector<std::string>& names);

// The XSLT that shows the feed as a page, and the script of the page that
// finds a file's row by its permalink (kPermalinkFile#FOLDER/ROW-ID).
extern const std::string_view kFeedStyle;
extern const std::string_view kPermalinkScript;
// A collection's index page: the search across its boards, which follows
// the pages' script, and the look of its search box and table of boards.
extern const std::string_view kCollectionScript;
extern const std::string_view kCollectionStyle;

// An area of the listing as the feed names it.
struct FeedArea {
  std::int64_t number;
  std::string folder;
  std::string name;         // HTML
  std::string description;  // HTML
};

// One of the newest files as its feed entry tells it.
struct FeedFile {
  std::int32_t day = 0;     // YYYYMMDD with the full year, for the order; 0 for no real date
  std::uint64_t order = 0;  // its place in the listing: earlier wins a tie
  searchlight::FileRecord record;
  FeedArea area;
  std::string rowId;
  std::string fileLink;  // its download link, "" for none
};
// Where a feed's entries lead: the path from the feed to the site that
// lists them ("" for its own), the start of their ids, and the board's
// name as HTML for a feed of many ("" for one site's).
struct FeedPlace {
  std::string_view sitePath;
  std::string_view idStart = "urn:vortel:file:";
  std::string_view boardHtml;
};
// The entry of one file: its permalink, its download link, and updated
// (RFC 3339) in place of a stored date that is no real one.
std::string FeedEntry(const FeedFile& taken, std::string_view updated, const FeedPlace& place);

// The newest files of the listing, at most kEntries of them, as an Atom
// feed; memory stays the same however many files are listed.
class Feed {
 public:
  static constexpr std::size_t kEntries = 100;
  static_assert(kEntries <= 256, "a file's place is one byte");
  void EnterArea(FeedArea area) { areas_.push_back(std::move(area)); }
  // Whether Take would keep the file among the newest.
  bool Wants(const searchlight::FileRecord& file) const;
  // A listed file of the area entered last, with its row's id; fileLink is
  // its download link ("" for none).
  void Take(const searchlight::FileRecord& file, const std::string& rowId,
            const std::string& fileLink);
  // The feed's document; titleHtml is the site's title as HTML, idText as
  // given, updated the run's time (RFC 3339); style the XSLT's file name.
  std::string Document(std::string_view titleHtml, std::string_view idText,
                       std::string_view updated, std::string_view style) const;
  // The files kept, newest first, as the feed lists them.
  std::vector<FeedFile> Newest() const;

 private:
  // One of the newest files: its record as it was read, and where it is
  // listed. Its entry is made at the end, for the files that stay among
  // the newest only.
  struct NewFile {
    std::int32_t day = 0;     // YYYYMMDD with the full year, for the order; 0 for no real date
    std::uint64_t order = 0;  // its place in the listing: earlier wins a tie
    searchlight::FileRecord record;
    std::size_t area = 0;  // its place in areas_
    std::string rowId;
    std::string fileLink;
  };
  static std::int32_t DayOf(const searchlight::FileRecord& file);

  std::uint64_t listed_ = 0;
  std::vector<NewFile> newest_;     // the files kept, in no order: each keeps its place
  std::vector<std::uint8_t> heap_;  // their places, a heap with the oldest on top
  std::vector<FeedArea> areas_;
};

inline const std::vector<std::string_view>& AllMarks() {
  static const std::vector<std::string_view> marks = {kPageMarkHead, kStyleMark, kScriptMark,
                                                      kFeedMark};
  return marks;
}

}  // namespace vortel::listing::site
