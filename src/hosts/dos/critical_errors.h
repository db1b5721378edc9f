// DOS's hard device error report (INT 24h) to the run-time error the request then fails
// with: one table, a pure function, so that it can be checked on any host.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include "platform/dos.h"

namespace platform {

/// The critical-error codes DOS hands the INT 24h handler in the low byte of DI. Each is
/// the extended error code (function 59h) less 19.
inline constexpr std::uint8_t kCriticalWriteProtected = 0x00;
inline constexpr std::uint8_t kCriticalUnknownUnit = 0x01;
inline constexpr std::uint8_t kCriticalNotReady = 0x02;
inline constexpr std::uint8_t kCriticalUnknownMedia = 0x07;
inline constexpr std::uint8_t kCriticalWriteFault = 0x0A;
inline constexpr std::uint8_t kCriticalGeneralFailure = 0x0C;
inline constexpr std::uint8_t kCriticalSharingViolation = 0x0D;  // DOS 3 and later
inline constexpr std::uint8_t kCriticalLockViolation = 0x0E;     // DOS 3 and later

/// The extended error codes of a sharing and of a lock violation.
inline constexpr std::uint16_t kExtendedSharingViolation = 32;
inline constexpr std::uint16_t kExtendedLockViolation = 33;

/// The device failure (25, 57, 68, 70, 71 or 72) for critical-error `code`. `extended` is
/// the extended error code that function 59h gave inside the handler, or 0 where DOS has
/// none (before version 3): a general failure that is a sharing or lock violation is 70.
constexpr std::uint8_t CriticalErrorNumber(std::uint8_t code, std::uint16_t extended) {
  switch (code) {
    case kCriticalWriteProtected:
    case kCriticalSharingViolation:
    case kCriticalLockViolation:
      return kPermissionDenied;
    case kCriticalUnknownUnit:
      return kDeviceUnavailable;
    case kCriticalNotReady:
      return kDiskNotReady;
    case kCriticalUnknownMedia:
      return kDiskMediaError;
    case kCriticalWriteFault:
      return kWriteFault;
    case kCriticalGeneralFailure:
      return extended == kExtendedSharingViolation || extended == kExtendedLockViolation
                 ? kPermissionDenied
                 : kDeviceIoError;
    default:
      return kDeviceIoError;
  }
}

}  // namespace platform
