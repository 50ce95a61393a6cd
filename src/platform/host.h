// The host services the run needs, in place of DOS's: files, the clock and
// the console. Each is an interface so a test can run the program in-process
// against files in memory, a fixed clock or injected faults.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host_status.h"
#include "platform/on_disk.h"
#include "support/calendar.h"
#include "support/run_stop.h"
#include "support/settings.h"

namespace vortel::platform {

using FileHandle = int;
inline constexpr FileHandle kNoFile = -1;

// What a room's call answers, in place of a DOS error, where this host has
// no way to do it at all: said, never a 0 that did nothing. The caller
// decides what the run does without it.
inline constexpr int kNotSupported = -6;

// Every call returns 0 or a DOS error number (platform/dos_error.h); the
// calls of the outputs return it as a HostStatus, with the host's words.
// Answers FindFile for the files of one folder from any thread, for as long
// as its file system lives: for the walks beside the run's own.
class FolderFinder {
 public:
  virtual ~FolderFinder() = default;
  enum class Answer { Found, NotFound, Unknown, AskTheHost };
  // As FindFileIn(folder, fileName); AskTheHost for a name that only
  // FindFileIn can answer (one that holds a separator, say).
  virtual Answer Find(std::string_view fileName, std::string& boardPath) const = 0;
};

class FolderIndex;
class FolderNames;

// The file system comes in rooms, one interface a role, so that a reader of
// a caller sees which of the host's jobs it uses:
//   CatalogueReader  opens the board's files and reads them forward;
//   CatalogueViews   the faster ways to the same bytes: reads at a
//                    position, gathered fields, mappings;
//   ListingTarget    the listing: made, written, put in place, and kept
//                    from overwriting a file the run reads;
//   SiteFolder       the pages of a site, in a folder of their own;
//   NameFinder       whether a board's file is on disk, and where;
//   HostNotes        the host's notes: its current folder, what a name
//                    stands for, a set-up note.
// A failed output call's words come back with its number (HostStatus).
// FileSystem is all of them at once, as a run is given it.

class CatalogueReader {
 public:
  virtual ~CatalogueReader() = default;
  // An existing regular file, read-only, so a board that keeps it open is
  // never blocked and read-only media still list.
  [[nodiscard]] virtual int OpenData(const std::string& name, FileHandle& handle) = 0;
  // A text file for reading; an empty name is standard input.
  [[nodiscard]] virtual int OpenText(const std::string& name, FileHandle& handle) = 0;
  [[nodiscard]] virtual int Seek(FileHandle handle, std::uint64_t position) = 0;
  // Reads up to count bytes; got says how many came (fewer only at the end).
  [[nodiscard]] virtual int Read(FileHandle handle, void* buffer, std::size_t count,
                                 std::size_t& got) = 0;
  // For a file read forward with Read: when the next byte lies in a hole
  // (a sparse file's unwritten run, which reads as NUL bytes), moves on to
  // the next byte written, or to the end, and says true; false, having
  // moved nowhere, when there is no hole there or the host cannot tell.
  virtual bool SkipHole(FileHandle /*handle*/) { return false; }
  // The size of an open data file, for bounding walks.
  [[nodiscard]] virtual int Size(FileHandle handle, std::uint64_t& size) = 0;
  // Closes any handle the file system gave, whatever room opened it.
  virtual int Close(FileHandle handle) = 0;
};

class CatalogueViews {
 public:
  virtual ~CatalogueViews() = default;
  // Reads up to count bytes from position on in one call; got as for Read.
  // Where a host has this, data files are read through a window of blocks;
  // where it has not (the default says kNoPositionalRead), record by record,
  // one seek and one read each, as a host that counts or fails calls expects.
  static constexpr int kNoPositionalRead = -1;
  [[nodiscard]] virtual int ReadAt(FileHandle /*handle*/, std::uint64_t /*position*/,
                                   void* /*buffer*/, std::size_t /*count*/, std::size_t& got) {
    got = 0;
    return kNoPositionalRead;
  }
  // Copies fieldSize bytes at fieldOffset of each of count records of
  // recordLength bytes from position on into out, one field after another,
  // without reading the rest of the records: a walk down a long chain needs
  // only the links. 0 only when every record lies wholly within the file
  // and every field came; on any other answer out is undefined and the
  // records are read whole. Hosts without it say kNoGather.
  static constexpr int kNoGather = -2;
  [[nodiscard]] virtual int GatherAt(FileHandle /*handle*/, std::uint64_t /*position*/,
                                     std::size_t /*recordLength*/, std::size_t /*count*/,
                                     std::size_t /*fieldOffset*/, std::size_t /*fieldSize*/,
                                     void* /*out*/) {
    return kNoGather;
  }
  // All of an open data file's bytes, read-only, as long as the handle is
  // open: a walk then uses a record's bytes where they lie. The bytes are
  // read through the guard of platform/bus_guard.h, since the file may
  // be cut short under the view. Hosts without it, and files that are
  // cheaper to read than to map, say kNoMapping; on any other error the
  // file is read as without.
  static constexpr int kNoMapping = -3;
  struct DataView {
    const std::uint8_t* bytes = nullptr;
    std::uint64_t size = 0;  // the file's size when it was mapped
  };
  [[nodiscard]] virtual int MapData(FileHandle /*handle*/, DataView& view) {
    view = {};
    return kNoMapping;
  }
  // How a walk is about to go through a mapped file: forwards through it,
  // from record to record at random, through every page of it, or from its
  // end towards its start.
  enum class Access { Forward, Scattered, Whole, Backward };
  virtual void AdviseData(FileHandle /*handle*/, Access /*access*/) {}
};

class ListingTarget {
 public:
  virtual ~ListingTarget() = default;
  // The listing, created or emptied; an empty name is standard output. A
  // host may write a named file beside it and put it in its place when the
  // listing is closed, so that readers never see half a listing.
  virtual HostStatus CreateListing(const std::string& name, FileHandle& handle) = 0;

