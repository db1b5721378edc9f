// The system calls the POSIX host makes, as one table of function pointers: the host
// calls nothing of the file system but through it, and a test may put its own entry in
// place of any of them to make a call fail as a device or a kernel would.
// SPDX-License-Identifier: MIT
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>

struct pollfd;

namespace platform {

struct PosixSyscalls {
  int (*open)(const char* path, int flags, mode_t mode);
  int (*openat)(int dir_fd, const char* path, int flags, mode_t mode);
  int (*close)(int fd);
  ssize_t (*read)(int fd, void* buffer, size_t count);
  ssize_t (*pread)(int fd, void* buffer, size_t count, off_t offset);
  ssize_t (*write)(int fd, const void* buffer, size_t count);
  ssize_t (*pwrite)(int fd, const void* buffer, size_t count, off_t offset);
  int (*fstat)(int fd, struct stat* st);
  int (*fstatat)(int dir_fd, const char* path, struct stat* st, int flags);
  int (*ftruncate)(int fd, off_t length);
  off_t (*lseek)(int fd, off_t offset, int whence);
  ssize_t (*getdents64)(int fd, void* buffer, size_t count);
  int (*poll)(struct pollfd* fds, unsigned long count, int timeout);
  int (*fcntl)(int fd, int command, int argument);
};

/// The table the host calls through; the real calls unless a test has replaced some.
PosixSyscalls& Syscalls();
/// The real calls, to put back what a test replaced.
const PosixSyscalls& RealSyscalls();

}  // namespace platform
