// The POSIX host's file system: one class, since its rooms share what the
// run has opened, its definitions spread over one file a room:
//   posix_catalogue_reader.cpp  opening the board's files (DOS names, both
//                               spellings of a name) and reading them;
//   posix_catalogue_views.cpp   reads at a position, gathered fields,
//                               mappings and the thread that fills them;
//   posix_listing_target.cpp    the listing: made beside its target and
//                               put in place at the close;
//   posix_input_guard.cpp       the check that no output overwrites a file
//                               the run reads or may read;
//   posix_site_folder.cpp       the pages of a site, never through a link;
//   posix_name_finder.cpp       folder indexes, finders, drives and notes.
// Only those files and posix_host.cpp, which makes it, include this.
//
// What the rooms share, each with the rooms that use it (the members'
// block at the end of the class):
//   the DOS names and folder indexes   CatalogueReader opens through them,
//                                      NameFinder looks files up in them;
//   the mappings and gathers           CatalogueViews makes them, and
//                                      CatalogueReader's Close ends them;
//   the inputs, targets and clash      CatalogueReader records every input,
//                                      ListingTarget and SiteFolder refuse
//                                      an output that is one of them;
//   the listings and replacements      ListingTarget and SiteFolder open
//                                      them, CatalogueReader's Close puts
//                                      them in place;
//   the last failure's words           ListingTarget, SiteFolder and Close
//                                      leave them, HostNotes gives them.
// A second host fills the same rooms with its own state (the memory host of
// the tests, an archive's): only these pairs need to agree.
#pragma once

#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/dos_names.h"
#include "platform/folder_index.h"
#include "platform/host.h"
#include "platform/mapped_gather.h"
#include "platform/on_disk.h"
#include "platform/posix/posix_support.h"
#include "platform/posix/replaced_file.h"

namespace vortel::platform::posix {

class PosixFileSystem final : public FileSystem {
 public:
  // The board's folder is the current one unless one is given (--board).
  explicit PosixFileSystem(const Environment& environment, const std::string& boardFolder = {});
  ~PosixFileSystem() override;

  // CatalogueReader (posix_catalogue_reader.cpp).
  // The board's files name each other as DOS does; FILEDIR.SL2 is found the
  // same way in the current folder.
  int OpenData(const std::string& name, FileHandle& handle) override;
  // Names the operator typed: the host's own spelling first, then as a DOS
  // name (the command line reaches us upper-cased).
  int OpenText(const std::string& name, FileHandle& handle) override;
  int Seek(FileHandle handle, std::uint64_t position) override;
  bool SkipHole(FileHandle handle) override;
  int Read(FileHandle handle, void* buffer, std::size_t count, std::size_t& got) override;
  int Size(FileHandle handle, std::uint64_t& size) override;
  int Close(FileHandle handle) override;

  // CatalogueViews (posix_catalogue_views.cpp).
  int ReadAt(FileHandle handle, std::uint64_t position, void* buffer, std::size_t count,
             std::size_t& got) override;
  int GatherAt(FileHandle handle, std::uint64_t position, std::size_t recordLength,
               std::size_t count, std::size_t fieldOffset, std::size_t fieldSize,
               void* out) override;
  int MapData(FileHandle handle, DataView& view) override;
  void AdviseData(FileHandle handle, Access access) override;

  // ListingTarget (posix_listing_target.cpp, posix_input_guard.cpp).
  // A named listing that is or will be a regular file is written beside
  // its target and renamed over it at the close; devices and FIFOs, and a
  // file whose folder takes no new file, are written in place. Either way
  // the target is first known to be none of the files the run reads or
  // may read: nothing is made or emptied before.
  int CreateListing(const std::string& name, FileHandle& handle) override;
  std::string ClashingInput() override { return clash_; }
  void ExpectInputs(std::function<PossibleInputs()> names) override {
    possibleInputs_ = std::move(names);
  }
  void ExpectUploads(Uploads uploads) override { uploads_ = std::move(uploads); }
  void ShareFolderNames(std::shared_ptr<FolderNames> names) override {
    sharedNames_ = std::move(names);
  }
  std::string ClashingWhy() override {
    return clashIsUpload_ ? "an upload the board's catalogues list" : "which this run reads";
  }
  bool ReplacesAtClose(FileHandle handle) override {
    return replacements_.count(handle) != 0 || stagedOpen_.count(handle) != 0;
  }
  void Abandon(FileHandle handle) override;
  int Write(FileHandle handle, const void* data, std::size_t count) override;
  bool IsTerminal(FileHandle handle) override { return ::isatty(handle) == 1; }
  bool TakesUtf8(FileHandle handle) override { return utf8Locale_ && ::isatty(handle) == 1; }

