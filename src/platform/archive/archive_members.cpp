#include "platform/archive/archive_members.h"

#include <archive.h>
#include <archive_entry.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <locale.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <system_error>
#include <unordered_map>
#include <utility>

#include "platform/cp437.h"

namespace vortel::platform::archive {
namespace {

// libarchive, loaded when a board is first read from an archive and not
// before: it brings libxml2 and ICU with it, tens of megabytes mapped at
// every start, which a listing of a board's folder never needs (and which
// a run under a tight memory limit could not load).
#define VORTEL_ARCHIVE_CALLS(X)           \
  X(archive_entry_filetype)               \
  X(archive_entry_hardlink)               \
  X(archive_entry_is_encrypted)           \
  X(archive_entry_pathname)               \
  X(archive_entry_pathname_utf8)          \
  X(archive_entry_size)                   \
  X(archive_entry_size_is_set)            \
  X(archive_error_string)                 \
  X(archive_filter_bytes)                 \
  X(archive_filter_count)                 \
  X(archive_format_name)                  \
  X(archive_read_data)                    \
  X(archive_read_free)                    \
  X(archive_read_new)                     \
  X(archive_read_next_header)             \
  X(archive_read_open_filename)           \
  X(archive_read_set_options)             \
  X(archive_read_support_filter_bzip2)    \
  X(archive_read_support_filter_compress) \
  X(archive_read_support_filter_gzip)     \
  X(archive_read_support_filter_lzip)     \
  X(archive_read_support_filter_lzma)     \
  X(archive_read_support_filter_xz)       \
  X(archive_read_support_filter_zstd)     \
  X(archive_read_support_format_7zip)     \
  X(archive_read_support_format_cab)      \
  X(archive_read_support_format_cpio)     \
  X(archive_read_support_format_iso9660)  \
  X(archive_read_support_format_lha)      \
  X(archive_read_support_format_rar)      \
  X(archive_read_support_format_rar5)     \
  X(archive_read_support_format_tar)      \
  X(archive_read_support_format_zip)

struct Library {
#define X(name) decltype(&::name) name = nullptr;  // NOLINT(bugprone-macro-parentheses)
  VORTEL_ARCHIVE_CALLS(X)
#undef X
};

// Loads it once; false, with why, when it cannot be.
const Library* LoadLibrary(std::string& why) {
  static std::string failure;
  static const Library* const library = []() -> const Library* {
    void* handle = ::dlopen("libarchive.so.13", RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      const char* words = ::dlerror();
      failure = words != nullptr ? words : "libarchive.so.13 cannot be loaded";
      return nullptr;
    }
    static Library loaded;
    bool whole = true;
#define X(name)                                                              \
  loaded.name = reinterpret_cast<decltype(&::name)>(::dlsym(handle, #name)); \
  whole = whole && loaded.name != nullptr;
    VORTEL_ARCHIVE_CALLS(X)
#undef X
    if (!whole) {
      failure = "libarchive.so.13 lacks a call this program makes";
      return nullptr;
    }
    return &loaded;
  }();
  why = failure;
  return library;
}

// Only called once LoadLibrary has answered with it.
const Library& Lib() {
  std::string why;
  return *LoadLibrary(why);
}

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// The n-th, as words say it: "1st", "2nd", "13th".
std::string Nth(std::size_t n) {
  const std::size_t tens = n % 100;
  const char* suffix = "th";
  if (tens < 11 || tens > 13) {
    if (n % 10 == 1) suffix = "st";
    if (n % 10 == 2) suffix = "nd";
    if (n % 10 == 3) suffix = "rd";
  }
  return std::to_string(n) + suffix;
}

// A member's name in the board's code page. libarchive hands every name
// over in UTF-8 (the reading thread's locale is C.UTF-8 while it reads):
// one the archive holds as Unicode (ZIP's UTF-8 flag, 7z, Joliet, pax) as
// it is, one held as bytes taken as code page 437 (hdrcharset=CP437), as
// DOS wrote it. Back in code page 437, a byte name is its own bytes again.
std::string NameOf(::archive_entry* entry) {
  const char* name = Lib().archive_entry_pathname(entry);
  if (name == nullptr) name = Lib().archive_entry_pathname_utf8(entry);
  if (name == nullptr) return {};
  std::string cp437;
  if (Utf8ToCp437(name, cp437)) return cp437;
  return std::string(name);
}

// The name made plain: "/" between its parts, no "." part and no empty
// one. Empty, with why in problem, for a name never to be trusted: one
// with "..", an absolute one, one with a drive.
std::string PlainPath(std::string name, std::string& problem) {
  std::replace(name.begin(), name.end(), '\\', '/');
  if (!name.empty() && name.front() == '/') {
    problem = "an absolute path";
    return {};
  }
  std::string plain;
  std::size_t at = 0;
  bool first = true;
  while (at <= name.size()) {
    std::size_t end = name.find('/', at);
    if (end == std::string::npos) end = name.size();
    const std::string_view part(name.data() + at, end - at);
    at = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      problem = "\"..\" in its path";
      return {};
    }
    if (first && part.size() == 2 && part[1] == ':') {
      problem = "a drive in its path";
      return {};
    }
    first = false;
    if (!plain.empty()) plain += '/';
    plain.append(part);
  }
  return plain;
}

std::uint32_t Le(const std::uint8_t* at, int bytes) {
  std::uint32_t value = 0;
  for (int i = bytes; i-- > 0;) value = (value << 8) | at[i];
  return value;
}

// The first name in a ZIP's central directory that holds a NUL; none when
// no name does, or when the directory cannot be found
// where its end record says (libarchive read the archive: nothing more is
// asked of it here). Every read lies within the file and the directory.
std::optional<std::string> ZipNameWithNul(const std::string& path, std::uint64_t size) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  auto readAt = [fd](std::uint64_t at, std::size_t count, std::vector<std::uint8_t>& out) {
    out.resize(count);
    std::size_t got = 0;
    while (got < count) {
      const ssize_t n = ::pread(fd, out.data() + got, count - got, static_cast<off_t>(at + got));
      if (n <= 0) return false;
      got += static_cast<std::size_t>(n);
    }
    return true;
  };
  // The end record: 22 bytes and a comment of at most 65,535.
  const std::uint64_t tail = std::min<std::uint64_t>(size, 22 + 65535);
  std::vector<std::uint8_t> end;
  if (tail < 22 || !readAt(size - tail, static_cast<std::size_t>(tail), end)) return {};
  std::size_t record = end.size() - 22 + 1;
  while (record-- > 0 && Le(end.data() + record, 4) != 0x06054b50) {
  }
  if (record == SIZE_MAX) return {};
  std::uint64_t directorySize = Le(end.data() + record + 12, 4);
  std::uint64_t directoryAt = Le(end.data() + record + 16, 4);
  if (directoryAt == 0xFFFFFFFF || directorySize == 0xFFFFFFFF) {
    // ZIP64: the locator just before the end record names its own end record.
    const std::uint64_t locatorAt = size - tail + record;
    std::vector<std::uint8_t> locator;
    std::vector<std::uint8_t> end64;
    if (locatorAt < 20 || !readAt(locatorAt - 20, 20, locator) ||
        Le(locator.data(), 4) != 0x07064b50)
      return {};
    const std::uint64_t end64At =
        Le(locator.data() + 8, 4) | (std::uint64_t{Le(locator.data() + 12, 4)} << 32);
    if (end64At > size || size - end64At < 56 || !readAt(end64At, 56, end64) ||
        Le(end64.data(), 4) != 0x06064b50)
      return {};
    directorySize = Le(end64.data() + 40, 4) | (std::uint64_t{Le(end64.data() + 44, 4)} << 32);
    directoryAt = Le(end64.data() + 48, 4) | (std::uint64_t{Le(end64.data() + 52, 4)} << 32);
  }
  if (directoryAt > size || directorySize > size - directoryAt || directorySize > kInMemoryLimit)
    return {};
  std::vector<std::uint8_t> directory;
  if (!readAt(directoryAt, static_cast<std::size_t>(directorySize), directory)) return {};
  for (std::size_t at = 0; at + 46 <= directory.size();) {
    const std::uint8_t* entry = directory.data() + at;
    if (Le(entry, 4) != 0x02014b50) return {};
    const std::size_t nameLength = Le(entry + 28, 2);
    const std::size_t rest = nameLength + Le(entry + 30, 2) + Le(entry + 32, 2);
    if (directory.size() - at - 46 < rest) return {};
    const std::string_view name(reinterpret_cast<const char*>(entry + 46), nameLength);
    if (name.find('\0') != std::string_view::npos) return std::string(name);
    at += 46 + rest;
  }
  return {};
}

}  // namespace

int ExitCodeOf(Fault fault) {
  switch (fault) {
    case Fault::None:
      return 0;
    case Fault::NotAnArchive:
      return 20;
    case Fault::Damaged:
      return 21;
    case Fault::Encrypted:
      return 22;
    case Fault::TooLarge:
      return 23;
    case Fault::Unsafe:
      return 24;
    case Fault::NoLibrary:
      return 19;
  }
  return 21;
}

std::string Shown(std::string_view text) {
  std::string shown(text);
  for (char& c : shown) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  return shown;
}

bool IsCatalogueName(std::string_view path) {
  if (path.size() < 4) return false;
  const std::string_view end = path.substr(path.size() - 4);
  return end[0] == '.' && Upper(end[1]) == 'S' && Upper(end[2]) == 'L' && end[3] == '2';
}

MemberBytes::~MemberBytes() {
  if (mapped_ != nullptr) ::munmap(mapped_, mappedLength_);
}

// One pass over the archive: libarchive's handle, read-only, only the
// formats and compressions the README names (none run another program).
struct ArchiveMembers::Reader {
  ::archive* a = nullptr;
  locale_t before = nullptr;  // the thread's locale, given back at the end
  Reader() {
    // Names reach us in UTF-8 whatever the process's locale: in "C",
    // libarchive drops a UTF-8 name it cannot make ASCII.
    static const locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
    if (utf8 != nullptr) before = ::uselocale(utf8);
  }
  ~Reader() {
    if (a != nullptr) Lib().archive_read_free(a);
    if (before != nullptr) ::uselocale(before);
  }
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;
  int Open(const std::string& path) {
    std::string why;
    if (LoadLibrary(why) == nullptr) return ARCHIVE_FATAL;
    a = Lib().archive_read_new();
    if (a == nullptr) return ARCHIVE_FATAL;
    Lib().archive_read_support_format_zip(a);
    Lib().archive_read_support_format_lha(a);
    Lib().archive_read_support_format_7zip(a);
    Lib().archive_read_support_format_iso9660(a);
    Lib().archive_read_support_format_tar(a);
    Lib().archive_read_support_format_cab(a);
    Lib().archive_read_support_format_cpio(a);
    Lib().archive_read_support_format_rar(a);
    Lib().archive_read_support_format_rar5(a);
    Lib().archive_read_support_filter_gzip(a);
    Lib().archive_read_support_filter_bzip2(a);
    Lib().archive_read_support_filter_xz(a);
    Lib().archive_read_support_filter_lzma(a);
    Lib().archive_read_support_filter_lzip(a);
    Lib().archive_read_support_filter_zstd(a);
    Lib().archive_read_support_filter_compress(a);
    // Names held as bytes are code page 437's; an option no format of the
    // archive knows changes nothing.
    Lib().archive_read_set_options(a, "hdrcharset=CP437");
    return Lib().archive_read_open_filename(a, path.c_str(), std::size_t{1} << 16);
  }
  // libarchive's words in brackets after a space, or nothing when it has none.
  std::string Reason() const {
    const char* words = a != nullptr ? Lib().archive_error_string(a) : nullptr;
    return words != nullptr && *words != '\0' ? " (" + Shown(words) + ")" : std::string();
  }
  std::string Error() const {
    const char* words = a != nullptr ? Lib().archive_error_string(a) : nullptr;
    return words != nullptr ? Shown(words) : std::string("unknown error");
  }
};

ArchiveMembers::ArchiveMembers(std::string path) : path_(std::move(path)) { Scan(); }

bool ArchiveMembers::Fail(Fault fault, std::string words) {
  if (fault_ == Fault::None) {
    fault_ = fault;
    words_ = path_ + ": " + std::move(words);
  }
  return false;
}

bool ArchiveMembers::Scan() {
  struct stat st;
  if (::stat(path_.c_str(), &st) != 0) return Fail(Fault::NotAnArchive, std::strerror(errno));
  if (!S_ISREG(st.st_mode)) return Fail(Fault::NotAnArchive, "not a file");
  archiveSize_ = static_cast<std::uint64_t>(st.st_size);
  const std::uint64_t most = std::max(kExpansionFloor, archiveSize_ * kExpansionRatio);
  std::string why;
  if (LoadLibrary(why) == nullptr) {
    return Fail(Fault::NoLibrary, "archives are read through libarchive, which is not there (" +
                                      why + "); install libarchive13");
  }
  Reader reader;
  ++passes_;
  if (reader.Open(path_) != ARCHIVE_OK) {
    return Fail(Fault::NotAnArchive, "not an archive this program reads (" + reader.Error() + ")");
  }
  std::unordered_map<std::string, std::size_t> seen;
  for (std::size_t ordinal = 0;; ++ordinal) {
    ::archive_entry* entry = nullptr;
    const int r = Lib().archive_read_next_header(reader.a, &entry);
    if (r == ARCHIVE_EOF) break;
    if (r != ARCHIVE_OK && r != ARCHIVE_WARN) {
      if (ordinal == 0 && reader.Error().find("nrecognized") != std::string::npos) {
        return Fail(Fault::NotAnArchive,
                    "not an archive this program reads (" + reader.Error() + ")");
      }
      return Fail(Fault::Damaged, "the archive is damaged or cut short at its " + Nth(ordinal + 1) +
                                      " member" + reader.Reason());
    }
    if (ordinal == 0) {
      const char* name = Lib().archive_format_name(reader.a);
      format_ = name != nullptr ? name : "";
    }
    // What a compressed stream expands to, skipped members and all.
    if (Lib().archive_filter_count(reader.a) > 1 &&
        static_cast<std::uint64_t>(Lib().archive_filter_bytes(reader.a, 0)) > most) {
      return Fail(Fault::TooLarge, "the archive would expand past " +
                                       std::to_string(kExpansionRatio) +
                                       " times its size; it is not read");
    }
    Member member;
    member.ordinal = ordinal;
    const std::string name = NameOf(entry);
    std::string problem;
    member.path = PlainPath(name, problem);
    if (!problem.empty()) {
      return Fail(Fault::Unsafe,
                  "the member " + Shown(name) + " has " + problem + "; it is not read");
    }
    if (member.path.empty()) continue;  // the archive's own top folder
    const mode_t type = Lib().archive_entry_filetype(entry);
    if (type == AE_IFLNK) {
      return Fail(Fault::Unsafe, "the member " + Shown(member.path) +
                                     " is a link; links in a board's archive are not followed");
    }
    // A hard link, as tar keeps one, is a second name for a file before it
    // in the archive: the same bytes, read from that member. Never a path
    // of this host.
    std::size_t linkOf = SIZE_MAX;
    if (const char* hardlink = Lib().archive_entry_hardlink(entry)) {
      std::string target;
      if (!Utf8ToCp437(hardlink, target)) target = hardlink;
      std::string wrong;
      target = PlainPath(target, wrong);
      const auto found = seen.find(target);
      if (!wrong.empty() || found == seen.end() || members_[found->second].folder) {
        return Fail(Fault::Unsafe, "the member " + Shown(member.path) + " is a link to " +
                                       Shown(hardlink) + ", which is no file before it");
      }
      linkOf = members_[found->second].linkOf != SIZE_MAX ? members_[found->second].linkOf
                                                          : found->second;
    }
    if (type == AE_IFDIR) {
      member.folder = true;
    } else if (type != AE_IFREG && linkOf == SIZE_MAX) {
      return Fail(Fault::Unsafe, "the member " + Shown(member.path) + " is no file and no folder");
    }
    member.sizeKnown = Lib().archive_entry_size_is_set(entry) != 0;
    member.size =
        member.sizeKnown ? static_cast<std::uint64_t>(Lib().archive_entry_size(entry)) : 0;
    member.encrypted = Lib().archive_entry_is_encrypted(entry) != 0;
    if (member.size > kLargestMember) {
      return Fail(Fault::TooLarge, "the member " + Shown(member.path) + " is larger than 4 GiB");
    }
    const auto [it, fresh] = seen.emplace(member.path, members_.size());
    if (!fresh) {
      const Member& before = members_[it->second];
      if (before.folder && member.folder) continue;
      return Fail(Fault::Unsafe, "the archive holds " + Shown(member.path) + " twice, as its " +
                                     Nth(before.ordinal + 1) + " and " + Nth(ordinal + 1) +
                                     " members; a run would read the " + Nth(ordinal + 1) +
                                     ", so it reads neither");
    }
    if (linkOf != SIZE_MAX) {
      const Member& file = members_[linkOf];
      member.linkOf = linkOf;
      member.size = file.size;
      member.sizeKnown = file.sizeKnown;
      member.encrypted = file.encrypted;
      member.bytes = file.bytes;
    } else if (!member.folder && IsCatalogueName(member.path) && !ReadInto(reader, member)) {
      return false;
    }
    members_.push_back(std::move(member));
  }
  // libarchive ends a name at a NUL, so a ZIP name that holds one would be
  // read as a shorter name: its central directory is looked at for it.
  if (format_.rfind("ZIP", 0) == 0) {
    if (const auto withNul = ZipNameWithNul(path_, archiveSize_)) {
      return Fail(Fault::Unsafe,
                  "the member " + Shown(*withNul) + " has a NUL in its name; it is not read");
    }
  }
  return true;
}

bool ArchiveMembers::ReadInto(Reader& reader, Member& member) {
  if (member.encrypted) {
    return Fail(Fault::Encrypted,
                "the member " + Shown(member.path) + " is encrypted; it cannot be read");
  }
  const std::uint64_t most = std::max(kExpansionFloor, archiveSize_ * kExpansionRatio);
  auto bytes = std::make_shared<MemberBytes>();
  if (member.sizeKnown && expanded_ + member.size > most) {
    return Fail(Fault::TooLarge, "the members read would expand past " +
                                     std::to_string(kExpansionRatio) +
                                     " times the archive's size; it is not read");
  }
  if (member.sizeKnown && member.size <= kInMemoryLimit)
    return ReadKnownSize(reader, member, bytes);
  std::vector<std::uint8_t>& memory = bytes->memory_;
  int spill = -1;  // the temporary file, once the member is past memory
  std::uint64_t total = 0;
  auto fail = [&](Fault fault, std::string words) {
    if (spill >= 0) ::close(spill);
    return Fail(fault, std::move(words));
  };
  // A size not known, or past what is kept in memory: in steps, into
  // memory kept from the start (never regrown, so never held twice) and,
  // past kInMemoryLimit, on into a private temporary file.
  const std::size_t step = std::size_t{1} << 20;
  auto startSpill = [&]() {
    const char* tmp = std::getenv("TMPDIR");
    std::string name =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/vortel-member-XXXXXX";
    spill = ::mkstemp(name.data());
    if (spill < 0) return false;
    ::unlink(name.c_str());
    return true;
  };
  if (member.sizeKnown) {
    if (!startSpill()) return fail(Fault::TooLarge, "no temporary file for " + Shown(member.path));
    memory.resize(step);
  } else {
    memory.reserve(kInMemoryLimit + step);
  }
  for (;;) {
    if (spill < 0 && memory.size() - total < step) memory.resize(total + step);
    std::uint8_t* to = spill >= 0 ? memory.data() : memory.data() + total;
    const std::size_t room = spill >= 0 ? memory.size() : memory.size() - total;
    const la_ssize_t n = Lib().archive_read_data(reader.a, to, room);
    if (n < 0) {
      if (spill >= 0) ::close(spill);
      return FailedRead(reader, member);
    }
    if (n == 0) break;
    total += static_cast<std::uint64_t>(n);
    if (total > kLargestMember) {
      return fail(Fault::TooLarge, "the member " + Shown(member.path) + " is larger than 4 GiB");
    }
    if (expanded_ + total > most) {
      return fail(Fault::TooLarge, "the members read would expand past " +
                                       std::to_string(kExpansionRatio) +
                                       " times the archive's size; it is not read");
    }
    if (member.sizeKnown && total > member.size) {
      return fail(Fault::Damaged,
                  "the member " + Shown(member.path) + " is longer than its header says");
    }
    if (spill >= 0) {
      if (::write(spill, memory.data(), static_cast<std::size_t>(n)) != n)
        return fail(Fault::TooLarge, "no room for " + Shown(member.path) + " in a temporary file");
      continue;
    }
    if (total > kInMemoryLimit) {
      if (!startSpill())
        return fail(Fault::TooLarge, "no temporary file for " + Shown(member.path));
      if (::write(spill, memory.data(), total) != static_cast<ssize_t>(total))
        return fail(Fault::TooLarge, "no room for " + Shown(member.path) + " in a temporary file");
      memory.assign(std::size_t{1} << 20, 0);
      memory.shrink_to_fit();
    }
  }
  if (member.sizeKnown && total != member.size) {
    return fail(Fault::Damaged,
                "the member " + Shown(member.path) + " is shorter than its header says");
  }
  expanded_ += total;
  if (spill >= 0) {
    std::vector<std::uint8_t>().swap(memory);
    void* base = ::mmap(nullptr, total, PROT_READ, MAP_PRIVATE, spill, 0);
    ::close(spill);
    if (base == MAP_FAILED) return Fail(Fault::TooLarge, "cannot map " + Shown(member.path));
    bytes->mapped_ = base;
    bytes->mappedLength_ = total;
    bytes->data_ = static_cast<const std::uint8_t*>(base);
  } else {
    memory.resize(total);
    bytes->data_ = memory.data();
  }
  bytes->size_ = total;
  member.size = total;
  member.sizeKnown = true;
  member.bytes = std::move(bytes);
  return true;
}

// A fresh page costs the kernel more to hand out than inflating 4 KiB
// into it takes (three quarters of a 1,000,000-file board's listing from a
// ZIP went to it), so a thread takes a member's pages, in order, ahead of
// the reads that fill them, on another processor, from a member's first
// byte to its last. It changes no byte:
// MADV_POPULATE_WRITE only maps the pages.
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif
struct ArchiveMembers::Populating {
  std::atomic<bool> stop{false};
  std::thread thread;
};

void ArchiveMembers::StartPopulating(std::uint8_t* start, std::size_t length) {
  StopPopulating();
  populating_ = std::make_unique<Populating>();
  Populating& populating = *populating_;
  try {
    populating.thread = std::thread([&populating, start, length] {
      constexpr std::size_t kStep = std::size_t{2} << 20;
      for (std::size_t at = 0; at < length && !populating.stop; at += kStep) {
        if (::madvise(start + at, std::min(kStep, length - at), MADV_POPULATE_WRITE) != 0) return;
      }
    });
  } catch (const std::system_error&) {
    // No thread: the reads take the pages themselves.
  }
}

void ArchiveMembers::StopPopulating() {
  if (populating_ == nullptr) return;
  populating_->stop = true;
  if (populating_->thread.joinable()) populating_->thread.join();
  populating_.reset();
}

// Room for a member's bytes in the run's arenas: mappings of 64 MiB (or
// one member's size) on 2 MiB bounds, in large pages where the host has
// them, the members one after another. A mapping per member cost a page
// fault per 4 KiB, and on a board of many areas more than inflating them.
std::uint8_t* ArchiveMembers::Place(std::size_t size) {
  constexpr std::size_t kLargePage = std::size_t{2} << 20;
  constexpr std::size_t kArena = std::size_t{64} << 20;
  const std::size_t want = (std::max<std::size_t>(size, 1) + 63) / 64 * 64;
  if (arenas_.empty() || arenas_.back().length - arenas_.back().used < want) {
    const std::size_t length = std::max(kArena, (want + kLargePage - 1) / kLargePage * kLargePage);
    void* base = ::mmap(nullptr, length + kLargePage, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (base == MAP_FAILED) throw std::bad_alloc();
    Arena arena;
    arena.base = base;
    arena.mapped = length + kLargePage;
    const auto at = reinterpret_cast<std::uintptr_t>(base);
    arena.start = static_cast<std::uint8_t*>(base) + (kLargePage - at % kLargePage) % kLargePage;
    arena.length = length;
    ::madvise(arena.start, length, MADV_HUGEPAGE);
    arenas_.push_back(arena);
  }
  Arena& arena = arenas_.back();
  std::uint8_t* place = arena.start + arena.used;
  arena.used += want;
  return place;
}

ArchiveMembers::~ArchiveMembers() {
  StopPopulating();
  for (const Arena& arena : arenas_) ::munmap(arena.base, arena.mapped);
}

// A read that failed: an encrypted member says so only when its data is
// asked for, in libarchive's words.
bool ArchiveMembers::FailedRead(Reader& reader, const Member& member) {
  const std::string why = reader.Error();
  if (why.find("assphrase") != std::string::npos || why.find("ncrypt") != std::string::npos) {
    return Fail(Fault::Encrypted,
                "the member " + Shown(member.path) + " is encrypted; it cannot be read");
  }
  return Fail(Fault::Damaged,
              "the member " + Shown(member.path) + " cannot be read" + reader.Reason());
}

// A member of known size, read straight into its place: no copy as it
// grows, no zeroing first.
bool ArchiveMembers::ReadKnownSize(Reader& reader, Member& member,
                                   std::shared_ptr<MemberBytes>& bytes) {
  const std::size_t size = static_cast<std::size_t>(member.size);
  std::uint8_t* const to = Place(size);
  if (size >= (std::size_t{1} << 20)) StartPopulating(to, size);
  struct Stop {
    ArchiveMembers& members;
    ~Stop() { members.StopPopulating(); }
  } stopAtEnd{*this};
  std::size_t total = 0;
  while (total < size) {
    const la_ssize_t n = Lib().archive_read_data(reader.a, to + total, size - total);
    if (n < 0) return FailedRead(reader, member);
    if (n == 0) break;
    total += static_cast<std::size_t>(n);
  }
  // The end, where a checksum is compared: nothing more may come.
  std::uint8_t extra[1];
  const la_ssize_t n = Lib().archive_read_data(reader.a, extra, sizeof extra);
  if (n < 0) return FailedRead(reader, member);
  if (n > 0) {
    return Fail(Fault::Damaged,
                "the member " + Shown(member.path) + " is longer than its header says");
  }
  if (total != size) {
    return Fail(Fault::Damaged,
                "the member " + Shown(member.path) + " is shorter than its header says");
  }
  expanded_ += total;
  bytes->data_ = to;
  bytes->size_ = total;
  member.bytes = std::move(bytes);
  return true;
}

std::shared_ptr<MemberBytes> ArchiveMembers::Bytes(std::size_t index) {
  if (index >= members_.size()) return nullptr;
  if (members_[index].linkOf != SIZE_MAX) index = members_[index].linkOf;
  if (!ReadMembers({index})) return nullptr;
  return members_[index].bytes;
}

bool ArchiveMembers::ReadMembers(std::vector<std::size_t> indices) {
  if (fault_ != Fault::None) return false;
  for (std::size_t& index : indices) {
    if (index < members_.size() && members_[index].linkOf != SIZE_MAX)
      index = members_[index].linkOf;
  }
  std::erase_if(indices, [this](std::size_t index) {
    return index >= members_.size() || members_[index].folder || members_[index].bytes != nullptr;
  });
  if (indices.empty()) return true;
  std::sort(indices.begin(), indices.end(), [this](std::size_t a, std::size_t b) {
    return members_[a].ordinal < members_[b].ordinal;
  });
  Reader reader;
  ++passes_;
  if (reader.Open(path_) != ARCHIVE_OK) {
    return Fail(Fault::Damaged, "the archive cannot be opened again" + reader.Reason());
  }
  std::size_t next = 0;
  for (std::size_t ordinal = 0; next < indices.size(); ++ordinal) {
    ::archive_entry* entry = nullptr;
    const int r = Lib().archive_read_next_header(reader.a, &entry);
    if (r != ARCHIVE_OK && r != ARCHIVE_WARN) {
      return Fail(Fault::Damaged, "the archive changed while it was read" + reader.Reason());
    }
    Member& member = members_[indices[next]];
    if (ordinal != member.ordinal) continue;
    if (!ReadInto(reader, member)) return false;
    ++next;
  }
  return true;
}

}  // namespace vortel::platform::archive
