// What the site's pages, its build folders and its feed share: the marks
// and names of the files it writes, the names of an area's pages, the
// build folders (which one a new build takes, which old ones go), and the
// feed of the newest files.
#pragma once

#include <cstddef>
#include <cstdint>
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
inline constexpr std::string_view kStyleFile = "vortel.css";
inline constexpr std::string_view kScriptFile = "vortel.js";
inline constexpr std::string_view kIndexFile = "index.html";
inline constexpr std::string_view kFeedFile = "new.xml";
// XML allows no "--" inside a comment.
inline constexpr std::string_view kFeedMark =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<!-- Made by vortel with its site option, which replaces it when it makes the site again. "
    "-->\n";

// A name safe on any file system, whatever the area is called: the area's
// place in the listing makes it unique, and its name in plain letters and
// digits only makes it readable.
std::string AreaSlug(std::string_view name);
std::string PageFileName(std::int64_t area, const std::string& slug, std::int64_t page);
// <a href="href" rel="rel">text</a>, without rel when it is empty.
std::string Link(std::string_view href, std::string_view rel, std::string_view text);

// The build the index in siteFolder links to, "build-N", or "".
std::string LiveBuild(platform::SiteFolder& files, const std::string& siteFolder);
// A new folder for this build, numbered past every build there: its name
// in build; 0, or the error of the last try to make one.
int MakeBuildFolder(platform::SiteFolder& files, const std::string& siteFolder, std::string& build);
// Once the new index is in place: the builds no reader can reach any more
// go, all but build and live.
void ClearOldBuilds(platform::SiteFolder& files, const std::string& siteFolder,
                    const std::string& build, const std::string& live);

// An area of the listing as the feed names it.
struct FeedArea {
  std::int64_t number;
  std::string slug;
  std::string name;         // HTML
  std::string description;  // HTML
};

// The newest files of the listing, at most kEntries of them, as an Atom
// feed; memory stays the same however many files are listed.
class Feed {
 public:
  static constexpr std::size_t kEntries = 100;
  void EnterArea(FeedArea area) { areas_.push_back(std::move(area)); }
  // A listed file, on page of the area entered last.
  void Take(const searchlight::FileRecord& file, std::int64_t page);
  // The feed's document; titleHtml is the site's title as HTML, idText as
  // given, updated the run's time.
  std::string Document(std::string_view build, std::string_view titleHtml, std::string_view idText,
                       std::string_view updated);

 private:
  // One of the newest files: its record as it was read, and where it is
  // listed. Its entry is made at the end, for the files that stay among
  // the newest only.
  struct NewFile {
    std::int32_t day = 0;     // YYYYMMDD with the full year, for the order
    std::uint64_t order = 0;  // its place in the listing: earlier wins a tie
    searchlight::FileRecord record;
    std::size_t area = 0;  // its place in areas_
    std::int64_t page = 0;
  };
  std::string Entry(std::string_view build, const NewFile& taken) const;

  std::uint64_t listed_ = 0;
  std::vector<NewFile> newest_;  // a heap, the oldest on top, until the end
  std::vector<FeedArea> areas_;
};

}  // namespace vortel::listing::site