  // SiteFolder (posix_site_folder.cpp).
  int CreateInFolder(const std::string& folder, const std::string& name, std::string_view mark,
                     FileHandle& handle) override;
  int ReplaceInFolder(const std::string& folder, const std::string& name, std::string_view mark,
                      FileHandle& handle) override;
  std::string ReadHeadInFolder(const std::string& folder, const std::string& name,
                               std::size_t max) override;
  int StageInFolder(const std::string& folder, const std::string& name, std::string_view mark,
                    FileHandle& handle) override;
  int PatchStaged(const std::string& folder, const std::string& name, std::uint64_t offset,
                  std::string_view bytes) override;
  int PublishStaged(const std::string& folder, const std::string& name) override;
  void RevertPublished(const std::string& folder, const std::string& name) override;
  void ForgetReplaced() override;
  void DiscardStaged() override;
  int LockFolder(const std::string& folder, std::string_view mark, bool wait) override;
  int MakeFreshFolder(const std::string& path) override;
  int CreateInFreshFolder(const std::string& folder, const std::string& name, std::string_view mark,
                          FileHandle& handle) override;
  bool MakesFreshBeside() const override { return true; }
  int MakeFreshBeside(const std::string& folder, const std::string& name,
                      const std::vector<std::string_view>& writes) override;
  int RenameFolder(const std::string& from, const std::string& to) override;
  std::vector<Folder> FoldersIn(const std::string& path) override;
  std::vector<std::string> FilesIn(const std::string& path) override;
  bool RemoveMarkedFile(const std::string& folder, const std::string& name,
                        const std::vector<std::string_view>& marks, bool emptyToo) override;
  void RemoveMarkedFolder(const std::string& path,
                          const std::vector<std::string_view>& marks) override;
  void RemoveFreshFolder(const std::string& path) override;

  // NameFinder (posix_name_finder.cpp).
  // Each folder asked about is read once, into an index that every later
  // question about it is answered from.
  bool FileExists(const std::string& name) override;
  bool FindFile(const std::string& name, std::string& boardPath) override;
  // A name in the folder asked about last is looked up where it lies: the
  // joined name made per file cost more than the lookup, its bytes read
  // back just after they were stored.
  OnDisk FindFileIn(std::string_view folder, std::string_view fileName, std::string& scratch,
                    std::string& boardPath) override;
  std::vector<std::string> TakeLookupFailures() override {
    return std::exchange(lookupFailures_, {});
  }
  const FolderFinder* FinderFor(std::string_view folder) override;
  FolderIndex* IndexFor(std::string_view folder) override;
  bool NamesAreUtf8() override { return utf8Locale_; }

  // HostNotes (posix_name_finder.cpp).
  std::string CurrentFolder() override {
    return boardGiven_ ? names_.CurrentFolder() : posix::CurrentFolder();
  }
  std::string KindOfNonFile(const std::string& name) override;
  std::string TakeSetupNote() override;
  Failure TakeFailure() override { return std::exchange(failure_, Failure{}); }

  // A name of one segment, not empty, that names something.
  static bool PlainName(std::string_view name);

 private:
  // A host folder the run asked about, read once.
  struct IndexedFolder final : FolderFinder {
    std::unique_ptr<FolderIndex> index;  // its names; null for a drive without a folder
    // Its path below the board's folder, ending in a separator ("" for
    // the board's folder itself), when it lies below it.
    std::string below;
    bool isBelow = false;  // whether below is set

    // The index is only read once it is made, so any thread may ask.
    Answer Find(std::string_view fileName, std::string& boardPath) const override;
    // A plain file name in this folder; boardPath as FindFile gives it.
    OnDisk Look(std::string_view fileName, std::string& boardPath) const;
  };

