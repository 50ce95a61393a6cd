// What a host call answers: 0 or a DOS error number (platform/dos_error.h),
// or one of the host's own negative answers (platform/host.h), with the
// host's words for a failure where it has them: what failed, on which
// path, the host's reason and, where there is one, what to do. The words
// travel with the number, so a report never tells an older failure's words
// for a newer one.
#pragma once

#include <string>
#include <utility>

#include "support/run_stop.h"

namespace vortel::platform {

class [[nodiscard]] HostStatus {
 public:
  HostStatus() = default;
  // A bare number, for a host that has no words for it. Implicit, so that
  // a call that answers only a number reads as it did.
  // NOLINTNEXTLINE(google-explicit-constructor)
  HostStatus(int error) : error_(error) {}
  HostStatus(int error, std::string words) : error_(error), words_(std::move(words)) {}

  bool ok() const { return error_ == 0; }
  int error() const { return error_; }
  // Empty when the host had none, and always on success.
  const std::string& words() const { return words_; }

 private:
  int error_ = 0;
  std::string words_;
};

// Stops the run with a failed call's number and words, at place.
[[noreturn]] inline void StopWithHostFailure(const HostStatus& status, std::string place) {
  StopWithRuntimeError(status.error(), std::move(place), status.words());
}

}  // namespace vortel::platform
