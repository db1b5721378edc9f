// Win32 error codes to DOS: the ordinary error codes and the hard device failures, one
// table each. Codes are taken as plain numbers here, so that no Windows header leaks.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include "platform/dos.h"

namespace platform::win32 {

/// What a failed request meets on this host.
enum class Request : std::uint8_t { kOpen, kSearch, kRead, kWrite, kClose, kSeek };

/// The device failure that the Win32 code `err` becomes during `request`, or 0 when it
/// is an ordinary failure: not ready 71; write protect 70; a sharing or lock violation
/// 70 on a file already open (at the open or search it is a status); write fault 25;
/// unknown or unreadable medium 72; device or unit missing 68; read fault, seek, sector
/// not found, CRC, general failure and other I/O errors 57.
std::uint8_t DeviceFailureNumber(std::uint32_t err, Request request);

/// The DOS code for an ordinary failure `err`: 2, 3, 4, 5, 6, 12, 18, 32 and 33 as they
/// are; an invalid name, a bad path, a name too long, a missing drive or network path 3;
/// no memory (ERROR_NOT_ENOUGH_MEMORY, ERROR_OUTOFMEMORY) 8; every other code 5.
std::uint16_t DosErrorCode(std::uint32_t err);

/// The reply for a request that failed with `err`: its device failure, or its DOS code.
Reply FailureReply(std::uint32_t err, Request request);

/// The reply for a search whose listing of the folder could not begin: its device
/// failure; no more files (18) for a folder without entries (a drive's empty root); else
/// its DOS code.
Reply SearchOpenFailure(std::uint32_t err);

/// The reply for a listing of the folder that could not go on (FindNextFileW): no more
/// files (18) at its end; 4 for no handle free and 8 for no memory, as at its start; else
/// its device failure, 57 for one that has none.
Reply ListingEnd(std::uint32_t err);

}  // namespace platform::win32