  // Fills a mapping's page tables on a thread of its own, a block at a
  // time from the start, while the walk lists what is filled already: the
  // walk then finds its pages mapped. Only page tables change; what the
  // walk reads, and where it stops, are as without.
  struct Filler {
    std::atomic<bool> stop{false};  // set to end the thread early
    std::thread thread;             // the thread filling the tables
  };
  struct Mapping {
    void* base = nullptr;            // where the file is mapped
    std::size_t length = 0;          // how many bytes are mapped
    std::unique_ptr<Filler> filler;  // the thread filling it, if any
  };

  // Reading (posix_catalogue_reader.cpp).
  // Names reach us in the board's code page. On a UTF-8 host a name with
  // letters from its high half is tried in UTF-8 first and then as the raw
  // bytes, since boards copied to Linux carry both spellings.
  template <class Open>
  int ForEachSpelling(const std::string& name, FileHandle& handle, Open&& open);
  // name is the spelling tried, runName the name as the run gave it.
  int OpenDosName(const std::string& name, const std::string& runName, FileHandle& handle);
  // Opens path, the input the run calls name, and keeps its identity; an
  // input that is the listing's target is not opened.
  int OpenInput(const std::string& path, const std::string& name, FileHandle& handle);
  int OpenStandardInput(FileHandle& handle);

  // Mappings (posix_catalogue_views.cpp).
  // From the start of the mapping, or back from its end.
  static void StartFilling(Mapping& mapping, std::size_t length, bool backwards);
  static void Unmap(Mapping& mapping);
  static constexpr std::uint64_t kSmallestMapped = std::uint64_t{256} * 1024;
  // What a walk forwards has filled in at once; pages past it fault in.
  static constexpr std::size_t kMostPopulated = std::size_t{1} << 30;

  // The listing (posix_listing_target.cpp).
  int CreateStandardOutputListing(FileHandle& handle);
  // The host file a listing's name means, looked up as the board's own
  // names are: the name as typed when it exists; else its folders as DOS
  // folders, and there a file that differs from it only in letter case, or
  // a new file of the name as typed.
  int ListingPath(const std::string& name, std::string& path);
  std::string PathOf(FileHandle handle) const;
  // Keeps the host's words for a failure and answers its DOS error.
  int Failed(int error, std::string words);
  int CreateFailed(const std::string& path, int err);

  // The guard of the inputs (posix_input_guard.cpp).
  // Makes identity the listing's target: a clash when an input read
  // already, or one the run may still read, is that file.
  int TakeTarget(const Identity& identity);
  // The identities of the files the run may still read, as far as they
  // exist, each by every spelling an open would try, and standard input
  // when a header or a list is read from it; found once, before the first
  // output is made. Reading a list file that is the target stops the run.
  int LoadPossibleInputs();
  // A file's place, to compare names by: its folder made canonical, and
  // its own name; "" when the folder is not there.
  static std::string Where(const std::string& path);
  // A clash when path, a file to be made, would take the place of a
  // missing catalogue, which a lookup finds in any letter case.
  int TakeAbsentPlace(const std::string& path);
  bool IsTarget(const Identity& identity) const;
  // A clash when path, a file to be made or replaced, is in an area's
  // folder and that area's catalogue lists it: the uploads are the board's.
  int TakeUploadPlace(const std::string& path);
  int Clash(const std::string& name, bool upload = false);

  // The site's pages (posix_site_folder.cpp).
  // The first bytes of an open file, at most max of them.
  static std::string HeadOf(int fd, std::size_t max);
  // A regular file of the folder opened for reading, never through a link.
  static int OpenOwnFile(int dirFd, const char* name);
  static std::string InFolder(const std::string& folder, const std::string& name);
  // A file in the way of a site's page, which the run did not make.
  int NotOurs(const std::string& path, const char* what);

