// The POSIX host's file system. Two rooms are classes of their own that it
// holds and passes calls on to: the CatalogueViews (posix_catalogue_views.h,
// PosixCatalogueViews: reads at a position, gathers and mappings, told of
// each close) and the NameFinder (posix_name_finder.h, PosixNameFinder). The
// other rooms are this one class, since the inputs, listings and staged
// pages cross all of them; its definitions are spread over one file a room:
//   posix_catalogue_reader.cpp  opening the board's files (DOS names, both
//                               spellings of a name) and reading them;
//   posix_listing_target.cpp    the listing: made beside its target and
//                               put in place at the close;
//   posix_input_guard.cpp       the check that no output overwrites a file
//                               the run reads or may read;
//   posix_site_folder.cpp       the pages of a site, never through a link;
//   posix_host.cpp              HostNotes, and the making of it.
// Only those files include this.
//
// What the rooms share lives in one object, PosixHostState
// (posix_host_state.h): the DOS names, the note of a drive without a
// folder and the locale, which the reader, the name finder and the
// listing's target all use. What only this class's rooms share, each with
// the rooms that use it (the members' block at the end of the class):
//   the inputs, targets and clash      CatalogueReader records every input,
//                                      ListingTarget and SiteFolder refuse
//                                      an output that is one of them;
//   the listings and replacements      ListingTarget and SiteFolder open
//                                      them, CatalogueReader's Close puts
//                                      them in place.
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
#include "platform/posix/posix_catalogue_views.h"
#include "platform/posix/posix_host_state.h"
#include "platform/posix/posix_name_finder.h"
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
  // Any handle, an output's too, as CloseOutput closes it.
  int Close(FileHandle handle) override { return CloseOutput(handle).error(); }

  // CatalogueViews: the room of its own this one holds (posix_catalogue_views.h).
  int ReadAt(FileHandle handle, std::uint64_t position, void* buffer, std::size_t count,
             std::size_t& got) override {
    return views_.ReadAt(handle, position, buffer, count, got);
  }
  int GatherAt(FileHandle handle, std::uint64_t position, std::size_t recordLength,
               std::size_t count, std::size_t fieldOffset, std::size_t fieldSize,
               void* out) override {
    return views_.GatherAt(handle, position, recordLength, count, fieldOffset, fieldSize, out);
  }
  int MapData(FileHandle handle, DataView& view) override { return views_.MapData(handle, view); }
  void AdviseData(FileHandle handle, Access access) override { views_.AdviseData(handle, access); }

  // ListingTarget (posix_listing_target.cpp, posix_input_guard.cpp).
  // A named listing that is or will be a regular file is written beside
  // its target and renamed over it at the close; devices and FIFOs, and a
  // file whose folder takes no new file, are written in place. Either way
  // the target is first known to be none of the files the run reads or
  // may read: nothing is made or emptied before.
  HostStatus CreateListing(const std::string& name, FileHandle& handle) override;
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
  HostStatus Write(FileHandle handle, const void* data, std::size_t count) override;
  HostStatus CloseOutput(FileHandle handle) override;
  bool IsTerminal(FileHandle handle) override { return ::isatty(handle) == 1; }
  bool TakesUtf8(FileHandle handle) override { return state_.utf8Locale && ::isatty(handle) == 1; }

  // SiteFolder (posix_site_folder.cpp).
  HostStatus CreateInFolder(const std::string& folder, const std::string& name,
                            std::string_view mark, FileHandle& handle) override;
  HostStatus ReplaceInFolder(const std::string& folder, const std::string& name,
                             std::string_view mark, FileHandle& handle) override;
  std::string ReadHeadInFolder(const std::string& folder, const std::string& name,
                               std::size_t max) override;
  HostStatus StageInFolder(const std::string& folder, const std::string& name,
                           std::string_view mark, FileHandle& handle) override;
  HostStatus PatchStaged(const std::string& folder, const std::string& name, std::uint64_t offset,
                         std::string_view bytes) override;
  HostStatus PublishStaged(const std::string& folder, const std::string& name) override;
  void RevertPublished(const std::string& folder, const std::string& name) override;
  void ForgetReplaced() override;
  void DiscardStaged() override;
  HostStatus LockFolder(const std::string& folder, std::string_view mark, bool wait) override;
  HostStatus MakeFreshFolder(const std::string& path) override;
  HostStatus CreateInFreshFolder(const std::string& folder, const std::string& name,
                                 std::string_view mark, FileHandle& handle) override;
  bool MakesFreshBeside() const override { return true; }
  HostStatus MakeFreshBeside(const std::string& folder, const std::string& name,
                             const std::vector<std::string_view>& writes) override;
  HostStatus RenameFolder(const std::string& from, const std::string& to) override;
  std::vector<Folder> FoldersIn(const std::string& path) override;
  std::vector<std::string> FilesIn(const std::string& path) override;
  bool RemoveMarkedFile(const std::string& folder, const std::string& name,
                        const std::vector<std::string_view>& marks, bool emptyToo) override;
  void RemoveMarkedFolder(const std::string& path,
                          const std::vector<std::string_view>& marks) override;
  void RemoveFreshFolder(const std::string& path) override;

  // NameFinder: the room of its own this one holds (posix_name_finder.h).
  bool FileExists(const std::string& name) override { return finder_.FileExists(name); }
  bool FindFile(const std::string& name, std::string& boardPath) override {
    return finder_.FindFile(name, boardPath);
  }
  OnDisk FindFileIn(std::string_view folder, std::string_view fileName, std::string& scratch,
                    std::string& boardPath) override {
    return finder_.FindFileIn(folder, fileName, scratch, boardPath);
  }
  std::vector<std::string> TakeLookupFailures() override { return finder_.TakeLookupFailures(); }
  const FolderFinder* FinderFor(std::string_view folder) override {
    return finder_.FinderFor(folder);
  }
  FolderIndex* IndexFor(std::string_view folder) override { return finder_.IndexFor(folder); }
  bool NamesAreUtf8() override { return finder_.NamesAreUtf8(); }

  // HostNotes (posix_host.cpp).
  std::string CurrentFolder() override {
    return state_.boardGiven ? state_.names.CurrentFolder() : posix::CurrentFolder();
  }
  std::string KindOfNonFile(const std::string& name) override;
  std::string TakeSetupNote() override { return state_.TakeSetupNote(); }

 private:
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

  // The listing (posix_listing_target.cpp).
  int CreateStandardOutputListing(FileHandle& handle);
  // The host file a listing's name means, looked up as the board's own
  // names are: the name as typed when it exists; else its folders as DOS
  // folders, and there a file that differs from it only in letter case, or
  // a new file of the name as typed.
  int ListingPath(const std::string& name, std::string& path);
  std::string PathOf(FileHandle handle) const;
  // A create that failed on path with errno err, in the host's words.
  static HostStatus CreateFailed(const std::string& path, int err);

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
  static HostStatus NotOurs(const std::string& path, const char* what);

  // What the rooms share, and the room of its own that holds it too.
  PosixHostState state_;
  PosixNameFinder finder_{state_};
  // The views, a room of their own that the close tells of each handle.
  PosixCatalogueViews views_;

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
  HostStatus CheckPagePlace(const std::string& path, std::string_view mark);
  // The host path each listing or page is written to, for the words of a
  // failed write.
  std::map<FileHandle, std::string> listingPaths_;
};

}  // namespace vortel::platform::posix
