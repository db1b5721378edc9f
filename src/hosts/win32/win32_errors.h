// Win32 error codes to DOS: the ordinary error codes and the hard device failures, one
// table each, and every other rule the Win32 host applies to an error code. Codes are
// taken as plain numbers here, so that no Windows header leaks.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include "platform/dos.h"
#include "platform/request.h"

namespace platform::win32 {

/// The device failure that the Win32 code `err` becomes during `request`, or 0 when it
/// is an ordinary failure: not ready 71; write protect 70; a sharing or lock violation
/// 70 on a file already open (at the open, create or search it is a status); write fault
/// 25; unknown or unreadable medium 72; device or unit missing, or a network path or share
/// that cannot be reached, 68; read fault, seek, sector not found, CRC, general failure, a
/// network name deleted, an unexpected network error, a server that does not answer and
/// other I/O errors 57.
std::uint8_t DeviceFailureNumber(std::uint32_t err, Request request);

/// The device failure that `err` is during `request`, else 57: for a failure that the
/// request can report only as a device failure (a folder's listing, the length a seek from
/// the end needs, the status query after an open).
Reply HardFailure(std::uint32_t err, Request request);

/// The DOS code for an ordinary failure `err`: 2, 3, 4, 5, 6, 12, 18, 32 and 33 as they
/// are; an invalid name, a bad path, a name too long, a missing drive or network path 3;
/// no memory (ERROR_NOT_ENOUGH_MEMORY, ERROR_OUTOFMEMORY) 8; every other code 5.
std::uint16_t DosErrorCode(std::uint32_t err);

/// The reply for a request that failed with `err`: its device failure, or its DOS code.
Reply FailureReply(std::uint32_t err, Request request);

/// Whether an ordinary failure `err` of an open or create still needs a look at the folder
/// that would hold the name before it is a DOS code: ERROR_FILE_NOT_FOUND, which Wine
/// gives for a name on a missing drive too (2 when the folder is there, else 3).
bool NeedsFolderLook(std::uint32_t err);

/// Whether `err` of a create of a new file means that the name is taken: the existing
/// file is then opened and cut.
bool NameTaken(std::uint32_t err);

/// Whether `err` of an open for writing means a write-protected medium: DOS opens a file
/// there and faults at its first write, so the open is made again for reading alone.
bool WriteProtected(std::uint32_t err);

/// The reply for a failed status query right after an open (the file's type and its
/// information), which decides whether the file may be used: its device failure as at a
/// read, 8 for no memory, else 57. Never a refusal: a file system whose every query
/// failed would have every message skipped without a word.
Reply OpenQueryFailure(std::uint32_t err);

/// The device failure a failed close of a file becomes, or 0 when the close counts as
/// done. After a write on the handle (a rewrite) it is the error's device failure, else 57
/// whatever the error: a redirector that reports a failed write only at the close has
/// lost that write. After no write, the error's device failure; an ordinary failure has
/// lost nothing.
std::uint8_t CloseFailureNumber(std::uint32_t err, bool after_write);

/// The reply for a search whose listing of the folder could not begin: 3 for a folder on a
/// network path or share not found, as for any folder not found; its device failure; no
/// more files (18) for a folder without entries (a drive's empty root); else its DOS code.
Reply SearchOpenFailure(std::uint32_t err);

/// The reply for a listing of the folder that could not go on (FindNextFileW): no more
/// files (18) at its end (ERROR_NO_MORE_FILES); 4 for no handle free and 8 for no memory,
/// as at its start; else its device failure, 57 for one that has none.
Reply ListingEnd(std::uint32_t err);

/// Whether `err` of a read is the end of the file (ERROR_HANDLE_EOF) or of a pipe whose
/// writer has gone (ERROR_BROKEN_PIPE): the read ends with what it has.
bool EndsRead(std::uint32_t err);

/// Whether `err` of a write or of setting a file's end means the disk is full:
/// ERROR_DISK_FULL or ERROR_HANDLE_DISK_FULL.
bool DiskFull(std::uint32_t err);
/// Whether `err` of a write ends it with a short count: the disk is full, or the pipe it
/// writes to is closed (ERROR_BROKEN_PIPE, ERROR_NO_DATA).
bool EndsWriteShort(std::uint32_t err);
/// The error a write call that moved no byte ended with: `err` when it failed, a full disk
/// (ERROR_DISK_FULL) when it `succeeded` with 0 bytes written.
std::uint32_t WriteError(bool succeeded, std::uint32_t err);
/// The reply for a failed zero-byte write, which sets the end of the file: 39 (disk full)
/// when the disk is full, else as a write's failure.
Reply EndOfFileFailure(std::uint32_t err);

}  // namespace platform::win32
