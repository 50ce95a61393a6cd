// A file written under a temporary name beside its target and renamed over
// the target when it is complete, so that a reader of the target sees the
// old file or the new one whole, never half of one, and a run that dies
// leaves the old file as it was. POSIX only.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace vortel::platform {

// The run's temporaries, which a signal that ends the run removes before
// it ends it: files written beside their places, and folders the run made
// (removed after the files, and only when that leaves them empty). Any
// thread may remember and forget names; the signal's handler reads them
// only while no thread changes them, and calls nothing but unlink and rmdir.
inline constexpr std::size_t kNotRemembered = SIZE_MAX;
// A ticket for ForgetTemporary, or kNotRemembered when a signal is ending
// the run already: nothing new is made then.
std::size_t RememberTemporary(const std::string& path, bool folder);
void ForgetTemporary(std::size_t ticket);

// While one lives, a signal that would end the run waits for it to go:
// what must be done whole (a file made and remembered, a set of files put
// in place) is done whole first, and the last hold to go ends the run. A
// hold that catches keeps the handlers installed even with nothing
// remembered (a set of files being put in place). A hold is closed on the
// thread that opened it.
class SignalHold {
 public:
  explicit SignalHold(bool catches = false);
  ~SignalHold();
  SignalHold(const SignalHold&) = delete;
  SignalHold& operator=(const SignalHold&) = delete;
  // A signal came before this thread's outermost hold began (outside a
  // hold: has come). The run is ending: it makes nothing more, and the
  // names stay as the handler will read them. Inside a hold that began
  // before, what is made is remembered, whenever the signal comes.
  static bool Ending();

 private:
  bool catches_;
};

// The name a file is finally reached by: symbolic links on the last
// component followed (a link stays a link, its target is replaced). The
// name as given when it is no link, or the chain cannot be followed.
std::string FollowLinks(const std::string& name);

class ReplacedFile {
 public:
  ReplacedFile() = default;
  ReplacedFile(const ReplacedFile&) = delete;
  ReplacedFile& operator=(const ReplacedFile&) = delete;
  ~ReplacedFile() { Discard(); }

  // Makes the temporary file, ".NAME.vortel-XXXXXX" in target's folder (a
  // NAME too long for the folder to take so is cut and ends in a hash of
  // it), with the permission bits given (those of the file it replaces) or, for
  // a new file, those a new file gets. Returns the descriptor, or -1 when
  // the folder will not take a new file (errno says why).
  int Begin(const std::string& target, bool keepMode, mode_t mode);
  bool Active() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  const std::string& temporaryName() const { return temporary_; }

  // Closes the temporary file and renames it over the target. 0, or the
  // errno of the close or rename that failed (the temporary file is then
  // removed and the target left as it was).
  int Commit();
  // Closes the temporary file and keeps it, for a Commit later (a staged
  // page of a site): 0, or the errno of the close, which removes it.
  int CloseKept();
  // Closes and removes the temporary file; the target is left as it was.
  // Until then a signal that ends the process removes it first.
  void Discard();

 private:
  // Forgets the temporary file's name, for the signal handler too.
  void Release();

  int fd_ = -1;
  bool kept_ = false;                    // closed, and waiting for its Commit
  std::size_t ticket_ = kNotRemembered;  // the name's ticket with the signal handler
  std::string target_;
  std::string temporary_;
};

}  // namespace vortel::platform
