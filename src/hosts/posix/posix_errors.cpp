// errno to DOS error codes and device failures.
// SPDX-License-Identifier: MIT
#include "hosts/posix/posix_errors.h"

#include <cerrno>

#include "platform/dos_codes.h"

namespace platform {

std::uint8_t DeviceFailureNumber(int err, Request request) {
  switch (err) {
    case EIO:
      return request == Request::kWrite ? 25 : 57;  // a write fault; any other I/O error
    case ENXIO:
    case ENODEV:
      // At the open these mean a socket, a FIFO without reader or a device: a refusal.
      return request == Request::kOpen ? 0 : 68;
    case ENOMEDIUM:
      return 71;
    case EMEDIUMTYPE:
      return 72;
    case EROFS:
      return request == Request::kWrite ? 70 : 0;  // a write-protected medium
    default:
      return 0;
  }
}

std::uint16_t DosErrorCode(int err) {
  switch (err) {
    case ENOENT:
      return 2;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return 3;
    case EMFILE:
    case ENFILE:
      return kTooManyOpen;
    case ENOMEM:
      return kInsufficientMemory;
    case EBADF:
      return 6;
    default:  // EACCES, EPERM, ETXTBSY, EISDIR, ENXIO and the rest: access denied
      return 5;
  }
}

Reply OpenQueryFailure(int err) {
  if (const std::uint8_t number = DeviceFailureNumber(err, Request::kRead); number != 0) {
    return DeviceFailure(number);
  }
  return ErrorCode(err == ENOMEM ? kInsufficientMemory : kAccessDenied);
}

std::uint8_t CloseFailureNumber(int err, bool after_write) {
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

Reply SearchOpenFailure(int err) {
  if (const std::uint8_t number = DeviceFailureNumber(err, Request::kSearch); number != 0) {
    return DeviceFailure(number);
  }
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
  if (err == 0 || err == ENOENT) {
    return ErrorCode(kNoMoreFiles);
  }
  if (err == ENOMEM) {
    return ErrorCode(kInsufficientMemory);  // no memory for the directory's next entries
  }
  const std::uint8_t number = DeviceFailureNumber(err, Request::kSearch);
  return DeviceFailure(number != 0 ? number : kDeviceIoError);
}

Reply EntryLookupFailure(int err) {
  if (const std::uint8_t number = DeviceFailureNumber(err, Request::kSearch); number != 0) {
    return DeviceFailure(number);
  }
  return err == ENOMEM ? ErrorCode(kInsufficientMemory) : Reply{};
}

std::uint8_t StandInFailureNumber(int err) { return err == ENOMEM ? 7 : 67; }

bool DiskFull(int err) { return err == ENOSPC || err == EDQUOT || err == EFBIG; }

bool EndsWriteShort(int err) { return DiskFull(err) || err == EPIPE; }

}  // namespace platform
