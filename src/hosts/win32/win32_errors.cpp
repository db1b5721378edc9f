// Win32 error codes to DOS error codes and device failures.
// SPDX-License-Identifier: MIT
#include "hosts/win32/win32_errors.h"

#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "platform/dos.h"
#include "platform/dos_codes.h"

namespace platform::win32 {

std::uint8_t DeviceFailureNumber(std::uint32_t err, Request request) {
  switch (err) {
    case ERROR_NOT_READY:
    case ERROR_NO_MEDIA_IN_DRIVE:
      return kDiskNotReady;
    case ERROR_WRITE_PROTECT:
      return kPermissionDenied;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      // Held by another process: refused at the open, a device failure once the file is
      // open (a locked range met by a read or write).
      return request == Request::kOpen || request == Request::kCreate || request == Request::kSearch
                 ? 0
                 : kPermissionDenied;
    case ERROR_WRITE_FAULT:
      return kWriteFault;
    case ERROR_NOT_DOS_DISK:
    case ERROR_WRONG_DISK:
    case ERROR_UNRECOGNIZED_MEDIA:
    case ERROR_UNRECOGNIZED_VOLUME:
    case ERROR_MEDIA_CHANGED:
      return kDiskMediaError;
    case ERROR_BAD_UNIT:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_DEVICE_REMOVED:
    // The server or the share of a path cannot be reached (a share that dropped): never a
    // file's own failure, so a message's open that meets it is no file to skip.
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_REM_NOT_LIST:
    case ERROR_NETWORK_UNREACHABLE:
      return kDeviceUnavailable;
    case ERROR_CRC:
    case ERROR_SEEK:
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_READ_FAULT:
    case ERROR_GEN_FAILURE:
    case ERROR_BAD_COMMAND:
    case ERROR_BAD_LENGTH:
    case ERROR_IO_DEVICE:
    case ERROR_DISK_OPERATION_FAILED:
    case ERROR_DISK_RESET_FAILED:
    case ERROR_FILE_CORRUPT:
    case ERROR_DISK_CORRUPT:
    case ERROR_UNEXP_NET_ERR:
    case ERROR_NETNAME_DELETED:
    case ERROR_BAD_NET_RESP:
    case ERROR_SEM_TIMEOUT:  // a server that did not answer in time
    case ERROR_VC_DISCONNECTED:
      return kDeviceIoError;
    default:
      return 0;
  }
}

Reply HardFailure(std::uint32_t err, Request request) {
  const std::uint8_t number = DeviceFailureNumber(err, request);
  return DeviceFailure(number != 0 ? number : kDeviceIoError);
}

std::uint16_t DosErrorCode(std::uint32_t err) {
  switch (err) {
    case ERROR_FILE_NOT_FOUND:
      return kNotFound;
    case ERROR_PATH_NOT_FOUND:
      return kPathNotFound;
    case ERROR_TOO_MANY_OPEN_FILES:
      return kTooManyOpen;
    case ERROR_ACCESS_DENIED:
      return kAccessDenied;
    case ERROR_INVALID_HANDLE:
      return kInvalidHandle;
    case ERROR_INVALID_ACCESS:
      return kInvalidAccess;
    case ERROR_NO_MORE_FILES:
      return kNoMoreFiles;
    case ERROR_SHARING_VIOLATION:
      return kSharingViolation;
    case ERROR_LOCK_VIOLATION:
      return kLockViolation;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return kInsufficientMemory;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DIRECTORY:  // a file named as a directory
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_CANT_RESOLVE_FILENAME:  // a loop of links
      return kPathNotFound;
    default:
      return kAccessDenied;
  }
}

Reply FailureReply(std::uint32_t err, Request request) {
  if (const std::uint8_t number = DeviceFailureNumber(err, request); number != 0) {
    return DeviceFailure(number);
  }
  return ErrorCode(DosErrorCode(err));
}

bool NeedsFolderLook(std::uint32_t err) { return err == ERROR_FILE_NOT_FOUND; }

bool NameTaken(std::uint32_t err) {
  return err == ERROR_FILE_EXISTS || err == ERROR_ALREADY_EXISTS;
}

bool WriteProtected(std::uint32_t err) { return err == ERROR_WRITE_PROTECT; }

Reply OpenQueryFailure(std::uint32_t err) {
  if (err == ERROR_NOT_ENOUGH_MEMORY || err == ERROR_OUTOFMEMORY) {
    return ErrorCode(kInsufficientMemory);
  }
  return HardFailure(err, Request::kRead);
}

std::uint8_t CloseFailureNumber(std::uint32_t err, bool after_write) {
  if (after_write) {
    return HardFailure(err, Request::kClose).device;
  }
  return DeviceFailureNumber(err, Request::kClose);
}

Reply SearchOpenFailure(std::uint32_t err) {
  if (err == ERROR_BAD_NETPATH || err == ERROR_BAD_NET_NAME) {
    return ErrorCode(kPathNotFound);  // a folder on a server or share not found: not found
  }
  if (const std::uint8_t number = DeviceFailureNumber(err, Request::kSearch); number != 0) {
    return DeviceFailure(number);
  }
  if (err == ERROR_FILE_NOT_FOUND || err == ERROR_NO_MORE_FILES) {
    return ErrorCode(kNoMoreFiles);
  }
  return ErrorCode(DosErrorCode(err));
}

Reply ListingEnd(std::uint32_t err) {
  switch (err) {
    case ERROR_NO_MORE_FILES:
      return ErrorCode(kNoMoreFiles);
    case ERROR_TOO_MANY_OPEN_FILES:
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ErrorCode(DosErrorCode(err));  // no handle or no memory, as at its start
    default:
      return HardFailure(err, Request::kSearch);
  }
}

bool EndsRead(std::uint32_t err) { return err == ERROR_HANDLE_EOF || err == ERROR_BROKEN_PIPE; }

bool DiskFull(std::uint32_t err) { return err == ERROR_DISK_FULL || err == ERROR_HANDLE_DISK_FULL; }

bool EndsWriteShort(std::uint32_t err) {
  return DiskFull(err) || err == ERROR_BROKEN_PIPE || err == ERROR_NO_DATA;
}

std::uint32_t WriteError(bool succeeded, std::uint32_t err) {
  return succeeded ? ERROR_DISK_FULL : err;
}

Reply EndOfFileFailure(std::uint32_t err) {
  if (DiskFull(err)) {
    return ErrorCode(kDiskFull);
  }
  return FailureReply(err, Request::kWrite);
}

}  // namespace platform::win32
