// A write error left pending by an output with a sticky error (the
// listing): readers of the board's files ask before each transfer and stop
// with it, so that the first error met is the one reported.
#pragma once

namespace vortel::platform {

class PendingErrorSource {
 public:
  // 0, or the DOS error waiting to be reported.
  virtual int PendingError() const = 0;

 protected:
  ~PendingErrorSource() = default;
};

}  // namespace vortel::platform
