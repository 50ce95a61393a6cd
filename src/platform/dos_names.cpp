#include "platform/dos_names.h"
#include "platform/dos_name_rules.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <vector>

namespace vortel::platform {
namespace {

using dos::CutTo83;
using dos::IsLetter;
using dos::IsSeparator;
using dos::SameIgnoringCase;
using dos::Upper;

std::string Join(const std::string& folder, std::string_view name) {
  if (folder.empty()) return std::string(name);
  std::string path = folder;
  if (path.back() != '/') path += '/';
  path += name;
  return path;
}

bool Exists(const std::string& path, bool wantFolder) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  return !wantFolder || S_ISDIR(st.st_mode);
}

// A canonical absolute form of a folder, so that folders can be compared;
// the folder as given when the host cannot tell.
std::string Canonical(const std::string& folder) {
  char* real = ::realpath(folder.c_str(), nullptr);
  if (real == nullptr) return folder;
  std::string result(real);
  std::free(real);
  return result;
}

bool Holds(const std::string& folder, const std::string& path) {
  if (folder.empty() || path.compare(0, folder.size(), folder) != 0) return false;
  return path.size() == folder.size() || folder.back() == '/' || path[folder.size()] == '/';
}

}  // namespace

std::string DriveVariable(char letter) { return std::string(kDriveVariablePrefix) + Upper(letter); }

std::string UnmappedDriveNote(char letter) {
  return "set " + DriveVariable(letter) + " to the folder that holds drive " + Upper(letter) + ":";
}

namespace {

// The rule both look-ups keep: of the spellings that match a name, the
// least in byte order that is there (a folder when wantFolder), so the
// choice does not depend on the order the host lists a folder in.
std::string LeastThere(const std::string& folder, std::vector<std::string> spellings,
                       bool wantFolder) {
  std::sort(spellings.begin(), spellings.end());
  for (std::string& spelling : spellings) {
    if (Exists(Join(folder, spelling), wantFolder)) return std::move(spelling);
  }
  return {};
}

std::string UpperCase(std::string_view name) {
  std::string upper(name);
  for (char& c : upper) c = Upper(c);
  return upper;
}

}  // namespace

std::string FindCaseVariant(const std::string& folder, std::string_view name, bool wantFolder) {
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return {};
  std::vector<std::string> spellings;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view candidate(entry->d_name);
    if (SameIgnoringCase(candidate, name)) spellings.emplace_back(candidate);
  }
  ::closedir(dir);
  return LeastThere(folder, std::move(spellings), wantFolder);
}

FolderNames::FolderNames(std::string folder) : folder_(std::move(folder)) {
  DIR* dir = ::opendir(folder_.empty() ? "." : folder_.c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name(entry->d_name);
    if (name != "." && name != "..") byUpperCase_[UpperCase(name)].emplace(name);
  }
  ::closedir(dir);
}

std::string FolderNames::FindCaseVariant(std::string_view name) const {
  ++answers_;
  std::vector<std::string> spellings;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    const auto it = byUpperCase_.find(UpperCase(name));
    if (it == byUpperCase_.end()) return {};
    spellings.assign(it->second.begin(), it->second.end());
  }
  return LeastThere(folder_, std::move(spellings), false);
}

void FolderNames::Add(std::string_view name) {
  const std::lock_guard<std::mutex> lock(mutex_);
  byUpperCase_[UpperCase(name)].emplace(name);
}

DosNames::DosNames(const Environment& environment, const std::string& currentFolder) {
  if (!currentFolder.empty()) currentFolder_ = Canonical(currentFolder);
  std::size_t longest = 0;
  for (int d = 0; d < 26; ++d) {
    auto it = environment.find(DriveVariable(static_cast<char>('A' + d)));
    if (it == environment.end() || it->second.empty()) continue;
    drives_[d] = Canonical(it->second);
    if (!currentFolder_.empty() && Holds(drives_[d], currentFolder_) &&
        drives_[d].size() > longest) {
      longest = drives_[d].size();
      currentDrive_ = d;
    }
  }
}

bool DosNames::InsideBoard(const std::string& canonical) const {
  // Where the current folder is not known, neither is the board's place:
  // everything is taken as before.
  if (currentFolder_.empty() || Holds(currentFolder_, canonical)) return true;
  for (const std::string& drive : drives_) {
    if (Holds(drive, canonical)) return true;
  }
  return false;
}

HostName DosNames::Resolve(std::string_view dosName) const {
  HostName result;
  std::string_view rest = dosName;

  // Where the walk starts: the current folder, a drive's folder, or the root
  // of the current drive.
  std::string base = currentFolder_;
  bool driveGiven = rest.size() >= 2 && rest[1] == ':' && IsLetter(rest[0]);
  int drive = currentDrive_;
  if (driveGiven) {
    drive = Upper(rest[0]) - 'A';
    rest.remove_prefix(2);
    if (drives_[drive].empty()) {
      result.unmappedDrive = static_cast<char>('A' + drive);
      result.path = std::string(dosName);
      return result;
    }
  }
  bool rooted = !rest.empty() && IsSeparator(rest.front());
  if (rooted) {
    base = drive >= 0 ? drives_[drive] : "/";
  } else if (driveGiven && drive != currentDrive_) {
    // A drive's own current folder is its root until changed, and a run
    // never changes it.
    base = drives_[drive];
  }

  std::vector<std::string_view> components;
  while (!rest.empty()) {
    std::size_t end = 0;
    while (end < rest.size() && !IsSeparator(rest[end])) ++end;
    if (end > 0) components.push_back(rest.substr(0, end));
    rest.remove_prefix(end < rest.size() ? end + 1 : end);
  }

  std::string path = base;
  bool lost = false;  // once a component is missing, the rest stay as spelled
  for (std::size_t i = 0; i < components.size(); ++i) {
    std::string_view component = components[i];
    bool wantFolder = i + 1 < components.size();
    if (lost || component == "." || component == "..") {
      path = Join(path, component);
      continue;
    }
    std::string chosen;
    const std::string cut = CutTo83(component);
    const std::string_view tries[2] = {component, cut};
    for (std::size_t t = 0; t < 2 && chosen.empty(); ++t) {
      if (t == 1 && cut == component) break;
      if (Exists(Join(path, tries[t]), wantFolder)) {
        chosen.assign(tries[t]);
      } else {
        chosen = FindCaseVariant(path, tries[t], wantFolder);
      }
    }
    if (chosen.empty()) {
      lost = true;
      chosen.assign(component);
    }
    path = Join(path, chosen);
  }
  // Built rather than assigned from a literal: GCC 12 at -O3 misreads the
  // literal's copy into the string as overlapping (-Wrestrict).
  result.path = path.empty() ? std::string(1, '.') : std::move(path);
  return result;
}

}  // namespace vortel::platform
