// DOS requests the in-DOS tests make for themselves, beside the host's: directories,
// deleting, attributes, handle duplication, the date. Each is one INT 21h call; and the
// INT 24h call DOS makes on a hard device error.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include "hosts/dos/int21.h"

namespace dostest {

/// 39h, 3Ah, 41h: 0 or the DOS code.
std::uint16_t MakeDirectory(const char* name);
std::uint16_t RemoveDirectory(const char* name);
std::uint16_t Delete(const char* name);
/// 4301h: 0 or the DOS code.
std::uint16_t SetAttributes(const char* name, std::uint16_t attributes);
/// 45h: a new handle for the file of `handle`, or -1.
std::int32_t Duplicate(std::uint16_t handle);
/// 46h: makes `target` a second handle for the file of `handle`.
bool ForceDuplicate(std::uint16_t handle, std::uint16_t target);
/// 2Ah: the date as (year - 1980) << 9 | month << 5 | day, the packing of a directory entry.
std::uint16_t PackedDate();
/// Calls the installed INT 24h handler as DOS would: AH the allowed answers, DI the code.
/// Returns the answer (AL).
std::uint8_t RaiseCriticalError(std::uint8_t allowed, std::uint8_t code);

}  // namespace dostest