  // What an open answers, in place of a DOS error, when the listing would
  // overwrite a file the run reads: the file being opened is the listing's
  // target, or the listing's target is a file read already. Nothing is
  // opened and the target is left as it was; ClashingInput names the input
  // as the run named it. Hosts that cannot tell files apart never answer it.
  static constexpr int kOverwritesInput = -4;
  virtual std::string ClashingInput() { return {}; }
  // The names of the files the run may still read, for a host that must
  // be sure, before it makes or empties an output, that the output is none
  // of them: called at most once, from the first CreateListing or
  // CreateInFolder, and only then.
  struct PossibleInput {
    std::string name;
    bool text;  // opened as OpenText opens it, else as OpenData
  };
  using PossibleInputs = std::vector<PossibleInput>;
  // By value, so that a host that keeps it can move it in.
  // NOLINTNEXTLINE(performance-unnecessary-value-param)
  virtual void ExpectInputs(std::function<PossibleInputs()> /*names*/) {}
  // The board's uploads, which no output takes the place of either: the
  // DOS path each area puts before its files' names, and the name an
  // area's catalogue lists a file of a host name by (in any letter case,
  // as the host spells it), "" when it lists none. Asked only of an output
  // that lies in an area's folder.
  struct Uploads {
    std::vector<std::string> areaPaths;
    std::function<std::string(std::size_t area, const std::string& hostName)> listed;
  };
  // NOLINTNEXTLINE(performance-unnecessary-value-param)
  virtual void ExpectUploads(Uploads /*uploads*/) {}
  // For runs that write many listings into one folder (a collection's
  // --out-dir): that folder's names, read once and shared, so that each
  // listing's letter-case look-up reads no folder. Hosts without the
  // look-up leave it unused.
  // NOLINTNEXTLINE(performance-unnecessary-value-param)
  virtual void ShareFolderNames(std::shared_ptr<FolderNames> /*names*/) {}
  // Why the clash's file may not be overwritten, after its name.
  virtual std::string ClashingWhy() { return "which this run reads"; }

  // Whether a listing handle writes beside its target and puts it in
  // place only at Close; Abandon closes it without doing so, and the
  // target keeps its old bytes, or stays absent.
  virtual bool ReplacesAtClose(FileHandle /*handle*/) { return false; }
  virtual void Abandon(FileHandle handle) = 0;
  // Writes all of data or fails.
  virtual HostStatus Write(FileHandle handle, const void* data, std::size_t count) = 0;
  // Closes a handle this room or SiteFolder gave, putting a listing
  // written beside its target in place.
  virtual HostStatus CloseOutput(FileHandle handle) = 0;
  // Whether an open listing handle is a terminal.
  virtual bool IsTerminal(FileHandle handle) = 0;
  // Whether an open listing handle wants UTF-8 rather than code page 437:
  // a terminal under a UTF-8 locale.
  virtual bool TakesUtf8(FileHandle /*handle*/) { return false; }
};

// One file of a set of pages the run writes: name (a plain file name,
// never a path) in folder, which is made when it is missing. A file of
// that name that the run did not write before (its first bytes are not
// mark) is left as it is and the answer is access denied, so a page
// never replaces a file that is not one; so is a link in its place. A
// file the run reads is not emptied: the answer is kOverwritesInput.
class SiteFolder {
 public:
  virtual ~SiteFolder() = default;
  virtual HostStatus CreateInFolder(const std::string& folder, const std::string& name,
                                    std::string_view mark, FileHandle& handle) = 0;
  // ReplaceInFolder is CreateInFolder with the old file left in place
  // until the close puts the new one over it.
  virtual HostStatus ReplaceInFolder(const std::string& folder, const std::string& name,
                                     std::string_view mark, FileHandle& handle) {
    return CreateInFolder(folder, name, mark, handle);
  }

