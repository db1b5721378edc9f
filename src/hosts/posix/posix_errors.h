// errno to DOS: the ordinary error codes and the hard device failures, one table each, and
// every other rule the POSIX host applies to an errno.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include "platform/dos.h"
#include "platform/request.h"

namespace platform {

/// The device failure that `err` becomes during `request`, or 0 when it is an ordinary
/// failure: EIO is 25 in a write and 57 elsewhere, ENXIO and ENODEV on an open file 68,
/// ENOMEDIUM 71, EMEDIUMTYPE 72, EROFS in a write or a create 70.
std::uint8_t DeviceFailureNumber(int err, Request request);

/// The device failure that `err` is during `request`, else 57: for a failure that the
/// request can report only as a device failure (a directory read, the length a seek from
/// the end needs).
Reply HardFailure(int err, Request request);

/// The DOS code for an ordinary failure `err` of an open, create or search: 2, 3, 4 (no
/// descriptor free, in the process or the system), 5, 8 (no memory for it in the kernel),
/// and 6 for a descriptor that is not open.
std::uint16_t DosErrorCode(int err);

/// The reply for a failed status query right after an open, which decides whether the
/// file may be used: its device failure as at a read, 8 for ENOMEM, else 5 (refused).
Reply OpenQueryFailure(int err);

/// The device failure a failed close of a file becomes, or 0 when the close counts as
/// done. After a write on the handle (a rewrite) it is 57 whatever the errno: a file system
/// that reports a failed write only at the close (NFS, FUSE, network file systems: ENOSPC,
/// EDQUOT, EIO) has lost that write. After no write only EIO is, as a write lost at the
/// close. EINTR never is: on Linux the descriptor is gone all the same, and the close is
/// not made again.
std::uint8_t CloseFailureNumber(int err, bool after_write);

/// The reply for a request that failed with `err`: its device failure, or its DOS code.
Reply FailureReply(int err, Request request);

/// What an ordinary failure `err` of an open or create still needs before it is a DOS
/// code: kNone, none (DosErrorCode); kParent, ENOENT, a look at the directory that would
/// hold the name (2 when it is one, else 3); kLink, ELOOP, a look at the name itself
/// (O_NOFOLLOW met a link as the last name, 5, or a loop further up, 3).
enum class OpenCheck : std::uint8_t { kNone, kParent, kLink };
OpenCheck OpenFailureCheck(int err);

/// Whether `err` of an open means a write-protected medium (EROFS): DOS opens a file there
/// and faults at its first write, so the open is made again for reading alone.
bool WriteProtected(int err);

/// The reply for a failed open of a search's directory: its device failure; 5 for
/// EACCES and EPERM, 4 for EMFILE and ENFILE (no descriptor free), 8 for ENOMEM (no
/// memory for it); 3 for the rest (missing, not a directory, a loop, too long).
Reply SearchOpenFailure(int err);

/// The reply for a directory read that ended with `err` (0 for the end of the listing):
/// no more files (18) at the end and for ENOENT (the directory was removed while it was
/// read, and no entry is left); 8 for ENOMEM; else its device failure, 57 for one that
/// has none.
Reply ListingEnd(int err);

/// The reply for a failed lookup of a listed entry's type (a file system whose listing
/// gives none): its device failure; 8 for ENOMEM; else none (`Ok`), and the entry is
/// passed over: gone since the directory was read, or the directory is not searchable.
Reply EntryLookupFailure(int err);

/// The run-time error of a run whose closed standard descriptor could not be filled,
/// `err` the errno of the last try (0 when it opened another descriptor): 7 for ENOMEM,
/// else 67 (no descriptor could be had: the system's file table is full).
std::uint8_t StandInFailureNumber(int err);

/// Whether `err` of a write or of setting a file's end means the disk is full: ENOSPC,
/// EDQUOT or EFBIG (a file-size limit).
bool DiskFull(int err);
/// Whether `err` of a write ends it with a short count: the disk is full, or the pipe
/// it writes to is closed (EPIPE).
bool EndsWriteShort(int err);
/// The errno a write call that moved no byte ended with: `err` when it failed (`written`
/// below 0), ENOSPC when it reported 0 bytes written, as a full disk.
int WriteError(long written, int err);
/// The reply for a failed zero-byte write, which sets the end of the file: 39 (disk full)
/// when the disk is full, else as a write's failure.
Reply EndOfFileFailure(int err);

/// Whether `err` of a query of a descriptor means it is not open (EBADF).
bool DescriptorClosed(int err);

}  // namespace platform
