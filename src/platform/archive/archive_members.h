// The members of a board's archive (ZIP, LZH, 7z, ISO 9660, tar, CAB ...),
// read through libarchive: the table of every member, checked once when the
// archive is opened, and the bytes of the members a run reads. The archive
// is only ever read; no member name is ever used as a path on this host.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace vortel::platform::archive {

// Why an archive cannot be read, each with an exit code of its own
// (README, "Exit codes").
enum class Fault {
  None,
  NotAnArchive,  // no format libarchive reads, or no file at all
  Damaged,       // cut short, a CRC or checksum that does not match, a read error
  Encrypted,     // a member the run reads is encrypted
  TooLarge,      // a member over 4 GiB, or an expansion past the limit
  Unsafe,        // a name with "..", an absolute one, a NUL; a link; a name twice
  NoLibrary,     // libarchive is not installed
};
int ExitCodeOf(Fault fault);

// A member at most this large is read into memory; a larger one goes to a
// private temporary file, removed as soon as it is made, and is mapped.
inline constexpr std::uint64_t kInMemoryLimit = std::uint64_t{256} << 20;
// DOS's limit on a file's size.
inline constexpr std::uint64_t kLargestMember = 0xFFFFFFFFull;
// What the members read may expand to, in all: this many times the
// archive's own size, or kExpansionFloor, whichever is more. Deflate alone
// reaches about 1,030 to 1; a catalogue, even one of blank records, far less.
inline constexpr std::uint64_t kExpansionRatio = 250;
inline constexpr std::uint64_t kExpansionFloor = std::uint64_t{64} << 20;

// The bytes of a member read: in the archive's arenas, in memory of its
// own, or mapped from a temporary file. Those in the arenas live as long as
// the ArchiveMembers they came from.
class MemberBytes {
 public:
  MemberBytes() = default;
  ~MemberBytes();
  MemberBytes(const MemberBytes&) = delete;
  MemberBytes& operator=(const MemberBytes&) = delete;
  const std::uint8_t* data() const { return data_; }
  std::uint64_t size() const { return size_; }

 private:
  friend class ArchiveMembers;
  std::vector<std::uint8_t> memory_;
  void* mapped_ = nullptr;
  std::uint64_t mappedLength_ = 0;
  const std::uint8_t* data_ = nullptr;
  std::uint64_t size_ = 0;
};

struct Member {
  // The path inside the archive, "/" between folders, in the board's code
  // page: UTF-8 names (ZIP's flag, 7z, Joliet, pax) made code page 437
  // where they can be, other names taken as code page 437 bytes.
  std::string path;
  bool folder = false;
  bool sizeKnown = false;
  std::uint64_t size = 0;
  bool encrypted = false;
  std::size_t ordinal = 0;  // its place in the archive, from 0
  // For a hard link, the member whose bytes it names; SIZE_MAX otherwise.
  std::size_t linkOf = SIZE_MAX;
  std::shared_ptr<MemberBytes> bytes;  // once read
};

class ArchiveMembers {
 public:
  // Reads the table of the archive at path and, in the same pass, the
  // bytes of every member whose name ends in ".SL2" in any letter case:
  // the catalogues a listing reads. On a fault, fault() says which and
  // words() what, and the table is not to be used.
  explicit ArchiveMembers(std::string path);
  ~ArchiveMembers();
  ArchiveMembers(const ArchiveMembers&) = delete;
  ArchiveMembers& operator=(const ArchiveMembers&) = delete;

  Fault fault() const { return fault_; }
  const std::string& words() const { return words_; }
  const std::vector<Member>& members() const { return members_; }
  const std::string& path() const { return path_; }
  // The archive's format as libarchive names it ("ZIP 2.0 (deflation)").
  const std::string& format() const { return format_; }

  // The bytes of member index, read once (another pass over the archive for
  // a member not read with the table); null on a fault, with fault() and
  // words() set.
  std::shared_ptr<MemberBytes> Bytes(std::size_t index);
  // The bytes of every member of indices not read yet, in one more pass
  // over the archive; false on a fault.
  bool ReadMembers(std::vector<std::size_t> indices);
  // How many passes over the archive were made: one for the table, one for
  // each member read after it. For tests.
  std::size_t passes() const { return passes_; }

 private:
  struct Reader;
  bool Scan();
  bool ReadInto(Reader& reader, Member& member);
  bool FailedRead(Reader& reader, const Member& member);
  bool ReadKnownSize(Reader& reader, Member& member, std::shared_ptr<MemberBytes>& bytes);
  bool Fail(Fault fault, std::string words);

  // The mappings that members of known size are read into.
  struct Arena {
    void* base = nullptr;
    std::size_t mapped = 0;
    std::uint8_t* start = nullptr;  // base on a large page's bound
    std::size_t length = 0;
    std::size_t used = 0;
  };
  std::uint8_t* Place(std::size_t size);
  // The thread that takes a member's pages ahead of the reads into them.
  void StartPopulating(std::uint8_t* start, std::size_t length);
  void StopPopulating();
  struct Populating;
  std::unique_ptr<Populating> populating_;

  std::vector<Arena> arenas_;
  std::string path_;
  std::uint64_t archiveSize_ = 0;
  std::uint64_t expanded_ = 0;  // bytes of members read so far
  std::vector<Member> members_;
  std::string format_;
  Fault fault_ = Fault::None;
  std::string words_;
  std::size_t passes_ = 0;
};

// A name or libarchive's words as a console line may show them: a
// member's name is the archive's data, and a control byte in it (a line
// end, an escape) must not reach the console as it is.
std::string Shown(std::string_view text);

// Whether a member's name ends in ".SL2", in any letter case.
bool IsCatalogueName(std::string_view path);

}  // namespace vortel::platform::archive