  // A site that readers only ever see whole. StageInFolder is
  // ReplaceInFolder whose close leaves the new file staged: written under
  // a temporary name beside its place (".NAME.vortel-XXXXXX"), seen by no
  // reader. PatchStaged writes bytes over a staged file at offset.
  // PublishStaged puts one staged file over its place, the old one kept
  // aside until ForgetReplaced; RevertPublished puts the old one back (or
  // removes the new one where there was none). DiscardStaged removes every
  // temporary not yet published. A host without them writes in place,
  // and has nothing to patch: PatchStaged says kNotSupported.
  virtual HostStatus StageInFolder(const std::string& folder, const std::string& name,
                                   std::string_view mark, FileHandle& handle) {
    return CreateInFolder(folder, name, mark, handle);
  }
  virtual HostStatus PatchStaged(const std::string& /*folder*/, const std::string& /*name*/,
                                 std::uint64_t /*offset*/, std::string_view /*bytes*/) {
    return kNotSupported;
  }
  virtual HostStatus PublishStaged(const std::string& /*folder*/, const std::string& /*name*/) {
    return 0;
  }
  virtual void RevertPublished(const std::string& /*folder*/, const std::string& /*name*/) {}
  virtual void ForgetReplaced() {}
  virtual void DiscardStaged() {}

  // The lock that keeps two runs from writing one site at once: a marked
  // file in folder, held until the process ends. kLockBusy when another
  // process holds it and wait is false; with wait, the call returns once
  // the lock is taken. A host that no other process writes through has
  // nothing to lock against: 0.
  static constexpr int kLockBusy = -5;
  virtual HostStatus LockFolder(const std::string& /*folder*/, std::string_view /*mark*/,
                                bool /*wait*/) {
    return 0;
  }

