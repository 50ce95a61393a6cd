// The POSIX host's guard of the inputs: every output is first known to be
// none of the files the run has read or may still read, by identity, and
// no new file takes the place of a missing catalogue, so a run never
// destroys what it lists.
#include "platform/posix/posix_file_system.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>

#include "platform/cp437.h"
#include "platform/dos_error.h"

namespace vortel::platform::posix {

// Makes identity the listing's target: a clash when an input read
// already, or one the run may still read, is that file.
int PosixFileSystem::TakeTarget(const Identity& identity) {
  targets_.push_back(identity);
  for (const auto& [input, name] : inputs_) {
    if (input == identity) return Clash(name);
  }
  for (const auto& [input, name] : possible_) {
    if (input == identity) return Clash(name);
  }
  return kNoError;
}

// The identities of the files the run may still read, as far as they
// exist, each by every spelling an open would try, and standard input
// when a header or a list is read from it; found once, before the first
// output is made. Reading a list file that is the target stops the run.
int PosixFileSystem::LoadPossibleInputs() {
  if (!possibleInputs_) return kNoError;
  const PossibleInputs names = std::exchange(possibleInputs_, nullptr)();
  auto keep = [this](const struct stat& st, const std::string& name) {
    if (S_ISREG(st.st_mode)) possible_.emplace_back(IdentityOf(st), name);
  };
  for (const PossibleInput& input : names) {
    struct stat st;
    if (input.name.empty()) {
      if (input.text && ::fstat(STDIN_FILENO, &st) == 0) keep(st, "standard input");
      continue;
    }
    if (HoldsNul(input.name)) continue;
    std::vector<std::string> spellings;
    if (state_.utf8Locale) spellings.push_back(Cp437NameToUtf8(input.name));
    if (spellings.empty() || spellings.front() != input.name) spellings.push_back(input.name);
    for (const std::string& spelling : spellings) {
      // A text by the name as given, then as a DOS name.
      if (input.text && ::stat(spelling.c_str(), &st) == 0) keep(st, input.name);
      const HostName host = state_.names.Resolve(spelling);
      if (host.unmappedDrive != 0) continue;
      if (::stat(host.path.c_str(), &st) == 0) {
        keep(st, input.name);
      } else if (!input.text) {
        // A catalogue that is missing: a listing made in its place would
        // be read as it by every later run.
        if (std::string where = Where(host.path); !where.empty()) {
          absent_.emplace_back(std::move(where), input.name);
        }
      }
    }
  }
  return kNoError;
}

// A file's place, to compare names by: its folder made canonical, and
// its own name; "" when the folder is not there.
std::string PosixFileSystem::Where(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  const std::string folder =
      slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
  char* real = ::realpath(folder.c_str(), nullptr);
  if (real == nullptr) return {};
  std::string where(real);
  std::free(real);
  return where.append("/").append(path, slash == std::string::npos ? 0 : slash + 1);
}

// A clash when path, a file to be made, would take the place of a
// missing catalogue, which a lookup finds in any letter case.
int PosixFileSystem::TakeAbsentPlace(const std::string& path) {
  const std::string where = Where(path);
  if (where.empty()) return kNoError;
  const auto upper = [](char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  };
  const std::size_t fileAt = where.find_last_of('/') + 1;
  for (const auto& [place, name] : absent_) {
    if (place.size() == where.size() && place.compare(0, fileAt, where, 0, fileAt) == 0 &&
        std::equal(where.begin() + static_cast<std::ptrdiff_t>(fileAt), where.end(),
                   place.begin() + static_cast<std::ptrdiff_t>(fileAt),
                   [&upper](char a, char b) { return upper(a) == upper(b); })) {
      return Clash(name);
    }
  }
  return kNoError;
}

bool PosixFileSystem::IsTarget(const Identity& identity) const {
  for (const Identity& target : targets_) {
    if (target == identity) return true;
  }
  return false;
}

int PosixFileSystem::TakeUploadPlace(const std::string& path) {
  if (!uploads_.listed || uploads_.areaPaths.empty()) return kNoError;
  // Through a final link too: a link to an upload leads to it.
  std::string where;
  if (char* real = ::realpath(path.c_str(), nullptr); real != nullptr) {
    where = real;
    std::free(real);
  } else {
    where = Where(path);
  }
  const std::size_t fileAt = where.find_last_of('/') + 1;
  if (where.empty() || fileAt >= where.size()) return kNoError;
  const std::string_view folder(where.data(), fileAt - 1);
  const std::string_view file(where.data() + fileAt, where.size() - fileAt);
  if (areaFolders_.empty()) {
    for (const std::string& areaPath : uploads_.areaPaths) {
      // The folder as a file of the area would find it.
      const std::size_t cut = areaPath.find_last_of("\\/:");
      const std::string dosFolder =
          cut == std::string::npos ? std::string() : areaPath.substr(0, cut + 1);
      const HostName host = state_.names.Resolve(dosFolder + ".");
      std::string canonical;
      if (host.unmappedDrive == 0) {
        if (char* real = ::realpath(host.path.c_str(), nullptr); real != nullptr) {
          canonical = real;
          std::free(real);
        }
      }
      areaFolders_.push_back(std::move(canonical));
    }
  }
  const auto upper = [](char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  };
  for (std::size_t area = 0; area < areaFolders_.size(); ++area) {
    if (areaFolders_[area] != folder) continue;
    // What the area's path puts before a file's name in its folder.
    const std::string& areaPath = uploads_.areaPaths[area];
    const std::size_t cut = areaPath.find_last_of("\\/:");
    const std::string_view prefix =
        std::string_view(areaPath).substr(cut == std::string::npos ? 0 : cut + 1);
    if (file.size() <= prefix.size() ||
        !std::equal(prefix.begin(), prefix.end(), file.begin(),
                    [&upper](char a, char b) { return upper(a) == upper(b); })) {
      continue;
    }
    const std::string name(file.substr(prefix.size()));
    if (std::string listed = uploads_.listed(area, name); !listed.empty()) {
      return Clash(areaPath.substr(0, cut == std::string::npos ? 0 : cut + 1) + listed, true);
    }
  }
  return kNoError;
}

int PosixFileSystem::Clash(const std::string& name, bool upload) {
  clash_ = name;
  clashIsUpload_ = upload;
  clashed_ = true;
  return kOverwritesInput;
}

}  // namespace vortel::platform::posix
