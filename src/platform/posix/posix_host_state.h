// What the POSIX host's rooms share, in one place: the board's DOS names
// and the locale. Each room that needs it holds this object; no room holds
// another room's state.
//   names        CatalogueReader opens the board's files through them,
//                NameFinder reads the folders they lead to, ListingTarget
//                finds a listing's place and the input guard spells the
//                inputs with them;
//   Resolve      the same, noting the first drive a name needed that has
//                no folder, which HostNotes tells once (TakeSetupNote);
//   utf8Locale   names are tried in UTF-8 by CatalogueReader and
//                ListingTarget, NameFinder says so, terminals take it.
// The state shared with the outputs (the inputs opened, the listings and
// staged pages) stays with PosixFileSystem, whose rooms those are.
#pragma once

#include <string>

#include "platform/dos_names.h"

namespace vortel::platform::posix {

class PosixHostState {
 public:
  // The board's folder is the current one unless one is given (--board).
  PosixHostState(const Environment& environment, const std::string& boardFolder);
  PosixHostState(const PosixHostState&) = delete;
  PosixHostState& operator=(const PosixHostState&) = delete;

  DosNames names;         // DOS names to host paths, drives included
  const bool utf8Locale;  // names and terminals are UTF-8
  const bool boardGiven;  // the board's folder is not the current one

  HostName Resolve(const std::string& name);
  // The line about the drive without a folder, once; empty otherwise.
  std::string TakeSetupNote();

 private:
  char unmappedDrive_ = 0;  // the first drive a name needed and had no folder
  bool noteTaken_ = false;  // whether the note of that drive was given
};

}  // namespace vortel::platform::posix