  // The rest never follow a link: the first bytes (at most max) of a file
  // of the set; a new, empty folder (one that exists already is an error);
  // a folder renamed to a name that is free; the folders and the regular
  // files in a folder; a file removed when it starts with one of the marks
  // (an empty mark: whatever it holds) or is empty and emptyToo; and the files of a folder that
  // start with one of the marks removed, then the folder when that leaves it empty.
  virtual std::string ReadHeadInFolder(const std::string& /*folder*/, const std::string& /*name*/,
                                       std::size_t /*max*/) {
    return {};
  }
  virtual HostStatus MakeFreshFolder(const std::string& /*path*/) { return kNotSupported; }
  // A new file in a folder this run made with MakeFreshFolder, which
  // therefore holds nothing but what the run put there: none of the
  // checks of CreateInFolder are needed. A file of that name is an error.
  virtual HostStatus CreateInFreshFolder(const std::string& folder, const std::string& name,
                                         std::string_view mark, FileHandle& handle) {
    return CreateInFolder(folder, name, mark, handle);
  }
  // What a thread beside the run's may make in such a folder while the run
  // uses the host, touching nothing the run's thread uses: a folder (name
  // empty), or a whole file, its bytes given as the writes that make it.
  // Only where MakesFreshBeside says the host can; else kNotSupported.
  virtual bool MakesFreshBeside() const { return false; }
  virtual HostStatus MakeFreshBeside(const std::string& /*folder*/, const std::string& /*name*/,
                                     const std::vector<std::string_view>& /*writes*/) {
    return kNotSupported;
  }
  virtual HostStatus RenameFolder(const std::string& /*from*/, const std::string& /*to*/) {
    return kNotSupported;
  }
  struct Folder {
    std::string name;
    std::int64_t modified = 0;  // seconds since 1970, on the file system's clock
  };
  virtual std::vector<Folder> FoldersIn(const std::string& /*path*/) { return {}; }
  virtual std::vector<std::string> FilesIn(const std::string& /*path*/) { return {}; }
  virtual bool RemoveMarkedFile(const std::string& /*folder*/, const std::string& /*name*/,
                                const std::vector<std::string_view>& /*marks*/, bool /*emptyToo*/) {
    return false;
  }
  virtual void RemoveMarkedFolder(const std::string& /*path*/,
                                  const std::vector<std::string_view>& /*marks*/) {}
  // A folder this run made with MakeFreshFolder and filled itself, removed
  // with its files unread.
  virtual void RemoveFreshFolder(const std::string& path) { RemoveMarkedFolder(path, {""}); }
};

class NameFinder {
 public:
  virtual ~NameFinder() = default;
  // Whether a regular file of that name exists (for reports of missing
  // uploads); hosts without such a notion say no.
  virtual bool FileExists(const std::string& /*name*/) { return false; }
  // The same, and where it was found: the host's spelling of its path,
  // relative to the current folder (the board's), or "" when it lies
  // outside it or the host cannot tell.
  virtual bool FindFile(const std::string& name, std::string& boardPath) {
    boardPath.clear();
    return FileExists(name);
  }
  // FindFile of folder and fileName joined, for a listing's files: scratch
  // holds the joined name where it is made. Unknown when the host could not
  // look; TakeLookupFailures then says why.
  virtual OnDisk FindFileIn(std::string_view folder, std::string_view fileName,
                            std::string& scratch, std::string& boardPath) {
    scratch.assign(folder);
    scratch.append(fileName);
    return FindFile(scratch, boardPath) ? OnDisk::Yes : OnDisk::No;
  }
  // The folders met since the last call whose files could not all be
  // looked up, each as one line naming the folder and the reason.
  virtual std::vector<std::string> TakeLookupFailures() { return {}; }
  // A finder for the files of folder (a DOS folder ending in a separator),
  // made on the run's thread; null when the host has none for it.
  virtual const FolderFinder* FinderFor(std::string_view /*folder*/) { return nullptr; }
  // The index of the names in folder (a DOS folder ending in a separator or
  // a drive's colon, or "" for the board's own), read once for the run and
  // shared with the look-ups above, for an audit of the board against its
  // disk; null when the host has none.
  virtual FolderIndex* IndexFor(std::string_view /*folder*/) { return nullptr; }
  // Whether the host's file names and the arguments typed are UTF-8 (a
  // UTF-8 locale) rather than the board's code page.
  virtual bool NamesAreUtf8() { return false; }
};

class HostNotes {
 public:
  virtual ~HostNotes() = default;
  // The folder relative names start from, for messages; empty when unknown.
  virtual std::string CurrentFolder() { return {}; }
  // What a name stands for when it exists and is no regular file ("a
  // folder", "a FIFO", "a device"), for telling why it was not opened;
  // empty otherwise.
  virtual std::string KindOfNonFile(const std::string& /*name*/) { return {}; }
  // A line for the operator about host set-up that an open lacked (a drive
  // without a folder), given once; empty when there is none.
  virtual std::string TakeSetupNote() { return {}; }
};

// Every room at once: what a run is given. It holds only the answers that
// cross rooms, for hosts that have no better.
class FileSystem : public CatalogueReader,
                   public CatalogueViews,
                   public ListingTarget,
                   public SiteFolder,
                   public NameFinder,
                   public HostNotes {
 public:
  // A listing written in place has nothing to keep back: it is closed.
  void Abandon(FileHandle handle) override { Close(handle); }
  // A page is a listing of its own, named by its folder.
  HostStatus CreateInFolder(const std::string& folder, const std::string& name,
                            std::string_view /*mark*/, FileHandle& handle) override {
    return CreateListing(folder + "/" + name, handle);
  }
  // Outputs and inputs share their handles: one close for both.
  HostStatus CloseOutput(FileHandle handle) override { return Close(handle); }
};

// The host's own answers stand in place of a DOS error, which is positive:
// each is a negative number of its own, so that one is never read as another.
static_assert(FileSystem::kNoPositionalRead < 0 && FileSystem::kNoGather < 0 &&
              FileSystem::kNoMapping < 0 && FileSystem::kOverwritesInput < 0 &&
              FileSystem::kLockBusy < 0 && kNotSupported < 0);
static_assert(FileSystem::kLockBusy != FileSystem::kNoPositionalRead &&
              FileSystem::kLockBusy != FileSystem::kNoGather &&
              FileSystem::kLockBusy != FileSystem::kNoMapping &&
              FileSystem::kLockBusy != FileSystem::kOverwritesInput);
static_assert(kNotSupported != FileSystem::kNoPositionalRead &&
              kNotSupported != FileSystem::kNoGather && kNotSupported != FileSystem::kNoMapping &&
              kNotSupported != FileSystem::kOverwritesInput &&
              kNotSupported != FileSystem::kLockBusy);
static_assert(FileSystem::kNoPositionalRead != FileSystem::kNoGather &&
              FileSystem::kNoPositionalRead != FileSystem::kNoMapping &&
              FileSystem::kNoPositionalRead != FileSystem::kOverwritesInput &&
              FileSystem::kNoGather != FileSystem::kNoMapping &&
              FileSystem::kNoGather != FileSystem::kOverwritesInput &&
              FileSystem::kNoMapping != FileSystem::kOverwritesInput);

// Stops the run when an open answered kOverwritesInput: an output's open,
// whose clash the target names and says why, or an input's, which is the
// input named, one the run reads.
inline void StopOnClash(std::string_view input, std::string_view why) {
  StopWithConsoleMessage(std::string(settings::kHostPrefix) + "the listing would overwrite " +
                         std::string(input) + ", " + std::string(why));
}
inline void StopOnListingClash(ListingTarget& files, const HostStatus& status) {
  if (status.error() == ListingTarget::kOverwritesInput)
    StopOnClash(files.ClashingInput(), files.ClashingWhy());
}
// name as the run named it; "" is standard input.
inline void StopOnInputClash(const std::string& name, int err) {
  if (err == ListingTarget::kOverwritesInput)
    StopOnClash(name.empty() ? "standard input" : name, "which this run reads");
}

class Clock {
 public:
  virtual ~Clock() = default;
  virtual ClockReading Now() = 0;
};

// The console is the operator's screen: standard error here, so that the
// listing on standard output never mixes with it. Clear clears it only where
// that means something: a terminal that is not a dumb one.
class Console {
 public:
  virtual ~Console() = default;
  virtual void Write(std::string_view text) = 0;
  virtual void Clear() = 0;
  // The run-time error report, which goes to standard output and, when
  // that is not a terminal, to the console as well.
  virtual void WriteReport(std::string_view text) = 0;
  // Text asked for on standard output (the help and version of the Unix
  // options), there only: 0, or the DOS error of a write or close that
  // failed.
  virtual int WriteOutput(std::string_view text) {
    WriteReport(text);
    return 0;
  }
  // Whether the console is the very file standard output is, so that a
  // line told on both would show twice.
  virtual bool SharesStandardOutput() { return false; }
};

// How a run may walk a long area by name on threads beside its own: the
// tree of a catalogue of at least `from` records is cut into subtrees of
// about `pieceRecords` records each, which `workers` threads make entries
// of. workers < 0: as the processors allow; 0: every area in one walk.
struct WalkThreads {
  int workers = -1;
  std::uint64_t from = 8192;
  std::uint64_t pieceRecords = 2048;
};

// What one run is given by its host.
struct Host {
  FileSystem& files;
  Clock& clock;
  Console& console;
  WalkThreads walkThreads = {};
};

// Opens each of descriptors 0, 1 and 2 that is closed on /dev/null, so that
// no file the run opens becomes standard input or output. Called first.
void OpenClosedStandardStreams();
// Ignores SIGXFSZ, so that a write past the file size limit fails and is
// reported as any failed write is, rather than ending the run unseen.
void IgnoreFileSizeSignal();
// Whether that descriptor was closed when OpenClosedStandardStreams ran.
bool StandardStreamWasClosed(int descriptor);

// The real host.
std::unique_ptr<FileSystem> MakePosixFileSystem();
// The same for a board in another folder (--board): its files are read
// there, while names the operator typed start from the current folder.
std::unique_ptr<FileSystem> MakePosixFileSystemFor(const std::string& boardFolder);
// The same with the environment given (VORTEL_DRIVE_<letter>, LC_ALL,
// LC_CTYPE, LANG) instead of read from the process.
std::unique_ptr<FileSystem> MakePosixFileSystem(
    const std::map<std::string, std::string>& environment);
std::unique_ptr<Clock> MakeSystemClock();
std::unique_ptr<Console> MakePosixConsole();
// Whether the heap has room for a run to start: false when memory was
// short from the start (a tight limit on the address space), when even
// the report of an exhausted heap could not be thrown.
bool HeapHasRoomToStart();
// Writes a run-time error report as the console's WriteReport does, without
// the heap.
void WriteReportWithoutHeap(std::string_view line);
// Whether the console is cleared: only a terminal whose TERM is set and is
// not "dumb" knows what clearing is.
bool ScreenClears(bool isTerminal, const char* term);

// A clock that always reads the same moment, for tests.
class FixedClock final : public Clock {
 public:
  explicit FixedClock(const ClockReading& reading) : reading_(reading) {}
  ClockReading Now() override { return reading_; }

 private:
  ClockReading reading_;
};

}  // namespace vortel::platform
