// A board read from its archive: the rooms that read (CatalogueReader,
// CatalogueViews, NameFinder) answered from the archive's members, read
// only; the rooms that write (ListingTarget, SiteFolder) and the host's
// words passed to the host's own file system, which also holds the archive
// itself as an input no output may overwrite.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/archive/archive_members.h"
#include "platform/dos_names.h"
#include "platform/folder_index.h"
#include "platform/host.h"

namespace vortel::platform::archive {

// What --board=PATH opens: the file system a run is given, or the words of
// why there is none and the exit code to end with.
struct BoardOpening {
  std::unique_ptr<FileSystem> files;
  int exitCode = 0;
  std::string words;  // one line, without the "vortel: " in front
};
// PATH is a folder, an archive, or ARCHIVE//FOLDER for one of an archive's
// boards. outputs is the host's file system, which writes what the run
// writes; it must outlive the result.
BoardOpening OpenBoard(const std::string& board, FileSystem& outputs,
                       const Environment& environment);

class ArchiveFileSystem final : public FileSystem {
 public:
  ArchiveFileSystem(std::unique_ptr<ArchiveMembers> members, FileSystem& outputs,
                    const Environment& environment);
  ~ArchiveFileSystem() override;

  // The folders that hold a FILEDIR.SL2, as paths from the archive's top
  // ("" for the top itself), in byte order.
  std::vector<std::string> BoardFolders() const;
  // Makes folder (one of BoardFolders) the board's; false when it is none.
  bool ChooseBoard(std::string_view folder);

  // CatalogueReader.
  int OpenData(const std::string& name, FileHandle& handle) override;
  // The board's member first, then a host file of the name as typed.
  int OpenText(const std::string& name, FileHandle& handle) override;
  int Seek(FileHandle handle, std::uint64_t position) override;
  bool SkipHole(FileHandle handle) override;
  int Read(FileHandle handle, void* buffer, std::size_t count, std::size_t& got) override;
  int Size(FileHandle handle, std::uint64_t& size) override;
  int Close(FileHandle handle) override;

  // CatalogueViews: every member read is in memory or mapped.
  int ReadAt(FileHandle handle, std::uint64_t position, void* buffer, std::size_t count,
             std::size_t& got) override;
  int GatherAt(FileHandle handle, std::uint64_t position, std::size_t recordLength,
               std::size_t count, std::size_t fieldOffset, std::size_t fieldSize,
               void* out) override;
  int MapData(FileHandle handle, DataView& view) override;
  void AdviseData(FileHandle handle, Access access) override;

  // ListingTarget and SiteFolder: the host's, once the target is known to
  // be neither the archive nor a path inside it.
  int CreateListing(const std::string& name, FileHandle& handle) override;
  std::string ClashingInput() override;
  void ExpectInputs(std::function<PossibleInputs()> names) override;
  void ShareFolderNames(std::shared_ptr<FolderNames> names) override {
    outputs_.ShareFolderNames(std::move(names));
  }
  bool ReplacesAtClose(FileHandle handle) override { return outputs_.ReplacesAtClose(handle); }
  void Abandon(FileHandle handle) override { outputs_.Abandon(handle); }
  int Write(FileHandle handle, const void* data, std::size_t count) override {
    return outputs_.Write(handle, data, count);
  }
  bool IsTerminal(FileHandle handle) override { return outputs_.IsTerminal(handle); }
  bool TakesUtf8(FileHandle handle) override { return outputs_.TakesUtf8(handle); }
  int CreateInFolder(const std::string& folder, const std::string& name, std::string_view mark,
                     FileHandle& handle) override;
  int ReplaceInFolder(const std::string& folder, const std::string& name, std::string_view mark,
                      FileHandle& handle) override;
  std::string ReadHeadInFolder(const std::string& folder, const std::string& name,
                               std::size_t max) override {
    return outputs_.ReadHeadInFolder(folder, name, max);
  }
  int MakeFreshFolder(const std::string& path) override;
  std::vector<Folder> FoldersIn(const std::string& path) override {
    return outputs_.FoldersIn(path);
  }
  int StageInFolder(const std::string& folder, const std::string& name, std::string_view mark,
                    FileHandle& handle) override;
  int CreateInFreshFolder(const std::string& folder, const std::string& name, std::string_view mark,
                          FileHandle& handle) override {
    return outputs_.CreateInFreshFolder(folder, name, mark, handle);
  }
  int PatchStaged(const std::string& folder, const std::string& name, std::uint64_t offset,
                  std::string_view bytes) override {
    return outputs_.PatchStaged(folder, name, offset, bytes);
  }
  int PublishStaged(const std::string& folder, const std::string& name) override {
    return outputs_.PublishStaged(folder, name);
  }
  void RevertPublished(const std::string& folder, const std::string& name) override {
    outputs_.RevertPublished(folder, name);
  }
  void ForgetReplaced() override { outputs_.ForgetReplaced(); }
  void DiscardStaged() override { outputs_.DiscardStaged(); }
  int LockFolder(const std::string& folder, std::string_view mark, bool wait) override;
  int RenameFolder(const std::string& from, const std::string& to) override {
    return outputs_.RenameFolder(from, to);
  }
  std::vector<std::string> FilesIn(const std::string& path) override {
    return outputs_.FilesIn(path);
  }
  bool RemoveMarkedFile(const std::string& folder, const std::string& name,
                        const std::vector<std::string_view>& marks, bool emptyToo) override {
    return outputs_.RemoveMarkedFile(folder, name, marks, emptyToo);
  }
  void RemoveMarkedFolder(const std::string& path,
                          const std::vector<std::string_view>& marks) override {
    outputs_.RemoveMarkedFolder(path, marks);
  }
  void RemoveFreshFolder(const std::string& path) override { outputs_.RemoveFreshFolder(path); }

