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

#include "support/calendar.h"
#include "support/run_stop.h"

namespace vortel::platform {

using FileHandle = int;
inline constexpr FileHandle kNoFile = -1;

// Every call returns 0 or a DOS error number (platform/dos_error.h).
// Answers FindFile for the files of one folder from any thread, for as long
// as its file system lives: for the walks beside the run's own.
class FolderFinder {
 public:
  virtual ~FolderFinder() = default;
  enum class Answer { Found, NotFound, AskTheHost };
  // As FindFileIn(folder, fileName); AskTheHost for a name that only
  // FindFileIn can answer (one that holds a separator, say).
  virtual Answer Find(std::string_view fileName, std::string& boardPath) const = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // An existing regular file, read-only, so a board that keeps it open is
  // never blocked and read-only media still list.
  virtual int OpenData(const std::string& name, FileHandle& handle) = 0;
  // A text file for reading; an empty name is standard input.
  virtual int OpenText(const std::string& name, FileHandle& handle) = 0;
  // The listing, created or emptied; an empty name is standard output. A
  // host may write a named file beside it and put it in its place when the
  // listing is closed, so that readers never see half a listing.
  virtual int CreateListing(const std::string& name, FileHandle& handle) = 0;

  // What an open answers, in place of a DOS error, when the listing would
  // overwrite a file the run reads: the file being opened is the listing's
  // target, or the listing's target is a file read already. Nothing is
  // opened and the target is left as it was; ClashingInput names the input
  // as the run named it. Hosts that cannot tell files apart never answer it.
  static constexpr int kOverwritesInput = -3;
  virtual std::string ClashingInput() { return {}; }
  // The names of the files the run may still read, for a host that has to
  // write the listing in place and must first be sure it is none of them:
  // called at most once, from CreateListing, and only then.
  struct PossibleInput {
    std::string name;
    bool text;  // opened as OpenText opens it, else as OpenData
  };
  using PossibleInputs = std::vector<PossibleInput>;
  // By value, so that a host that keeps it can move it in.
  virtual void ExpectInputs(std::function<PossibleInputs()> /*names*/) {}  // NOLINT(performance-unnecessary-value-param)

  virtual int Seek(FileHandle handle, std::uint64_t position) = 0;
  // Reads up to count bytes; got says how many came (fewer only at the end).
  virtual int Read(FileHandle handle, void* buffer, std::size_t count, std::size_t& got) = 0;
  // Reads up to count bytes from position on in one call; got as for Read.
  // Where a host has this, data files are read through a window of blocks;
  // where it has not (the default says kNoPositionalRead), record by record,
  // one seek and one read each, as a host that counts or fails calls expects.
  static constexpr int kNoPositionalRead = -1;
  virtual int ReadAt(FileHandle /*handle*/, std::uint64_t /*position*/, void* /*buffer*/,
                     std::size_t /*count*/, std::size_t& got) {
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
  virtual int GatherAt(FileHandle /*handle*/, std::uint64_t /*position*/,
                       std::size_t /*recordLength*/, std::size_t /*count*/,
                       std::size_t /*fieldOffset*/, std::size_t /*fieldSize*/, void* /*out*/) {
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
  virtual int MapData(FileHandle /*handle*/, DataView& view) {
    view = {};
    return kNoMapping;
  }
  // How a walk is about to go through a mapped file: forwards through it,
  // from record to record at random, through every page of it, or from its
  // end towards its start.
  enum class Access { Forward, Scattered, Whole, Backward };
  virtual void AdviseData(FileHandle /*handle*/, Access /*access*/) {}
  // Writes all of data or fails.
  virtual int Write(FileHandle handle, const void* data, std::size_t count) = 0;
  virtual int Close(FileHandle handle) = 0;
  // The size of an open data file, for bounding walks.
  virtual int Size(FileHandle handle, std::uint64_t& size) = 0;
  // Whether an open listing handle is a terminal.
  virtual bool IsTerminal(FileHandle handle) = 0;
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
  // holds the joined name where it is made.
  virtual bool FindFileIn(std::string_view folder, std::string_view fileName, std::string& scratch,
                          std::string& boardPath) {
    scratch.assign(folder);
    scratch.append(fileName);
    return FindFile(scratch, boardPath);
  }
  // A finder for the files of folder (a DOS folder ending in a separator),
  // made on the run's thread; null when the host has none for it.
  virtual const FolderFinder* FinderFor(std::string_view /*folder*/) { return nullptr; }
  // One file of a set of pages the run writes: name (a plain file name,
  // never a path) in folder, which is made when it is missing. A file of
  // that name that the run did not write before (its first bytes are not
  // mark) is left as it is and the answer is access denied, so a page
  // never replaces a file that is not one; so is a link in its place.
  virtual int CreateInFolder(const std::string& folder, const std::string& name,
                             std::string_view /*mark*/, FileHandle& handle) {
    return CreateListing(folder + "/" + name, handle);
  }
  // Whether an open listing handle wants UTF-8 rather than code page 437:
  // a terminal under a UTF-8 locale.
  virtual bool TakesUtf8(FileHandle /*handle*/) { return false; }
  // Whether the host's file names and the arguments typed are UTF-8 (a
  // UTF-8 locale) rather than the board's code page.
  virtual bool NamesAreUtf8() { return false; }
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

// Stops the run when an open answered kOverwritesInput.
inline void StopOnListingClash(FileSystem& files, int err) {
  if (err == FileSystem::kOverwritesInput) {
    StopWithConsoleMessage("vortel: the listing would overwrite " + files.ClashingInput() +
                           ", which this run reads");
  }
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
  // options), there only.
  virtual void WriteOutput(std::string_view text) { WriteReport(text); }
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
// Whether that descriptor was closed when OpenClosedStandardStreams ran.
bool StandardStreamWasClosed(int descriptor);

// The real host.
std::unique_ptr<FileSystem> MakePosixFileSystem();
// The same with the environment given (VORTEL_DRIVE_<letter>, LC_ALL,
// LC_CTYPE, LANG) instead of read from the process.
std::unique_ptr<FileSystem> MakePosixFileSystem(const std::map<std::string, std::string>& environment);
std::unique_ptr<Clock> MakeSystemClock();
std::unique_ptr<Console> MakePosixConsole();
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
