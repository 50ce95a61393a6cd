// The site's layout: an area's folder and the names of its pages, which
// stay the same from build to build; the names that carry their content's
// hash; the texts the operator gives, made safe for HTML and XML; and the
// clearing of what a killed run left or no build makes any more.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "listing/documents/document_text.h"
#include "listing/site/site_parts.h"
#include "platform/cp437.h"
#include "searchlight/file_catalogue.h"
#include "support/calendar.h"

namespace vortel::listing::site {
namespace {

// Names the site's folders, pages and rows, and clears the site's folder by the same naming rules.
// ClearLeftovers drops what an interrupted run left; ClearUnmade then holds the disk against a
// MadeFiles record and removes what neither this build nor the previous one accounts for. The
// index page is the memory between builds: HashedNamesLine prepares a line of hashed names for it,
// and HashedNamesOfIndex and NoteLinksOfIndex read names and links back, so both have to run while
// the previous index is still on disk. A changed naming rule must be changed in the matching
// recogniser too.
constexpr std::string_view kOldBuildPrefix = "build-";
constexpr std::string_view kTemporaryMark = ".vortel-";
constexpr std::string_view kHashedLineStart = "<meta name=\"vortel-files\" content=\"";

// The length is compared first because the subtraction would wrap for a shorter s, and substr
// would then throw.
bool EndsWith(std::string_view s, std::string_view end) {
  return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}
// substr clamps its length to what s has, so a shorter s simply compares unequal.
bool StartsWith(std::string_view s, std::string_view start) {
  return s.substr(0, start.size()) == start;
}

// A folder of the old layout, "build-" and digits, however many.
bool IsOldBuild(std::string_view name) {
  // The length test refuses a bare "build-": all_of is true for an empty range and would accept
  // it.
  if (!StartsWith(name, kOldBuildPrefix) || name.size() == kOldBuildPrefix.size()) return false;
  return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(kOldBuildPrefix.size()), name.end(),
                     [](char c) { return c >= '0' && c <= '9'; });
}

// Accepts exactly what HexOf writes: fixed width, lower case. Upper-case digits do not match.
bool IsHexHash(std::string_view s) {
  return s.size() == kHexDigits && std::all_of(s.begin(), s.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

// "search-HASH": a build's search index.
bool IsSearchFolder(std::string_view name) {
  // The prefix test has to come first, as substr throws when it starts past the end of a shorter
  // name.
  return StartsWith(name, kSearchPrefix) && IsHexHash(name.substr(kSearchPrefix.size()));
}

// A name the site gives its files: pages, scripts, styles, the feed and
// its style.
bool IsSiteFileName(std::string_view name) {
  return !name.empty() && name[0] != '.' &&
         (EndsWith(name, ".html") || EndsWith(name, ".js") || EndsWith(name, ".css") ||
          EndsWith(name, ".xml") || EndsWith(name, ".xsl"));
}

// ".NAME.vortel-XXXXXX", and the same with "~" (an old file kept aside),
// for a NAME the site gives.
bool IsTemporaryName(std::string_view name) {
  if (name.size() < 2 || name[0] != '.') return false;
  std::string_view rest = name.substr(1);
  if (EndsWith(rest, "~")) rest.remove_suffix(1);
  // The last mark counts, so a NAME that contains the mark itself is still split in the right
  // place.
  const std::size_t at = rest.rfind(kTemporaryMark);
  // Exactly six characters must follow the mark. For ".index.html.vortel-a1B2c3" the rest is 24
  // long with the mark at 10, and 24 - 10 - 8 = 6, which leaves "index.html" as the stem.
  if (at == std::string_view::npos || rest.size() - at - kTemporaryMark.size() != 6) return false;
  // A long NAME is cut and ends in "~" and a hash: its start says enough.
  const std::string_view stem = rest.substr(0, at);
  return IsSiteFileName(stem) || stem.find('~') != std::string_view::npos;
}

// Temporaries and empty files of the site's names in one folder.
void ClearLeftoversIn(platform::SiteFolder& files, const std::string& folder) {
  for (const std::string& name : files.FilesIn(folder)) {
    if (IsTemporaryName(name)) {
      // The two mark lists are not interchangeable: a temporary is passed one empty mark, a site's
      // own name below an empty list, because there a file with content has to stay.
      files.RemoveMarkedFile(folder, name, {std::string_view()}, true);
    } else if (IsSiteFileName(name)) {
      files.RemoveMarkedFile(folder, name, {}, true);
    }
  }
}

// Whether a folder in the site's folder holds a page of the site.
bool HoldsAPage(platform::SiteFolder& files, const std::string& folder) {
  for (const std::string& name : files.FilesIn(folder)) {
    // The name is tested before the file is opened, so foreign files are not read.
    if (!IsSiteFileName(name) && !IsTemporaryName(name)) continue;
    // No more than the mark's length is read, which makes the comparison a prefix test; a shorter
    // file fails it. One page with the mark is enough to claim the folder.
    if (files.ReadHeadInFolder(folder, name, kPageMarkHead.size()) == kPageMarkHead) return true;
  }
  return false;
}

}  // namespace

// Each run of other bytes, those above ASCII included, becomes one hyphen, and none leads or
// trails: "New Files (MS-DOS)" gives "new-files-ms-dos". A name without ASCII letters or digits
// gives an empty slug, which the caller has to handle.
std::string AreaSlug(std::string_view name) {
  std::string slug;
  for (const char ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z')) {
      slug += ch;
    } else if (c >= 'A' && c <= 'Z') {
      slug += static_cast<char>(c - 'A' + 'a');
    } else if (!slug.empty() && slug.back() != '-') {
      slug += '-';
    }
    // A turn adds at most one character, so the slug never passes 40. The cut can fall right after
    // a hyphen, which is why trimming waits until the loop is done.
    if (slug.size() >= 40) break;
  }
  while (!slug.empty() && slug.back() == '-') slug.pop_back();
  return slug;
}

// The result depends on the names already in taken, to which it adds its own. Areas therefore have
// to come in the same order from build to build to keep their folders: "Games" and then "Games!"
// become "games" and "games-2".
std::string AreaFolderName(std::string_view name, std::set<std::string>& taken) {
  std::string base = AreaSlug(name);
  if (base.empty()) base = "area";
  // Without this an area called "Build 12" would get the folder "build-12", which IsOldBuild takes
  // for the old layout; it becomes "area-build-12" instead.
  if (StartsWith(base, kOldBuildPrefix) || StartsWith(base, kSearchPrefix)) base = "area-" + base;
  std::string folder = base;
  // Every candidate is tested, since an area called "Games 2" may already hold "games-2"; a second
  // "Games" then moves on to "games-3".
  for (int n = 2; taken.count(folder) != 0; ++n) folder = base + "-" + std::to_string(n);
  taken.insert(folder);
  return folder;
}

// Page 1 carries no number: the stem "games" gives "games.html" for page 1 and "games-p3.html" for
// page 3. The permalink script puts the same names together in the browser, so the two must change
// together.
std::string PageFileName(std::string_view stem, std::int64_t page) {
  std::string name(stem);
  if (page > 1) name += "-p" + std::to_string(page);
  return name + ".html";
}

// The three texts go in unescaped, so they must be HTML already. NoteLinksOfIndex looks for this
// exact opening, so href has to stay the first attribute.
std::string Link(std::string_view href, std::string_view rel, std::string_view text) {
  std::string link = "<a href=\"";
  link += href;
  link += "\"";
  if (!rel.empty()) {
    link += " rel=\"";
    link += rel;
    link += "\"";
  }
  link += ">";
  link += text;
  link += "</a>";
  return link;
}

// The seed lets a hash be carried on: hashing b with the hash of a as seed equals hashing a and b
// joined. The cast keeps bytes from 0x80 up from being sign-extended where char is signed.
std::uint64_t HashOf(std::string_view bytes, std::uint64_t seed) {
  std::uint64_t hash = seed;
  for (const char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001B3ull;
  return hash;
}

// Takes eight bytes a step, so from eight bytes on its result differs from HashOf's and the two
// must not be compared. Words are read in the machine's byte order, so the value also depends on
// the platform. Twenty bytes make two words and a tail of four.
std::uint64_t HashOfMany(std::string_view bytes, std::uint64_t seed) {
  std::uint64_t hash = seed;
  const char* at = bytes.data();
  std::size_t left = bytes.size();
  for (; left >= 8; at += 8, left -= 8) {
    std::uint64_t word;
    // Copied because the text may start at an address not aligned for a 64-bit read.
    std::memcpy(&word, at, 8);
    hash = (hash ^ word) * 0x9E3779B97F4A7C15ull;
    // Multiplication carries differences only upwards; the shift brings the high bits back down
    // for the next step.
    hash ^= hash >> 29;
  }
  return HashOf(std::string_view(at, left), hash);
}

// Tells how often the name has come so far, this time included. While names arrive in ascending
// order, comparing with the last one is enough; the first step back switches to a hash table until
// Clear. A, B, B, A gives 1, 1, 2 and, after the switch, 2.
std::uint32_t NameCounts::Add(std::string_view name) {
  if (inOrder_ && name >= std::string_view(last_)) {
    run_ = !hashes_.empty() && name == last_ ? run_ + 1 : 1;
    if (run_ == 1) last_.assign(name);
    hashes_.push_back(HashOf(name));
    return run_;
  }
  if (inOrder_) {
    inOrder_ = false;
    // Must precede the replay, because Count doubles the table and an empty one would stay empty.
    // The size has to be a power of two, as Count uses size - 1 as a mask.
    slots_.assign(1024, Slot{});
    used_ = 0;
    // The names themselves are gone except the last, so their kept hashes rebuild the counts.
    for (const std::uint64_t hash : hashes_) Count(hash);
    hashes_ = {};
  }
  return Count(HashOf(name));
}

// Open addressing with linear probing, where a count of 0 marks a free slot. Names are told apart
// by their 64-bit hash alone.
std::uint32_t NameCounts::Count(std::uint64_t hash) {
  // Kept at most half full.
  if (2 * (used_ + 1) > slots_.size()) {
    std::vector<Slot> grown(2 * slots_.size());
    for (const Slot& slot : slots_) {
      if (slot.count == 0) continue;
      // Places are worked out anew, since the wider mask takes in one more bit of the hash.
      std::size_t at = slot.hash & (grown.size() - 1);
      while (grown[at].count != 0) at = (at + 1) & (grown.size() - 1);
      grown[at] = slot;
    }
    slots_.swap(grown);
  }
  std::size_t at = hash & (slots_.size() - 1);
  for (; slots_[at].count != 0; at = (at + 1) & (slots_.size() - 1)) {
    if (slots_[at].hash == hash) return ++slots_[at].count;
  }
  slots_[at] = {hash, 1};
  ++used_;
  return 1;
}

void NameCounts::Clear() {
  inOrder_ = true;
  last_.clear();
  run_ = 0;
  hashes_.clear();
  slots_ = {};
  used_ = 0;
}

// Fills from the right, lowest four bits first, and keeps leading zeros, so the width is fixed as
// IsHexHash requires: 0x2F ends in "2f" after zeros.
std::string HexOf(std::uint64_t hash) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string digits(kHexDigits, '0');
  for (std::size_t i = kHexDigits; i-- > 0; hash >>= 4) digits[i] = kHex[hash & 15];
  return digits;
}

// Equal bytes give the same name and changed bytes a new one, so a name that is kept stands for
// unchanged content.
std::string HashedName(std::string_view stem, std::string_view ext, std::string_view bytes) {
  return std::string(stem) + "-" + HexOf(HashOf(bytes)) + "." + std::string(ext);
}

// The encoding is decided once for the whole text: it is UTF-8 if every sequence is well formed,
// otherwise all of it is read as CP437. "Caf" followed by the single byte 0x82 is not UTF-8, so it
// becomes "Café".
std::string OperatorText(std::string_view bytes) {
  bool utf8 = true;
  for (std::size_t i = 0; i < bytes.size() && utf8;) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    const std::size_t length = platform::Utf8Length(lead);
    // A sequence cut off by the end of the text counts as not UTF-8; the test also keeps the loop
    // below within bounds.
    if (length == 0 || i + length > bytes.size()) {
      utf8 = false;
      break;
    }
    for (std::size_t k = 1; k < length && utf8; ++k)
      utf8 = platform::Utf8Continues(lead, k, static_cast<unsigned char>(bytes[i + k]));
    i += length;
  }
  if (!utf8) {
    std::string decoded = DecodeCp437(bytes);
    std::string out;
    for (const char c : decoded) {
      if (c == '\0') {
        // XML has no way to carry a NUL, so U+FFFD takes its place.
        out += "\xEF\xBF\xBD";
      } else {
        out += c;
      }
    }
    return out;
  }
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c == 0) {
      out += "\xEF\xBF\xBD";
    } else if (c < 0x20 && c != '\t') {
      // XML 1.0 bars most control characters, so they are shown as their CP437 glyphs. Line feed
      // and carriage return go this way too; the tab alone passes.
      out += platform::Cp437GlyphToUtf8(c);
    } else if (c == 0xEF && i + 2 < bytes.size() &&
               static_cast<unsigned char>(bytes[i + 1]) == 0xBF &&
               (static_cast<unsigned char>(bytes[i + 2]) == 0xBE ||
                static_cast<unsigned char>(bytes[i + 2]) == 0xBF)) {
      out += "\xEF\xBF\xBD";  // U+FFFE and U+FFFF
      // With the loop's own step this passes over all three bytes of the sequence.
      i += 2;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Adds to what id already holds. A repeat of 0 or 1 gets no suffix: the second "A B.ZIP" becomes
// "A%20B.ZIP:2". A colon within a name is written as %3A, so the suffix cannot be mistaken for
// part of one.
void AppendRowId(std::string& id, std::string_view storedName, std::uint32_t repeat) {
  // encodeURIComponent leaves these as they are, and so must the id, so
  // that a script's link and the page's own agree.
  static constexpr char kHex[] = "0123456789ABCDEF";
  auto put = [&id](unsigned char c) {
    const bool plain =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
        std::string_view("-_.!~*'()").find(static_cast<char>(c)) != std::string_view::npos;
    if (plain) {
      id += static_cast<char>(c);
    } else {
      id += '%';
      id += kHex[c >> 4];
      id += kHex[c & 15];
    }
  };
  for (const char ch : storedName) {
    const auto c = static_cast<unsigned char>(ch);
    // Printable ASCII is its own glyph; the rest is the glyph's UTF-8.
    if (c >= 0x20 && c < 0x7F) {
      put(c);
    } else {
      // One stored byte can become several escapes: 0x82 is é, in UTF-8 C3 A9, and so "%C3%A9".
      for (const char byte : platform::Cp437GlyphToUtf8(c)) put(static_cast<unsigned char>(byte));
    }
  }
  if (repeat > 1) {
    id += ':';
    id += std::to_string(repeat);
  }
}

std::string RowId(std::string_view storedName, std::uint32_t repeat) {
  std::string id;
  AppendRowId(id, storedName, repeat);
  return id;
}

// The stored year is widened first, because whether 29 February exists depends on the full year.
// Feed::DayOf gives 0 to a date refused here, which sorts it last.
bool IsRealDate(const searchlight::FileDate& date) {
  const int year = searchlight::FullYear(date.year);
  return IsValidDate(static_cast<std::int16_t>(date.day), static_cast<std::int16_t>(date.month),
                     static_cast<std::int16_t>(year));
}

namespace {

// A search index's files, in its folder and its subfolders (one level).
void RemoveIndexFiles(platform::SiteFolder& files, const std::string& path) {
  // Works from the inside out: a subfolder's files, the subfolder, then the same for the folder
  // above.
  for (const auto& sub : files.FoldersIn(path)) {
    const std::string subPath = path + "/" + sub.name;
    // A file whose first write failed is empty.
    for (const std::string& name : files.FilesIn(subPath)) {
      if (IsSiteFileName(name)) files.RemoveMarkedFile(subPath, name, AllMarks(), true);
    }
    files.RemoveMarkedFolder(subPath, AllMarks());
  }
  for (const std::string& name : files.FilesIn(path)) {
    if (IsSiteFileName(name)) files.RemoveMarkedFile(path, name, AllMarks(), true);
  }
  files.RemoveMarkedFolder(path, AllMarks());
}

}  // namespace

void RemoveSearchFolder(platform::SiteFolder& files, const std::string& path) {
  RemoveIndexFiles(files, path);
}

// Unlike RemoveSearchFolder this looks at no names and passes no marks. Subfolders still go before
// the folder that holds them.
void RemoveFreshSearchFolder(platform::SiteFolder& files, const std::string& path) {
  for (const auto& sub : files.FoldersIn(path)) files.RemoveFreshFolder(path + "/" + sub.name);
  files.RemoveFreshFolder(path);
}

// Has to run before a build starts its own search index, since whatever stands under
// kNewSearchFolder is taken for an unfinished one and removed.
void ClearLeftovers(platform::SiteFolder& files, const std::string& siteFolder) {
  ClearLeftoversIn(files, siteFolder);
  for (const auto& folder : files.FoldersIn(siteFolder)) {
    const std::string path = siteFolder + "/" + folder.name;
    if (folder.name == kNewSearchFolder) {
      RemoveSearchFolder(files, path);
    } else if (!IsOldBuild(folder.name) && !IsSearchFolder(folder.name)) {
      // A search index's folder is named only once it is whole.
      ClearLeftoversIn(files, path);
    }
  }
}

// The record must be complete before this runs, as a marked file it does not mention is up for
// removal. The order of the branches matters: folders on record are dealt with first, so a listed
// area is never treated as one that is gone.
void ClearUnmade(platform::SiteFolder& files, const std::string& siteFolder,
                 const MadeFiles& made) {
  // The site's own folder: hashed files of builds before the previous one.
  for (const std::string& name : files.FilesIn(siteFolder)) {
    // An empty folder name in the record means the site's own folder. keptHashed holds hashed
    // files and search folders alike.
    if (!IsSiteFileName(name) || made.files.count({"", name}) != 0 ||
        made.keptHashed.count(name) != 0)
      continue;
    files.RemoveMarkedFile(siteFolder, name, AllMarks(), false);
  }
  for (const auto& folder : files.FoldersIn(siteFolder)) {
    const std::string path = siteFolder + "/" + folder.name;
    if (made.folders.count(folder.name) != 0 || made.previousFolders.count(folder.name) != 0) {
      // Pages past the area's new last one.
      for (const std::string& name : files.FilesIn(path)) {
        // If an area shrinks from five pages to three, "-p4" and "-p5" go unless the previous
        // index linked to them. What it did link to stays for one more build, so a reader who
        // still has that index open can follow its links.
        if (!IsSiteFileName(name) || made.files.count({folder.name, name}) != 0 ||
            made.previous.count({folder.name, name}) != 0)
          continue;
        files.RemoveMarkedFile(path, name, AllMarks(), true);
      }
      // An area the previous build listed and this one does not: its
      // folder goes once it is empty.
      if (made.folders.count(folder.name) == 0) files.RemoveMarkedFolder(path, {});
    } else if (IsSearchFolder(folder.name)) {
      if (made.keptHashed.count(folder.name) == 0) RemoveIndexFiles(files, path);
    } else if (IsOldBuild(folder.name)) {
      // The old layout: its pages, and the empty ones a killed run left.
      for (const std::string& name : files.FilesIn(path)) {
        if (IsSiteFileName(name) || IsTemporaryName(name))
          files.RemoveMarkedFile(path, name, AllMarks(), true);
      }
      files.RemoveMarkedFolder(path, AllMarks());
    } else if (HoldsAPage(files, path)) {
      // An area that is gone.
      for (const std::string& name : files.FilesIn(path)) {
        // Files with other names stay, even in a folder known to be the site's. A folder without a
        // marked page does not get here at all.
        if (IsSiteFileName(name) || IsTemporaryName(name))
          files.RemoveMarkedFile(path, name, AllMarks(), true);
      }
      files.RemoveMarkedFolder(path, AllMarks());
    }
  }
}

void ClearSite(platform::SiteFolder& files, const std::string& siteFolder) {
  // Needed first: ClearUnmade passes over temporaries in the site's own folder.
  ClearLeftovers(files, siteFolder);
  // An empty record keeps nothing, so every area, search index and hashed file counts as unmade.
  ClearUnmade(files, siteFolder, MadeFiles{});
  files.RemoveMarkedFolder(siteFolder, {kLockMark});
}

// Adds to made what the index now on disk links to, so it must run before that index is replaced
// and before ClearUnmade.
void NoteLinksOfIndex(platform::SiteFolder& files, const std::string& siteFolder, MadeFiles& made) {
  constexpr std::size_t kMostIndexBytes = std::size_t{64} * 1024 * 1024;
  const std::string index =
      files.ReadHeadInFolder(siteFolder, std::string(kIndexFile), kMostIndexBytes);
  const std::string_view href = "<a href=\"";
  for (std::size_t at = index.find(href); at != std::string::npos; at = index.find(href, at + 1)) {
    const std::size_t from = at + href.size();
    const std::size_t end = index.find('"', from);
    if (end == std::string::npos) break;
    const std::string_view link = std::string_view(index).substr(from, end - from);
    const std::size_t slash = link.find('/');
    // Only links with exactly one slash name a page in an area's folder: "games/games.html"
    // counts, while "new.xml" and a full web address do not.
    if (slash == std::string_view::npos || link.find('/', slash + 1) != std::string_view::npos)
      continue;
    const std::string folder(link.substr(0, slash));
    const std::string name(link.substr(slash + 1));
    // The test for a leading dot also refuses "..", so a link out of the site's folder is not
    // noted.
    if (!IsSiteFileName(name) || folder.empty() || folder[0] == '.') continue;
    made.previous.insert({folder, name});
    // The permalink page loads an area's names by script and no link in the index shows that file,
    // so it is added along with the page.
    made.previous.insert({folder, std::string(kNamesFile)});
    made.previousFolders.insert(folder);
  }
}

// HashedNamesOfIndex splits at blanks and stops at the quote, so a name may contain neither. An
// empty list reads back as no names.
std::string HashedNamesLine(const std::vector<std::string>& names) {
  std::string line(kHashedLineStart);
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) line += ' ';
    line += names[i];
  }
  return line + "\">\n";
}