  // NameFinder: the members, looked up as DOS names are on disk.
  bool FileExists(const std::string& name) override;
  bool FindFile(const std::string& name, std::string& boardPath) override;
  OnDisk FindFileIn(std::string_view folder, std::string_view fileName, std::string& scratch,
                    std::string& boardPath) override;
  const FolderFinder* FinderFor(std::string_view folder) override;
  FolderIndex* IndexFor(std::string_view folder) override;
  bool NamesAreUtf8() override { return outputs_.NamesAreUtf8(); }

  // HostNotes.
  std::string CurrentFolder() override;
  std::string KindOfNonFile(const std::string& name) override;
  std::string TakeSetupNote() override { return outputs_.TakeSetupNote(); }
  Failure TakeFailure() override { return outputs_.TakeFailure(); }

  // Passes over the archive so far, for tests.
  std::size_t Passes() const { return members_->passes(); }

 private:
  static constexpr std::uint32_t kNoNode = UINT32_MAX;
  struct Node;
  struct Finder;
  struct Open {
    std::shared_ptr<MemberBytes> bytes;
    std::uint64_t position = 0;
  };

  void BuildTree();
  std::uint32_t Child(std::uint32_t folder, std::string_view name, bool wantFolder) const;
  // The node a DOS name means, or kNoNode; missingFolder says whether a
  // folder on its way was missing.
  std::uint32_t Resolve(std::string_view dosName, bool& missingFolder) const;
  // The node parts from parts[from] on lead to from at, or kNoNode.
  std::uint32_t Walk(std::uint32_t at, const std::vector<std::string_view>& parts, std::size_t from,
                     bool& missingFolder) const;
  // The folder a DOS name's file lies in, and where the file's own name starts.
  Finder* FolderOf(std::string_view name, std::size_t& fileAt);
  Finder* FinderOfFolder(std::string_view dosFolder);
  std::string PathBelowBoard(std::uint32_t node) const;
  std::string PathOf(std::uint32_t node) const;
  Open* Opened(FileHandle handle);
  // A stop for a member that could not be read.
  [[noreturn]] void StopOnFault() const;
  // Whether an output at path would be the archive or lie inside it.
  bool IntoArchive(const std::string& path) const;
  int Clash();
  void PrepareInputs();

  std::unique_ptr<ArchiveMembers> members_;
  FileSystem& outputs_;
  std::string archiveReal_;  // the archive's canonical path
  std::vector<Node> nodes_;
  std::uint32_t board_ = 0;  // the board's folder
  std::array<std::uint32_t, 26> drives_{};
  std::array<bool, 26> mappedDrives_{};  // whose variable names a folder of the archive
  std::map<std::string, std::unique_ptr<Finder>, std::less<>> finders_;  // by DOS folder
  std::string lastDosFolder_;
  Finder* lastFinder_ = nullptr;
  std::map<FileHandle, Open> opens_;
  FileHandle nextHandle_ = 1 << 24;
  bool clashed_ = false;
  // The run's inputs to come, until PrepareInputs has taken them.
  std::function<PossibleInputs()> expected_;
  PossibleInputs hostInputs_;  // those the host's guard holds
  bool prepared_ = false;
  Environment environment_;
};

}  // namespace vortel::platform::archive
