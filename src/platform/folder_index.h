// The names in one host folder, read once, for asking many times whether a
// file of a DOS name is there: a listing that shows which files are on disk
// asks once per file, and reading the folder for each would cost a pass
// over the folder per file.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/dos_name_rules.h"
#include "platform/on_disk.h"

namespace vortel::platform {

class FolderIndex {
 public:
  // Reads the folder (the current one for ""); a folder that cannot be
  // read holds nothing, and error() says why.
  explicit FolderIndex(const std::string& folder);
  // The same, where a symbolic link is taken only when inside(the place
  // it leads to, made canonical) says that place is the board's; any other
  // is a link out, never followed or sized, and a name it holds is unknown.
  using Inside = std::function<bool(const std::string& canonical)>;
  FolderIndex(const std::string& folder, const Inside& inside);
  // A folder left unread, since it lies out of the board: every name in it
  // is unknown.
  struct Unread {};
  FolderIndex(const std::string& folder, Unread /*unread*/)
      : folder_(folder), whole_(false), outside_(true) {}
  // A folder that is no host folder (one inside an archive), given whole:
  // its names, whether each is a regular file, and each file's size.
  struct Listed {
    std::string name;
    bool regular = false;
    std::uint64_t size = 0;
    bool sizeKnown = false;
  };
  FolderIndex(std::string folder, const std::vector<Listed>& entries);

  // Whether name means a regular file here, as the DOS names are looked up:
  // the spelling given, else its first case variant in byte order; then
  // the same for the name cut to 8.3. The first of these that is in the
  // folder decides, whatever it is.
  bool HoldsFile(std::string_view name) const;
  // The same, and the host's spelling of the file it found ("" when none).
  std::string_view FileFor(std::string_view name) const;

  // The same as an answer that may be unknown: when the folder could not be
  // read, or not to its end, a name not in it may still be there; and a
  // link whose end could not be examined may lead to a file.
  OnDisk Look(std::string_view name, std::string_view& hostName) const;
  // Whether Look can find any entry for name: false when no entry begins
  // with name's first byte in either case (a name cut to 8.3 begins as the
  // name does), and Look would then answer Unfound(). Told from one bit, so
  // that a folder holding none of a catalogue's names costs no look-up.
  bool MayFind(std::string_view name) const {
    return !name.empty() && firsts_.test(static_cast<unsigned char>(dos::Upper(name[0])));
  }
  OnDisk Unfound() const { return whole_ ? OnDisk::No : OnDisk::Unknown; }
  // The errno of the first failure met while reading the folder, or 0.
  int error() const { return error_; }
  // Whether the folder was read to its end: a name not in it is not there.
  bool whole() const { return whole_; }
  // Whether it was left unread as out of the board.
  bool outside() const { return outside_; }

  std::size_t size() const { return count_; }

  // For an audit of the folder against the catalogues that list its files.
  // An entry is named by a number that stays its own while the index lives.
  static constexpr std::uint32_t kNoEntry = UINT32_MAX;
  // The regular file a listed name means, found as FileFor finds it.
  std::uint32_t EntryFor(std::string_view name) const;
  std::string_view NameOf(std::uint32_t entry) const { return NameAt(entry); }
  // A mark per entry, 0 until one is set: which catalogue claimed it.
  static constexpr std::uint8_t kLastMark = 63;
  std::uint8_t MarkOf(std::uint32_t entry) const {
    return static_cast<std::uint8_t>(static_cast<unsigned char>(names_[entry + 1]) >> 2);
  }
  void SetMark(std::uint32_t entry, std::uint8_t mark) {
    names_[entry + 1] = static_cast<char>((mark << 2) | (names_[entry + 1] & kKindBits));
  }
  // A link out of the board that a listed name means, found as EntryFor
  // finds a file, or kNoEntry; its mark is kept as a file's is.
  std::uint32_t LinkOutFor(std::string_view name) const;
  // Where a link out leads, as the host gave it.
  const std::string& LinkTarget(std::uint32_t entry) const;
  // each(entry) for every link out, in the order the folder was read.
  template <class Each>
  void ForEachLinkOut(Each&& each) const {
    for (const auto& link : linksOut_) each(link.first);
  }
  std::size_t LinksOut() const { return linksOut_.size(); }
  // Opens the folder for SizeOf, on one thread before any asks; false when
  // it cannot be opened.
  bool OpenForSizes();
  // The size of an entry's file on disk, from any thread once the folder is
  // open; false when it cannot be told.
  bool SizeOf(std::uint32_t entry, std::uint64_t& size) const;
  // The same through a folder opened for one thread alone: threads that
  // ask through one open folder wait on each other for it in the kernel.
  class Sizes {
   public:
    explicit Sizes(const FolderIndex& index);
    ~Sizes();
    Sizes(const Sizes&) = delete;
    Sizes& operator=(const Sizes&) = delete;
    bool SizeOf(std::uint32_t entry, std::uint64_t& size) const;

