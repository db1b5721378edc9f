// errno to DOS error codes and device failures.
// SPDX-License-Identifier: MIT
#include "hosts/posix/posix_errors.h"

#include <cerrno>

#include "platform/dos_codes.h"

namespace platform {

// Turns an errno into the reply or number a DOS program gets, keeping no state and making no
// system calls. Most reply builders ask DeviceFailureNumber first: a nonzero number settles the
// reply as a device failure, and 0 passes the errno on to an ordinary code. The request is part of
// the question because one errno can be either: EROFS in a write gives kPermissionDenied, while at
// an open it gives 0 and FailureReply ends with kAccessDenied.
std::uint8_t DeviceFailureNumber(int err, Request request) {
  switch (err) {
    case EIO:
      return request == Request::kWrite ? kWriteFault : kDeviceIoError;
    case ENXIO:
    case ENODEV:
      // At the open these mean a socket, a FIFO without reader or a device: a refusal.
      return request == Request::kOpen || request == Request::kCreate ? 0 : kDeviceUnavailable;
    case ENOMEDIUM:
      return kDiskNotReady;
    case EMEDIUMTYPE:
      return kDiskMediaError;
    case EROFS:  // a write-protected medium
      return request == Request::kWrite || request == Request::kCreate ? kPermissionDenied : 0;
    default:
      return 0;
  }
}

Reply HardFailure(int err, Request request) {
  const std::uint8_t number = DeviceFailureNumber(err, request);
  return DeviceFailure(number != 0 ? number : kDeviceIoError);
}

std::uint16_t DosErrorCode(int err) {
  switch (err) {
    case ENOENT:
      return kNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kPathNotFound;
    case EMFILE:
    case ENFILE:
      return kTooManyOpen;
    case ENOMEM:
      return kInsufficientMemory;
    case EBADF:
      return kInvalidHandle;
    default:  // EACCES, EPERM, ETXTBSY, EISDIR, ENXIO and the rest: access denied
      return kAccessDenied;
  }
}

Reply OpenQueryFailure(int err) {
  // Asked as kRead although an open is under way: with kOpen, ENXIO and ENODEV would give 0 and
  // end as kAccessDenied instead of kDeviceUnavailable.
  if (const std::uint8_t number = DeviceFailureNumber(err, Request::kRead); number != 0) {
    return DeviceFailure(number);
  }
  return ErrorCode(err == ENOMEM ? kInsufficientMemory : kAccessDenied);
}

std::uint8_t CloseFailureNumber(int err, bool after_write) {
  // Must come before the after_write test, or an interrupted close of a written file would count
  // as a lost write.
  if (err == EINTR) {
    return 0;
  }
  if (after_write || err == EIO) {
    return kDeviceIoError;
  }
  return 0;
}

Reply FailureReply(int err, Request request) {
  if (const std::uint8_t number = DeviceFailureNumber(err, request); number != 0) {
    return DeviceFailure(number);
  }
  return ErrorCode(DosErrorCode(err));
}

OpenCheck OpenFailureCheck(int err) {
  switch (err) {
    case ENOENT:
      return OpenCheck::kParent;
    case ELOOP:
      return OpenCheck::kLink;
    default:
      return OpenCheck::kNone;
  }
}

bool WriteProtected(int err) { return err == EROFS; }

Reply SearchOpenFailure(int err) {
  if (const std::uint8_t number = DeviceFailureNumber(err, Request::kSearch); number != 0) {
    return DeviceFailure(number);
  }
  // The default differs from DosErrorCode's: ENOENT is kPathNotFound here, not kNotFound, and
  // refusals need their own cases.
  switch (err) {
    case EACCES:
    case EPERM:
      return ErrorCode(kAccessDenied);
    case EMFILE:
    case ENFILE:
      return ErrorCode(kTooManyOpen);
    case ENOMEM:
      return ErrorCode(kInsufficientMemory);
    default:
      return ErrorCode(kPathNotFound);
  }
}

Reply ListingEnd(int err) {
  // An err of 0 has to stop here, since HardFailure would turn it into kDeviceIoError and make
  // every normal end of a listing a fault.
  if (err == 0 || err == ENOENT) {
    return ErrorCode(kNoMoreFiles);
  }
  if (err == ENOMEM) {
    return ErrorCode(kInsufficientMemory);  // no memory for the directory's next entries
  }
  return HardFailure(err, Request::kSearch);
}

Reply EntryLookupFailure(int err) {
  if (const std::uint8_t number = DeviceFailureNumber(err, Request::kSearch); number != 0) {
    return DeviceFailure(number);
  }
  return err == ENOMEM ? ErrorCode(kInsufficientMemory) : Reply{};
}

std::uint8_t StandInFailureNumber(int err) { return err == ENOMEM ? kOutOfMemory : kTooManyFiles; }

bool DiskFull(int err) { return err == ENOSPC || err == EDQUOT || err == EFBIG; }

bool EndsWriteShort(int err) { return DiskFull(err) || err == EPIPE; }

// A write that returns 0 sets no errno, so `err` may be stale and is ignored; ENOSPC then makes
// EndsWriteShort true.
int WriteError(long written, int err) { return written < 0 ? err : ENOSPC; }

Reply EndOfFileFailure(int err) {
  // Tested first because DosErrorCode has no case for these errnos and would answer kAccessDenied.
  if (DiskFull(err)) {
    return ErrorCode(kDiskFull);
  }
  return FailureReply(err, Request::kWrite);
}

bool DescriptorClosed(int err) { return err == EBADF; }

}  // namespace platform
