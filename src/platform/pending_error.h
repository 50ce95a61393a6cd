// A write error left pending by an output with a sticky error (the
// listing): readers of the board's files ask before each transfer and stop
// with it, so that the first error met is the one reported.
#pragma once

#include "platform/host_status.h"

namespace vortel::platform {

class PendingErrorSource {
 public:
  // The failure waiting to be reported, with the host's words; ok when
  // there is none.
  virtual const HostStatus& PendingFailure() const = 0;
  // 0, or the DOS error waiting to be reported.
  int PendingError() const { return PendingFailure().error(); }

 protected:
  ~PendingErrorSource() = default;
};

}  // namespace vortel::platform