  // Names (posix_name_finder.cpp).
  HostName Resolve(const std::string& name);
  // FindFile's answer, which may be unknown.
  OnDisk Look(const std::string& name, std::string& boardPath);
  // The folder that a DOS file name names (null for a drive without a
  // folder, or a name that names no file), and where the file's own name
  // starts in it. The folder asked about last is kept at hand: a listing
  // asks about the files of one area after another.
  const IndexedFolder* FolderOf(const std::string& name, std::size_t& fileAt);
  // Whether name's folder, its first fileAt bytes, is the one asked about
  // last. A loop of its own: the name was made just before, and a library
  // compare of a few bytes was a quarter of a document's walk, its wide
  // loads waiting for those stores.
  bool SameFolder(const std::string& name, std::size_t fileAt) const;
  // The host folder that a DOS folder name (ending in a separator or a
  // drive's colon, or "" for the current folder) means.
  const IndexedFolder& FolderFor(const std::string& dosFolder);

  // Names and mappings.
  DosNames names_;                                // DOS names to host paths, drives included
  MappedGather gather_;                           // the mappings GatherAt reads links through
  std::map<FileHandle, Mapping> mappings_;        // each mapped data file's mapping
  std::map<std::string, IndexedFolder> folders_;  // every folder asked about, by DOS folder
  std::vector<std::string> lookupFailures_;    // folders not read since the last TakeLookupFailures
  std::string lastDosFolder_;                  // the DOS folder asked about last
  const IndexedFolder* lastFolder_ = nullptr;  // and its index
  bool utf8Locale_;                            // names and terminals are UTF-8
  bool boardGiven_ = false;                    // the board's folder is not the current one
  char unmappedDrive_ = 0;                     // the first drive a name needed and had no folder
  bool noteTaken_ = false;                     // whether the note of that drive was given

  // Every input opened, with the name the run gave it, and the file the
  // listing goes to once it is known: the listing never overwrites an input.
  std::vector<std::pair<Identity, std::string>> inputs_;  // inputs opened, with the run's names
  std::vector<Identity> targets_;                         // every output made, standard output too
  std::function<PossibleInputs()> possibleInputs_;        // the run's inputs to come, until loaded
  std::vector<std::pair<Identity, std::string>> possible_;   // those inputs that exist
  std::vector<std::pair<std::string, std::string>> absent_;  // where, and the name
  Uploads uploads_;                                          // the areas' paths, and their lists
  std::shared_ptr<FolderNames> sharedNames_;  // a folder's names shared by many runs, or null
  std::vector<std::string> areaFolders_;      // each area's folder made canonical, once asked
  std::string clash_;                         // the input the last clash named
  bool clashIsUpload_ = false;                // and whether it is an upload
  bool clashed_ = false;                      // after a clash nothing more reaches a listing
  std::set<FileHandle> listings_;             // handles open on a listing or a replaced page
  std::map<FileHandle, std::unique_ptr<ReplacedFile>>
      replacements_;  // those written beside their target
  // A site's staged files by the path of their place: the temporary, and
  // once published, the old file kept aside under backup ("" for none).
  struct StagedFile {
    std::unique_ptr<ReplacedFile> file;
    std::string backup;
    bool published = false;
  };
  std::map<std::string, StagedFile> staged_;
  std::map<FileHandle, std::string> stagedOpen_;  // staged files still open, by handle
  // The folders the run made fresh and the files in them, and the folders
  // made for staged files, by path, with their tickets: a signal removes
  // them until the set is in place (ForgetReplaced).
  std::map<std::string, std::size_t> fresh_;
  mutable std::mutex freshLock_;  // fresh_, which MakeFreshBeside fills from another thread
  std::vector<std::pair<std::string, std::size_t>> stagedFolders_;
  // From the first rename of the set until it is in place or discarded, a
  // signal waits, so that it leaves the old set or the new one whole.
  std::optional<SignalHold> publishing_;
  // Opens publishing_ with the first rename of the set: false when a
  // signal came first.
  bool StartPublishing();
  // The paths of fresh_ at path: path itself and those below it, or all
  // of them for ""; and their tickets forgotten.
  std::vector<std::string> FreshAt(const std::string& path) const;
  void ForgetFresh(const std::string& path);
  int lockFd_ = -1;  // the site's lock, held until the end
  // Whether the place of a page may take a new one: absent, or a file of
  // the set (empty, or starting with mark) that the run does not read.
  int CheckPagePlace(const std::string& path, std::string_view mark);
  // The host path each listing or page is written to, for the words of a
  // failed write.
  std::map<FileHandle, std::string> listingPaths_;
  Failure failure_;  // the last failure's words, until taken
};

}  // namespace vortel::platform::posix
