#include "platform/folder_index.h"
#include "platform/dos_name_rules.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace vortel::platform {
namespace {

using dos::CutTo83;
using dos::SameIgnoringCase;

// Whether CutTo83 leaves the name as it is: asked once per file, so without
// making the cut.
bool IsCutTo83(std::string_view name) {
  std::size_t dot = 0;
  while (dot < name.size() && name[dot] != '.') ++dot;
  if (dot == name.size()) return name.size() <= 8;
  return dot <= 8 && name.size() - dot - 1 <= 3;
}

}  // namespace

namespace {

// Eight bytes with their ASCII lower-case letters made upper case, as Upper
// makes each byte.
std::uint64_t UpperWord(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  constexpr std::uint64_t kHigh = 0x8080808080808080ull;
  const std::uint64_t low7 = word & ~kHigh;
  const std::uint64_t atLeastA = low7 + kOnes * (0x80 - 'a');
  const std::uint64_t pastZ = low7 + kOnes * (0x80 - 'z' - 1);
  const std::uint64_t lower = atLeastA & ~pastZ & ~word & kHigh;
  return word ^ (lower >> 2);
}

std::uint64_t Mix(std::uint64_t hash, std::uint64_t word) {
  hash = (hash ^ word) * 0xFF51AFD7ED558CCDull;
  return hash ^ (hash >> 32);
}

}  // namespace

// Eight bytes at a time: asked once per file, where a byte at a time made a
// chain of multiplications as long as the name. Only the same name must
// give the same hash, so how the last bytes are taken is free.
std::uint64_t FolderIndex::FoldedHash(std::string_view name) {
  std::uint64_t hash = 0x9E3779B97F4A7C15ull ^ name.size();
  const char* const data = name.data();
  const std::size_t size = name.size();
  std::uint64_t word = 0;
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    std::memcpy(&word, data + i, sizeof word);
    hash = Mix(hash, UpperWord(word));
  }
  if (i < size) {
    if (size >= 8) {
      // The last eight bytes, over some already taken.
      std::memcpy(&word, data + size - 8, sizeof word);
    } else {
      word = 0;
      for (std::size_t k = 0; k < size; ++k)
        word = (word << 8) | static_cast<unsigned char>(data[k]);
    }
    hash = Mix(hash, UpperWord(word));
  }
  // Spread the high bits into the low ones the table is indexed by.
  return hash ^ (hash >> 29);
}

FolderIndex::FolderIndex(const std::string& folder) : folder_(folder) { Read(nullptr); }

FolderIndex::FolderIndex(const std::string& folder, const Inside& inside) : folder_(folder) {
  Read(&inside);
}

void FolderIndex::Read(const Inside* inside) {
  const std::string& folder = folder_;
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) {
    // A folder that is not there holds no file; any other failure leaves
    // open what it holds.
    if (errno != ENOENT && errno != ENOTDIR) {
      error_ = errno;
      whole_ = false;
    }
    return;
  }
  const int dirFd = ::dirfd(dir);
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) {
      if (errno != 0) {
        error_ = errno;
        whole_ = false;
      }
      break;
    }
    const std::string_view name(entry->d_name);
    // A host's names are at most 255 bytes; the places must fit a slot.
    if (name.size() > UINT8_MAX || names_.size() + kEntryHead + name.size() >= UINT32_MAX - 1)
      continue;
    char kind = entry->d_type == DT_REG ? 1 : 0;
    std::string leadsTo;
    if (inside != nullptr && *inside && (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN)) {
      // A link is followed only to a place of the board's.
      struct stat own;
      if (::fstatat(dirFd, entry->d_name, &own, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(own.st_mode)) {
        const std::string path = (folder.empty() ? std::string(".") : folder) + "/" + entry->d_name;
        if (char* real = ::realpath(path.c_str(), nullptr); real != nullptr) {
          leadsTo = real;
          std::free(real);
          if ((*inside)(leadsTo)) leadsTo.clear();
        }
      }
    }
    if (!leadsTo.empty()) {
      kind = 3;
      linksOut_.emplace_back(static_cast<std::uint32_t>(names_.size()), std::move(leadsTo));
    } else if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
      // What a link leads to, as opening the name would find it; a link
      // that leads nowhere is not there.
      struct stat st;
      if (::fstatat(dirFd, entry->d_name, &st, 0) == 0) {
        kind = S_ISREG(st.st_mode) ? 1 : 0;
      } else if (errno == ENOENT || errno == ENOTDIR || errno == ELOOP) {
        continue;
      } else {
        if (error_ == 0) error_ = errno;
        kind = 2;
      }
    }
    names_ += static_cast<char>(name.size());
    names_ += kind;
    names_.append(name);
    ++count_;
  }
  ::closedir(dir);
  MakeSlots();
}

