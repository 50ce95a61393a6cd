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
#include <new>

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

// The size of the regular file name in the folder open as folderFd.
bool SizeAt(int folderFd, std::string_view name, std::uint64_t& size) {
  if (folderFd < 0) return false;
  // The index's names are not ended by a NUL; a host's are at most 255 bytes.
  char path[UINT8_MAX + 1];
  if (name.size() >= sizeof path) return false;
  std::memcpy(path, name.data(), name.size());
  path[name.size()] = '\0';
  struct stat st;
  if (::fstatat(folderFd, path, &st, 0) != 0 || !S_ISREG(st.st_mode)) return false;
  size = static_cast<std::uint64_t>(st.st_size);
  return true;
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
  // A folder's own size is at least what its names take here on the usual
  // file systems (each entry there holds its name and more): room made
  // once, where growing by doubling held the old names and their copy at
  // once. Room never filled is never touched, so costs no memory; room
  // refused (a host that promises no memory it has not got) leaves the
  // names to grow as they come.
  struct stat folderStat;
  if (::fstat(dirFd, &folderStat) == 0 && folderStat.st_size > 0) {
    try {
      names_.reserve(static_cast<std::size_t>(std::min<off_t>(folderStat.st_size, UINT32_MAX)));
    } catch (const std::bad_alloc&) {
    }
  }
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
  // Only a small folder's spare room is given back: the copy it takes
  // would double a large one's names for a moment.
  if (names_.size() < (1u << 20)) names_.shrink_to_fit();
  // Three slots a name at most four: a table of any length (a power of
  // two doubled it for some counts), a quarter of it free so that a
  // probe ends within a few slots.
  const std::size_t capacity = std::max<std::size_t>(16, count_ + count_ / 3 + 1);
  slots_.assign(capacity, 0);
  // The slots are filled kAhead names behind their hashing, each slot
  // asked for when its hash is made: a table of millions of names lies far
  // beyond the caches, and a slot read the moment it is known waits on
  // memory every time.
  constexpr std::size_t kAhead = 16;
  std::uint64_t hashes[kAhead];
  std::uint32_t places[kAhead];
  std::size_t made = 0;
  auto put = [&](std::size_t k) {
    const std::uint64_t hash = hashes[k % kAhead];
    std::size_t slot = HomeSlot(hash);
    while (slots_[slot] != 0) slot = slot + 1 == capacity ? 0 : slot + 1;
    slots_[slot] = (hash & 0xFFFFFFFF00000000ull) | (places[k % kAhead] + 1);
  };
  for (std::size_t at = 0; at < names_.size(); ++made) {
    const std::string_view name = NameAt(static_cast<std::uint32_t>(at));
    if (!name.empty()) firsts_.set(static_cast<unsigned char>(dos::Upper(name[0])));
    if (made >= kAhead) put(made - kAhead);
    const std::uint64_t hash = FoldedHash(name);
    __builtin_prefetch(&slots_[HomeSlot(hash)], 1);
    hashes[made % kAhead] = hash;
    places[made % kAhead] = static_cast<std::uint32_t>(at);
    at += kEntryHead + name.size();
  }
  for (std::size_t k = made > kAhead ? made - kAhead : 0; k < made; ++k) put(k);
}

std::uint32_t FolderIndex::Find(std::string_view name) const {
  if (slots_.empty()) return kNone;
  const std::uint64_t hash = FoldedHash(name);
  const std::uint64_t tag = hash & 0xFFFFFFFF00000000ull;
  std::uint32_t least = kNone;
  const std::size_t capacity = slots_.size();
  for (std::size_t slot = HomeSlot(hash); slots_[slot] != 0;
       slot = slot + 1 == capacity ? 0 : slot + 1) {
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
  return SizeAt(folderFd_, NameAt(entry), size);
}

FolderIndex::Sizes::Sizes(const FolderIndex& index) : index_(index) {
  if (!index.listed_ && index.folderFd_ >= 0) {
    fd_ = ::open(index.folder_.empty() ? "." : index.folder_.c_str(),
                 O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  }
}

FolderIndex::Sizes::~Sizes() {
  if (fd_ >= 0) ::close(fd_);
}

bool FolderIndex::Sizes::SizeOf(std::uint32_t entry, std::uint64_t& size) const {
  // A folder that could not be opened again is asked through the shared one.
  if (fd_ < 0) return index_.SizeOf(entry, size);
  return SizeAt(fd_, index_.NameAt(entry), size);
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
