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
      return 71;
    case ERROR_WRITE_PROTECT:
      return 70;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      // Held by another process: refused at the open, a device failure once the file is
      // open (a locked range met by a read or write).
      return request == Request::kOpen || request == Request::kSearch ? 0 : 70;
    case ERROR_WRITE_FAULT:
      return 25;
    case ERROR_NOT_DOS_DISK:
    case ERROR_WRONG_DISK:
    case ERROR_UNRECOGNIZED_MEDIA:
    case ERROR_UNRECOGNIZED_VOLUME:
    case ERROR_MEDIA_CHANGED:
      return 72;
    case ERROR_BAD_UNIT:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_DEVICE_REMOVED:
      return 68;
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
      return 57;
    default:
      return 0;
  }
}

std::uint16_t DosErrorCode(std::uint32_t err) {
  switch (err) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_TOO_MANY_OPEN_FILES:
    case ERROR_ACCESS_DENIED:
    case ERROR_INVALID_HANDLE:
    case ERROR_INVALID_ACCESS:
    case ERROR_NO_MORE_FILES:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return static_cast<std::uint16_t>(err);
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return 8;  // insufficient memory, as on the other hosts
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DIRECTORY:  // a file named as a directory
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_CANT_RESOLVE_FILENAME:  // a loop of links
      return 3;
    default:
      return 5;
  }
}

Reply FailureReply(std::uint32_t err, Request request) {
  if (const std::uint8_t number = DeviceFailureNumber(err, request); number != 0) {
    return DeviceFailure(number);
  }
  return ErrorCode(DosErrorCode(err));
}

Reply SearchOpenFailure(std::uint32_t err) {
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
      return ErrorCode(DosErrorCode(err));
    default: {
      const std::uint8_t number = DeviceFailureNumber(err, Request::kSearch);
      return DeviceFailure(number != 0 ? number : kDeviceIoError);
    }
  }
}

}  // namespace platform::win32
