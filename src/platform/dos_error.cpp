/*
 * Turns the errno of a failed host call into a DOS error number, chosen by both the errno and the
 * operation that failed. The lookup finds the errno's row in a constant table, or takes a fallback
 * row, and then picks the operation's column from it. The errno comes in as an argument and
 * nothing is kept between calls.
 */
#include "platform/dos_error.h"

#include <cerrno>
#include <cstddef>

namespace vortel::platform {
namespace {

// One errno with its DOS number for each kind of operation. The rows below are filled by position,
// so a change in the order of these fields must be made in every row too.
struct ErrnoRow {
  int err;
  int open;    // opening an existing file
  int create;  // creating the listing
  int seek;
  int read;
  int write;  // also a close, which may flush
};

// Every errno the host calls are known to give, mapped on purpose. Opens
// report the DOS open errors; reads and writes that fail report 100 and 101,
// the numbers DOS programs give for a failed transfer.
constexpr ErrnoRow kErrnoTable[] = {
    {ENOENT, kFileNotFound, kPathNotFound, kSeekError, kDiskReadError, kDiskWriteError},
    {ENXIO, kFileNotFound, kFileNotFound, kSeekError, kDiskReadError, kDiskWriteError},
    {ENODEV, kFileNotFound, kFileNotFound, kSeekError, kDiskReadError, kDiskWriteError},
    {ENOTDIR, kPathNotFound, kPathNotFound, kSeekError, kDiskReadError, kDiskWriteError},
    {ENAMETOOLONG, kPathNotFound, kPathNotFound, kSeekError, kDiskReadError, kDiskWriteError},
    {ELOOP, kPathNotFound, kPathNotFound, kSeekError, kDiskReadError, kDiskWriteError},
    {EMFILE, kTooManyOpenFiles, kTooManyOpenFiles, kSeekError, kDiskReadError, kDiskWriteError},
    {ENFILE, kTooManyOpenFiles, kTooManyOpenFiles, kSeekError, kDiskReadError, kDiskWriteError},
    {EACCES, kAccessDenied, kAccessDenied, kSeekError, kAccessDenied, kAccessDenied},
    {EPERM, kAccessDenied, kAccessDenied, kSeekError, kAccessDenied, kAccessDenied},
    {EISDIR, kAccessDenied, kAccessDenied, kSeekError, kAccessDenied, kAccessDenied},
    {EROFS, kAccessDenied, kAccessDenied, kSeekError, kDiskReadError, kAccessDenied},
    {ETXTBSY, kAccessDenied, kAccessDenied, kSeekError, kDiskReadError, kDiskWriteError},
    {EBUSY, kAccessDenied, kAccessDenied, kSeekError, kDiskReadError, kDiskWriteError},
    {EAGAIN, kAccessDenied, kAccessDenied, kSeekError, kDiskReadError, kDiskWriteError},
    {EBADF, kInvalidHandle, kInvalidHandle, kInvalidHandle, kInvalidHandle, kInvalidHandle},
    {ENOMEM, kInsufficientMemory, kInsufficientMemory, kSeekError, kDiskReadError, kDiskWriteError},
    {EINVAL, kAccessDenied, kAccessDenied, kSeekError, kDiskReadError, kDiskWriteError},
    {EOVERFLOW, kAccessDenied, kAccessDenied, kSeekError, kDiskReadError, kDiskWriteError},
    {ESPIPE, kAccessDenied, kAccessDenied, kSeekError, kDiskReadError, kDiskWriteError},
    {EIO, kGeneralFailure, kGeneralFailure, kSeekError, kDiskReadError, kDiskWriteError},
    {ENOSPC, kAccessDenied, kDiskWriteError, kSeekError, kDiskReadError, kDiskWriteError},
    {EFBIG, kAccessDenied, kDiskWriteError, kSeekError, kDiskReadError, kDiskWriteError},
    {EDQUOT, kAccessDenied, kDiskWriteError, kSeekError, kDiskReadError, kDiskWriteError},
    {EPIPE, kAccessDenied, kAccessDenied, kSeekError, kDiskReadError, kDiskWriteError},
};

// Anything else: the general failure of each operation.
constexpr ErrnoRow kOtherErrno = {0,          kAccessDenied,  kAccessDenied,
                                  kSeekError, kDiskReadError, kDiskWriteError};

// Selects the column for op: with ENOSPC, Create gives kDiskWriteError (101) where Open gives
// kAccessDenied (5).
int Pick(const ErrnoRow& row, FileOp op) {
  switch (op) {
    case FileOp::Open:
      return row.open;
    case FileOp::Create:
      return row.create;
    case FileOp::Seek:
      return row.seek;
    case FileOp::Read:
      return row.read;
    case FileOp::Write:
    case FileOp::Close:
      return row.write;
  }
  // Reached only when op holds a value that is none of the enumerators, as each of those returns
  // above.
  return kGeneralFailure;
}

}  // namespace

int DosErrorFromErrno(int err, FileOp op) {
  for (const ErrnoRow& row : kErrnoTable) {
    // The first matching row wins, so a second row for the same errno would have no effect.
    if (row.err == err) return Pick(row, op);
  }
  // An errno without a row, 0 included, still gives a failure: 5 for an open or create, 25 for a
  // seek, 100 for a read, 101 for a write or close.
  return Pick(kOtherErrno, op);
}

}  // namespace vortel::platform
