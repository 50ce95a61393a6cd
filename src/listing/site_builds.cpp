// The site's build folders and the names of its pages. Each build writes
// into a folder of its own, build-N, that no page links to until the new
// index is renamed into place; then the builds no reader can reach go.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "listing/site_parts.h"

namespace vortel::listing::site {
namespace {

constexpr std::string_view kBuildPrefix = "build-";
// How long a build stays after the next one was made, and how many such
// builds stay besides the one the old index named.
constexpr std::int64_t kKeptSeconds = std::int64_t{15} * 60;
constexpr std::size_t kKeptBuilds = 2;

// The number of a build's folder, "build-N"; 0 for any other name.
std::uint64_t BuildNumber(std::string_view name) {
  if (name.substr(0, kBuildPrefix.size()) != kBuildPrefix || name.size() == kBuildPrefix.size() ||
      name.size() > kBuildPrefix.size() + 18) {
    return 0;
  }
  std::uint64_t n = 0;
  for (const char c : name.substr(kBuildPrefix.size())) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return n;
}

}  // namespace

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
    if (slug.size() >= 40) break;
  }
  while (!slug.empty() && slug.back() == '-') slug.pop_back();
  return slug;
}

std::string PageFileName(std::int64_t area, const std::string& slug, std::int64_t page) {
  std::string name = "area-" + std::to_string(area);
  if (!slug.empty()) name += "-" + slug;
  if (page > 1) name += "-p" + std::to_string(page);
  return name + ".html";
}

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

std::string LiveBuild(platform::SiteFolder& files, const std::string& siteFolder) {
  const std::string head = files.ReadHeadInFolder(siteFolder, std::string(kIndexFile), 4096);
  const std::string link = "<link rel=\"stylesheet\" href=\"";
  if (const std::size_t at = head.find(link); at != std::string::npos) {
    const std::size_t from = at + link.size();
    const std::size_t slash = head.find('/', from);
    if (slash != std::string::npos &&
        BuildNumber(std::string_view(head).substr(from, slash - from)) != 0) {
      return head.substr(from, slash - from);
    }
  }
  return {};
}

int MakeBuildFolder(platform::SiteFolder& files, const std::string& siteFolder,
                    std::string& build) {
  std::uint64_t newest = 0;
  for (const auto& folder : files.FoldersIn(siteFolder))
    newest = std::max(newest, BuildNumber(folder.name));
  int err = 0;
  std::string folder;
  for (int attempt = 0; attempt < 100; ++attempt) {
    build = std::string(kBuildPrefix) +
            std::to_string(newest + 1 + static_cast<std::uint64_t>(attempt));
    folder.assign(siteFolder).append("/").append(build);
    err = files.MakeFreshFolder(folder);
    // A host with no folders of its own makes a page's folder with the page.
    if (err == 0 || err == platform::kNotSupported) return 0;
  }
  return err;
}

// A build stays while the old index links to it, and for a while after
// the build that took its place was made, for a reader who took an index
// before and is still reading: so rebuilds one after another never pull a
// page from under a reader. At most kKeptBuilds of those stay besides, so
// that rebuilds in a tight loop do not fill the disk.
void ClearOldBuilds(platform::SiteFolder& files, const std::string& siteFolder,
                    const std::string& build, const std::string& live) {
  std::vector<platform::SiteFolder::Folder> builds;
  std::int64_t now = 0;
  for (platform::SiteFolder::Folder& folder : files.FoldersIn(siteFolder)) {
    if (BuildNumber(folder.name) == 0) continue;
    if (folder.name == build) now = folder.modified;
    builds.push_back(std::move(folder));
  }
  std::sort(builds.begin(), builds.end(),
            [](const auto& a, const auto& b) { return BuildNumber(a.name) > BuildNumber(b.name); });
  std::size_t kept = 0;
  std::string folder;
  for (std::size_t i = 1; i < builds.size(); ++i) {
    const std::string& name = builds[i].name;
    if (name == build || name == live) continue;
    if (now - builds[i - 1].modified < kKeptSeconds && kept < kKeptBuilds) {
      ++kept;
      continue;
    }
    folder.assign(siteFolder).append("/").append(name);
    files.RemoveMarkedFolder(folder, {kPageMarkHead, kStyleMark, kScriptMark});
  }
}

}  // namespace vortel::listing::site