std::vector<std::string> HashedNamesOfIndex(platform::SiteFolder& files,
                                            const std::string& siteFolder) {
  // The line has to lie whole within the first 4096 bytes of the index; if its closing quote comes
  // later, no names are returned.
  const std::string head = files.ReadHeadInFolder(siteFolder, std::string(kIndexFile), 4096);
  std::vector<std::string> names;
  const std::size_t at = head.find(kHashedLineStart);
  if (at == std::string::npos) return names;
  const std::size_t from = at + kHashedLineStart.size();
  const std::size_t end = head.find('"', from);
  if (end == std::string::npos) return names;
  std::string_view list = std::string_view(head).substr(from, end - from);
  while (!list.empty()) {
    const std::size_t blank = list.find(' ');
    const std::string_view name = list.substr(0, blank);
    // A name with a slash is refused, as these all belong directly in the site's own folder.
    // Doubled blanks give empty names, which are skipped.
    if (!name.empty() && name.find('/') == std::string_view::npos) names.emplace_back(name);
    // Leaving here is what ends the loop: npos + 1 wraps to 0, and removing nothing would repeat
    // the last name forever.
    if (blank == std::string_view::npos) break;
    list.remove_prefix(blank + 1);
  }
  return names;
}

}  // namespace vortel::listing::site