   private:
    const FolderIndex& index_;
    int fd_ = -1;
  };
  // Asks for what a look-up of name reads (its table slot), or an entry
  // (its name and mark), to be fetched into the cache: a run of look-ups
  // asks a few ahead, where each would wait on memory in turn.
  void PrefetchFor(std::string_view name) const {
    if (!slots_.empty()) __builtin_prefetch(&slots_[HomeSlot(FoldedHash(name))]);
  }
  void PrefetchEntry(std::uint32_t entry) const { __builtin_prefetch(names_.data() + entry); }
  // each(entry) for every regular file, in the order the folder was read.
  template <class Each>
  void ForEachFile(Each&& each) const {
    for (std::size_t at = 0; at < names_.size();) {
      const auto entry = static_cast<std::uint32_t>(at);
      if (RegularAt(entry)) each(entry);
      at += kEntryHead + static_cast<unsigned char>(names_[at]);
    }
  }
  ~FolderIndex();
  FolderIndex(const FolderIndex&) = delete;
  FolderIndex& operator=(const FolderIndex&) = delete;
  // The folder as it was read.
  const std::string& folder() const { return folder_; }

 private:
  // An entry is its place in names_: a byte of length, a byte whose two
  // low bits say what it is (1 a regular file, 2 a link whose end could not
  // be examined, 3 a link out of the board) and whose six above them hold
  // the audit's mark, then the
  // name; so a question reads one place besides the table's slot.
  static constexpr int kKindBits = 3;
  static constexpr std::size_t kEntryHead = 2;
  // The entry the name means (its place in names_), or kNone: the exact
  // spelling, else the least case variant in byte order.
  static constexpr std::uint32_t kNone = UINT32_MAX;
  std::uint32_t Find(std::string_view name) const;
  std::string_view NameAt(std::uint32_t at) const {
    return {names_.data() + at + kEntryHead, static_cast<unsigned char>(names_[at])};
  }
  bool RegularAt(std::uint32_t at) const { return (names_[at + 1] & kKindBits) == 1; }
  bool UnknownAt(std::uint32_t at) const { return (names_[at + 1] & kKindBits) >= 2; }
  bool LinkOutAt(std::uint32_t at) const { return (names_[at + 1] & kKindBits) == 3; }
  void Read(const Inside* inside);
  std::uint32_t FindAsDos(std::string_view name) const;
  static std::uint64_t FoldedHash(std::string_view name);
  // Where a hash's probe starts: its low half scaled to the table (the high
  // half is kept in the slot), the table being of any length below 2^32.
  std::size_t HomeSlot(std::uint64_t hash) const {
    return static_cast<std::size_t>(((hash & 0xFFFFFFFFull) * slots_.size()) >> 32);
  }

  // Fills the table from names_, once they are all in.
  void MakeSlots();

  std::string folder_;
  int folderFd_ = -1;    // opened for the sizes
  bool listed_ = false;  // given whole: sizes come from listedSizes_
  std::vector<std::pair<std::uint32_t, std::uint64_t>> listedSizes_;  // by entry, rising
  int error_ = 0;
  bool whole_ = true;     // read to its end
  bool outside_ = false;  // left unread, out of the board
  std::string names_;
  std::size_t count_ = 0;
  std::vector<std::pair<std::uint32_t, std::string>> linksOut_;  // entry, where it leads
  // Open addressing by the hash of the upper-cased name. A slot holds the
  // hash's high half and the entry's place + 1 (0: a free slot), so that a
  // question reads the entries of its own name only: under 11 bytes a name
  // in the table at three quarters' load, and the entries themselves.
  std::vector<std::uint64_t> slots_;
  std::bitset<256> firsts_;  // the first bytes of the entries, upper case
};

}  // namespace vortel::platform
