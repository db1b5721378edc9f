// The POSIX host's system-call table in tests: a guard that puts the real calls back
// when it goes, and a directory read that reports no entry types, as XFS without ftype
// and some network and FUSE file systems do. POSIX only.
// SPDX-License-Identifier: MIT
#pragma once

#include <dirent.h>
#include <sys/types.h>

#include <cstddef>

#include "hosts/posix/posix_syscalls.h"

namespace testsupport {

/// While it lives, a test may replace entries of the host's table (`table()`); when it
/// goes, every entry is the real call again.
class SyscallTable {
 public:
  SyscallTable() = default;
  ~SyscallTable() { platform::Syscalls() = platform::RealSyscalls(); }
  SyscallTable(const SyscallTable&) = delete;
  SyscallTable& operator=(const SyscallTable&) = delete;

  platform::PosixSyscalls& table() { return platform::Syscalls(); }
};

/// Marks every entry in the first `bytes` bytes of a directory read as of unknown type.
inline void HideEntryTypes(void* buffer, ssize_t bytes) {
  auto* at = static_cast<unsigned char*>(buffer);
  for (ssize_t offset = 0; offset < bytes;) {
    auto* entry = reinterpret_cast<struct dirent64*>(at + offset);
    entry->d_type = DT_UNKNOWN;
    offset += entry->d_reclen;
  }
}

/// The real directory read, with no entry's type reported.
inline ssize_t ReadDirectoryWithoutTypes(int fd, void* buffer, size_t count) {
  const ssize_t got = platform::RealSyscalls().getdents64(fd, buffer, count);
  HideEntryTypes(buffer, got);
  return got;
}

}  // namespace testsupport
