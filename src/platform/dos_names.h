// DOS file names on this host. A board's files name each other the DOS way:
// "\" between folders, a drive letter and ":" in front, letter case of no
// account, and the part of a name before the dot cut to 8 characters (the
// extension to 3). Here a drive is a host folder named by an environment
// variable, VORTEL_DRIVE_<letter>, and every component of a name is looked
// up on the host: the spelling as given first, then the same name in another
// letter case, then the name cut to 8.3 the same two ways.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

namespace vortel::platform {

using Environment = std::map<std::string, std::string>;
// The variables of this process that the host reads: the drives and the locale.
Environment ProcessEnvironment();

inline constexpr const char* kDriveVariablePrefix = "VORTEL_DRIVE_";
// "VORTEL_DRIVE_C" for 'c' or 'C'.
std::string DriveVariable(char letter);
// The line that tells the operator how to map a drive.
std::string UnmappedDriveNote(char letter);

struct HostName {
  std::string path;        // what to open on the host
  char unmappedDrive = 0;  // the drive letter, upper case, when it has no folder
};

class DosNames {
 public:
  // Drives from the environment; currentFolder is where relative names
  // start (absolute, as getcwd gives it; "" leaves them to the host).
  DosNames(const Environment& environment, const std::string& currentFolder);

  // The host file that a DOS name means. When no file fits, path is the
  // name with the components found so far and the rest as spelled, so that
  // opening it fails the way the host tells.
  HostName Resolve(std::string_view dosName) const;

  // The drive (0 to 25) whose folder holds the current folder, the longest
  // such folder winning, or -1 when none does.
  int CurrentDrive() const { return currentDrive_; }
  // Whether a canonical host path lies in the board's places: the current
  // folder (the board's own) or the folder of a mapped drive; any path when
  // the current folder is not known.
  bool InsideBoard(const std::string& canonical) const;
  // Where relative names start, as the constructor was given it, made canonical.
  const std::string& CurrentFolder() const { return currentFolder_; }

 private:
  std::array<std::string, 26> drives_;  // "" for a drive without a folder
  std::string currentFolder_;
  int currentDrive_ = -1;
};

// The first case-insensitive match of name among the entries of folder, in
// byte order, that is a folder when wantFolder; "" when none is.
std::string FindCaseVariant(const std::string& folder, std::string_view name, bool wantFolder);

// The names of one folder read once, for the look-ups of many names in it:
// FindCaseVariant(folder, name, false) without reading the folder again.
// It knows the names the folder held when it was made and those Add was
// told since (the files the runs that share it make); a name gone since
// is found gone. Safe to share between threads. A switch and a count let
// a test compare it with the look-up on disk.
class FolderNames {
 public:
  // folder as a listing's path has it before the file's name ("DIR/").
  explicit FolderNames(std::string folder);
  const std::string& folder() const { return folder_; }
  std::string FindCaseVariant(std::string_view name) const;
  void Add(std::string_view name);
  // The look-ups answered.
  std::uint64_t Answers() const { return answers_.load(); }

 private:
  std::string folder_;
  mutable std::mutex mutex_;
  std::map<std::string, std::set<std::string>> byUpperCase_;  // every spelling, in byte order
  mutable std::atomic<std::uint64_t> answers_{0};
};

}  // namespace vortel::platform
