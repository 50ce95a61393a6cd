// DOS error numbers, the numbers that the run reports and exits with.
#pragma once

namespace vortel::platform {

enum DosError : int {
  kNoError = 0,
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kInvalidHandle = 6,
  kInsufficientMemory = 8,
  kSeekError = 25,
  kGeneralFailure = 31,
  kDiskReadError = 100,   // a read returned fewer bytes than asked
  kDiskWriteError = 101,  // a write was not completed
  kHeapExhausted = 203,
};

enum class FileOp { Open, Create, Seek, Read, Write, Close };

// The DOS error number for a failed host call; errno values that DOS has no
// word for map to the closest failure of that operation.
int DosErrorFromErrno(int err, FileOp op);

}  // namespace vortel::platform