FolderIndex::FolderIndex(std::string folder, const std::vector<Listed>& entries)
    : folder_(std::move(folder)), listed_(true) {
  for (const Listed& entry : entries) {
    if (entry.name.size() > UINT8_MAX ||
        names_.size() + kEntryHead + entry.name.size() >= UINT32_MAX - 1)
      continue;
    const auto at = static_cast<std::uint32_t>(names_.size());
    if (entry.regular && entry.sizeKnown) listedSizes_.emplace_back(at, entry.size);
    names_ += static_cast<char>(entry.name.size());
    names_ += static_cast<char>(entry.regular ? 1 : 0);
    names_.append(entry.name);
    ++count_;
  }
  MakeSlots();
}

void FolderIndex::MakeSlots() {
  names_.shrink_to_fit();
  std::size_t capacity = 16;
  while (capacity < 2 * count_) capacity *= 2;
  slots_.assign(capacity, 0);
  for (std::size_t at = 0; at < names_.size();) {
    const std::string_view name = NameAt(static_cast<std::uint32_t>(at));
    if (!name.empty()) firsts_.set(static_cast<unsigned char>(dos::Upper(name[0])));
    const std::uint64_t hash = FoldedHash(name);
    std::size_t slot = hash & (capacity - 1);
    while (slots_[slot] != 0) slot = (slot + 1) & (capacity - 1);
    slots_[slot] = (hash & 0xFFFFFFFF00000000ull) | (at + 1);
    at += kEntryHead + name.size();
  }
}

std::uint32_t FolderIndex::Find(std::string_view name) const {
  if (slots_.empty()) return kNone;
  const std::size_t mask = slots_.size() - 1;
  const std::uint64_t hash = FoldedHash(name);
  const std::uint64_t tag = hash & 0xFFFFFFFF00000000ull;
  std::uint32_t least = kNone;
  for (std::size_t slot = hash & mask; slots_[slot] != 0; slot = (slot + 1) & mask) {
    if ((slots_[slot] & 0xFFFFFFFF00000000ull) != tag) continue;
    const auto at = static_cast<std::uint32_t>((slots_[slot] & 0xFFFFFFFFull) - 1);
    const std::string_view candidate = NameAt(at);
    if (!SameIgnoringCase(candidate, name)) continue;
    if (candidate == name) return at;
    if (least == kNone || candidate < NameAt(least)) least = at;
  }
  return least;
}

std::uint32_t FolderIndex::FindAsDos(std::string_view name) const {
  std::uint32_t at = Find(name);
  if (at == kNone && !IsCutTo83(name)) at = Find(CutTo83(name));
  return at;
}

bool FolderIndex::HoldsFile(std::string_view name) const { return !FileFor(name).empty(); }

std::uint32_t FolderIndex::EntryFor(std::string_view name) const {
  std::uint32_t at = Find(name);
  if (at == kNone && !IsCutTo83(name)) at = Find(CutTo83(name));
  return at != kNone && RegularAt(at) ? at : kNoEntry;
}

std::uint32_t FolderIndex::LinkOutFor(std::string_view name) const {
  const std::uint32_t at = FindAsDos(name);
  return at != kNone && LinkOutAt(at) ? at : kNoEntry;
}

const std::string& FolderIndex::LinkTarget(std::uint32_t entry) const {
  static const std::string kNowhere;
  for (const auto& link : linksOut_) {
    if (link.first == entry) return link.second;
  }
  return kNowhere;
}

bool FolderIndex::OpenForSizes() {
  if (listed_) return true;
  if (folderFd_ < 0)
    folderFd_ = ::open(folder_.empty() ? "." : folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  return folderFd_ >= 0;
}

bool FolderIndex::SizeOf(std::uint32_t entry, std::uint64_t& size) const {
  if (listed_) {
    const auto it = std::lower_bound(listedSizes_.begin(), listedSizes_.end(), entry,
                                     [](const std::pair<std::uint32_t, std::uint64_t>& p,
                                        std::uint32_t e) { return p.first < e; });
    if (it == listedSizes_.end() || it->first != entry) return false;
    size = it->second;
    return true;
  }
  if (folderFd_ < 0) return false;
  const std::string name(NameAt(entry));
  struct stat st;
  if (::fstatat(folderFd_, name.c_str(), &st, 0) != 0 || !S_ISREG(st.st_mode)) return false;
  size = static_cast<std::uint64_t>(st.st_size);
  return true;
}

FolderIndex::~FolderIndex() {
  if (folderFd_ >= 0) ::close(folderFd_);
}

std::string_view FolderIndex::FileFor(std::string_view name) const {
  const std::uint32_t at = FindAsDos(name);
  return at != kNone && RegularAt(at) ? NameAt(at) : std::string_view();
}

OnDisk FolderIndex::Look(std::string_view name, std::string_view& hostName) const {
  hostName = {};
  const std::uint32_t at = FindAsDos(name);
  if (at == kNone) return whole_ ? OnDisk::No : OnDisk::Unknown;
  if (UnknownAt(at)) return OnDisk::Unknown;
  if (!RegularAt(at)) return OnDisk::No;
  hostName = NameAt(at);
  return OnDisk::Yes;
}

}  // namespace vortel::platform
