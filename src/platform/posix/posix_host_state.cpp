/*
 * Resolves DOS names to host paths and remembers the first drive met without a folder, for a note
 * given out once.
 */
#include "platform/posix/posix_host_state.h"

#include "platform/cp437.h"
#include "platform/posix/posix_support.h"

namespace vortel::platform::posix {

PosixHostState::PosixHostState(const Environment& environment, const std::string& boardFolder)
    : names(environment, boardFolder.empty() ? posix::CurrentFolder() : boardFolder),
      utf8Locale(LocaleUsesUtf8(Value(environment, "LC_ALL"), Value(environment, "LC_CTYPE"),
                                Value(environment, "LANG"))),
      boardGiven(!boardFolder.empty()) {}

HostName PosixHostState::Resolve(const std::string& name) {
  HostName host = names.Resolve(name);
  // Later drives do not replace the first: after D and then E, D is kept.
  if (host.unmappedDrive != 0 && unmappedDrive_ == 0) unmappedDrive_ = host.unmappedDrive;
  return host;
}

std::string PosixHostState::TakeSetupNote() {
  // Asking too early returns empty without using up the note, so a drive met later is still told.
  if (unmappedDrive_ == 0 || noteTaken_) return {};
  noteTaken_ = true;
  return UnmappedDriveNote(unmappedDrive_);
}

}  // namespace vortel::platform::posix
