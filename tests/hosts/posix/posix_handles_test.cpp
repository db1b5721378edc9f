// The POSIX handle table where only the host shows it: the standard descriptors, the
// host's own descriptor limit and file-size limit. Each case that changes the process
// runs in a child, so the test process keeps its streams and limits.
// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dosfile/dosfile.h"
#include "hosts/posix/posix_dos.h"
#include "support/faulty_dos.h"
#include "support/syscall_table.h"
#include "support/temp_tree.h"
#include "sweep/sweep.h"

namespace testsupport {
namespace {

const std::uint8_t* Name(const char* text) { return reinterpret_cast<const std::uint8_t*>(text); }

std::span<const std::uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Runs `body` in a child process; its result is the child's exit code: 0 when every check
// held, otherwise the number of the first that failed.
int InChild(const std::function<int()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::_exit(body());
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool IsDevNull(int fd) {
  struct stat st {};
  struct stat null {};
  return ::fstat(fd, &st) == 0 && ::stat("/dev/null", &null) == 0 && S_ISCHR(st.st_mode) &&
         st.st_rdev == null.st_rdev;
}

int g_close_errno = 0;

// The close as a file system that reports a lost write only there: the descriptor goes,
// and the call fails with `g_close_errno`.
int CloseFailing(int fd) {
  platform::RealSyscalls().close(fd);
  errno = g_close_errno;
  return -1;
}

int LowestFreeDescriptor() {
  const int fd = ::open("/", O_RDONLY | O_CLOEXEC);
  ::close(fd);
  return fd;
}

// A standard descriptor closed when the program starts gets /dev/null, so no message file
// ever takes its number and no console line lands in a message.
TEST(PosixHandles, ClosedStandardDescriptorGetsDevNull) {
  const std::vector<std::vector<int>> cases = {{0}, {1}, {2}, {0, 1, 2}};
  for (const std::vector<int>& closed : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "closed " << closed.size() << " from fd " << closed.front());
    TempTree tree;
    const int result = InChild([&closed] {
      if (closed.size() == 1 && closed.front() != 1) {
        ::dup2(::open("/dev/null", O_WRONLY), 1);  // keeps the console line quiet
      }
      for (const int fd : closed) {
        ::close(fd);
      }
      platform::PosixDos dos;
      for (const int fd : closed) {
        if (!IsDevNull(fd)) {
          return 1;
        }
      }
      const platform::Reply created = dos.Create(Name("1.MSG"), 0);
      if (created.error != 0) {
        return 2;
      }
      const auto handle = static_cast<std::uint16_t>(created.value);
      if (dos.Write(handle, Bytes("message")).value != 7) {
        return 3;
      }
      dos.ConsoleOut(Bytes("console line\r\n"));
      dos.Close(handle);
      for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) == -1) {
          return 4;
        }
      }
      return 0;
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(tree.Read("1.MSG"), "message");
  }
}

const char* g_null_stands_for = nullptr;

// The open as a /dev/null that is `g_null_stands_for` would answer it, with the flags the
// host gives.
int OpenOtherNull(const char* path, int flags, mode_t mode) {
  if (std::string_view(path) == "/dev/null") {
    path = g_null_stands_for;
  }
  return platform::RealSyscalls().open(path, flags, mode);
}

bool IsRootPath(int fd) {
  struct stat st {};
  struct stat root {};
  return ::fstat(fd, &st) == 0 && ::stat("/", &root) == 0 && S_ISDIR(st.st_mode) &&
         st.st_ino == root.st_ino && (::fcntl(fd, F_GETFL) & O_PATH) != 0;
}

// A closed standard descriptor is filled only by the null device itself: a /dev/null
// that is a link to a message, a message, or another character device gives way to the
// root directory opened as a path only, and no console line reaches the message.
TEST(PosixHandles, ClosedStandardDescriptorTakesOnlyTheNullDevice) {
  TempTree tree;
  tree.Write("1.MSG", "message");
  tree.Symlink("1.MSG", "null");
  const struct {
    const char* name;
    std::string stands_for;
    bool null_device;
  } cases[] = {{"a link to a message", tree.At("null"), false},
               {"a message", tree.At("1.MSG"), false},
               {"another character device", "/dev/zero", false},
               {"the null device", "/dev/null", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int result = InChild([&c] {
      SyscallTable syscalls;
      syscalls.table().open = OpenOtherNull;
      g_null_stands_for = c.stands_for.c_str();
      ::close(0);
      ::close(1);
      platform::PosixDos dos;
      for (const int fd : {0, 1}) {
        if (c.null_device ? !IsDevNull(fd) : !IsRootPath(fd)) {
          return 1 + fd;
        }
      }
      dos.ConsoleOut(Bytes("console line\r\n"));
      return dos.StandardStreamsHeld() ? 0 : 3;
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(tree.Read("1.MSG"), "message");
  }
}

int g_open_errno = 0;
std::vector<std::string>* g_opened = nullptr;

// Every open fails with `g_open_errno`, as in a system whose file table is full; each
// path asked for is kept.
int OpenRefused(const char* path, int, mode_t) {
  g_opened->push_back(path);
  errno = g_open_errno;
  return -1;
}

int OpenAtRefused(int, const char* path, int flags, mode_t mode) {
  return OpenRefused(path, flags, mode);
}

// A closed standard stream that neither /dev/null nor / can fill: the run opens nothing
// but those two, and ends with the report of why on standard output where there is one
// (67 at 2 for a full file table, 7 without memory; before the configuration, so without
// BEL or banner), exit status 0. Standard error stays empty.
TEST(PosixHandles, ClosedStandardDescriptorWithoutStandInEndsTheRunWithAReport) {
  const struct {
    const char* name;
    int closed;
    int err;
    std::string_view console;
  } cases[] = {
      {"input, file table full", 0, ENFILE, "\r\n Unexpected Error  67 at  2\r\n\r\n"},
      {"input, no memory", 0, ENOMEM, "\r\n Unexpected Error  7 at  2\r\n\r\n"},
      {"error, file table full", 2, ENFILE, "\r\n Unexpected Error  67 at  2\r\n\r\n"},
      {"output: nowhere to say it", 1, ENFILE, ""},
  };
  TempTree tree;
  tree.Write("MSGSWEEP.CFG", "net\r\n");
  tree.Mkdir("net");
  tree.Write("net/1.MSG", Message(0x20));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tree.Write("out", "");
    tree.Write("err", "");
    const int result = InChild([&c, &tree] {
      ::dup2(::open(tree.At("out").c_str(), O_WRONLY), 1);
      ::dup2(::open(tree.At("err").c_str(), O_WRONLY), 2);
      ::close(c.closed);
      std::vector<std::string> opened;
      g_opened = &opened;
      g_open_errno = c.err;
      SyscallTable syscalls;
      syscalls.table().open = OpenRefused;
      syscalls.table().openat = OpenAtRefused;
      platform::PosixDos host;
      if (host.StandardStreamsHeld()) {
        return 1;
      }
      FaultyDos dos(host);
      dosfile::UsePlatform(dos);
      std::vector<std::uint8_t> strings(64 * 1024);
      sweep::Run(dos, strings);
      if (!dos.ended() || dos.exit_code() != 0) {
        return 2;
      }
      if (opened != std::vector<std::string>{"/dev/null", "/"}) {
        return 3;  // something besides the stand-ins was opened
      }
      return ::fcntl(c.closed, F_GETFD) == -1 ? 0 : 4;  // still closed: nothing took it
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(tree.Read("out"), c.console);
    EXPECT_EQ(tree.Read("err"), "");
  }
  EXPECT_EQ(tree.Read("net/1.MSG"), Message(0x20));
}

// Closing handle 0, 1 or 2 frees the handle but leaves the host's stream open underneath.
TEST(PosixHandles, ClosingStandardHandleKeepsHostStream) {
  platform::PosixDos dos;
  EXPECT_EQ(dos.Close(2).error, 0);
  EXPECT_NE(::fcntl(2, F_GETFD), -1);
  EXPECT_EQ(dos.Write(2, Bytes("lost")).error, 6);
  EXPECT_EQ(dos.Close(2).error, 6);
}

TEST(PosixHandles, HostOutOfDescriptorsGivesFour) {
  TempTree tree;
  tree.Write("1.MSG", "message");
  const int result = InChild([] {
    platform::PosixDos dos;
    const auto lowest = static_cast<rlim_t>(LowestFreeDescriptor());
    const rlimit limit{lowest, lowest};  // no descriptor left to give
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) {
      return 1;
    }
    if (dos.Open(Name("1.MSG"), 2).error != 4) {
      return 2;
    }
    if (dos.Create(Name("2.MSG"), 0).error != 4) {
      return 3;
    }
    return 0;
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(::access("2.MSG", F_OK), -1);
}

// A close that fails after a write on the handle is a device failure (57) whatever the
// errno but EINTR; after reads alone only EIO is one. A zero-byte write, the cut at the
// current position, is a write like any other: the file's end it set may be lost at the
// close. The handle is free afterwards.
TEST(PosixHandles, FailedCloseAfterAWriteIsADeviceFailure) {
  const struct {
    int err;
    std::uint8_t after_write;
    std::uint8_t after_read;
  } cases[] = {{EIO, 57, 57},   {ENOSPC, 57, 0},    {EDQUOT, 57, 0}, {EFBIG, 57, 0},
               {ESTALE, 57, 0}, {ENOMEDIUM, 57, 0}, {EINTR, 0, 0}};
  enum class Made { kWrite, kCut, kRead };
  TempTree tree;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::strerror(c.err));
    for (const Made made : {Made::kWrite, Made::kCut, Made::kRead}) {
      SCOPED_TRACE(made == Made::kWrite ? "a write" : made == Made::kCut ? "the cut" : "a read");
      tree.Write("1.MSG", std::string(200, 'H'));
      platform::PosixDos dos;
      const platform::Reply opened = dos.Open(Name("1.MSG"), 2);
      ASSERT_EQ(opened.error, 0);
      const auto handle = static_cast<std::uint16_t>(opened.value);
      std::uint8_t header[190];
      if (made == Made::kWrite) {
        ASSERT_EQ(dos.Write(handle, Bytes(std::string(190, 'H'))).value, 190U);
      } else if (made == Made::kCut) {
        ASSERT_EQ(dos.Seek(handle, platform::Origin::kStart, 190).value, 190U);
        ASSERT_TRUE(dos.Write(handle, {}).Ok());
        ASSERT_EQ(tree.Read("1.MSG").size(), 190U);
      } else {
        ASSERT_EQ(dos.Read(handle, header).value, 190U);
      }
      SyscallTable syscalls;
      syscalls.table().close = CloseFailing;
      g_close_errno = c.err;
      const platform::Reply closed = dos.Close(handle);
      EXPECT_EQ(closed.device, made == Made::kRead ? c.after_read : c.after_write);
      EXPECT_EQ(closed.error, 0);
      EXPECT_EQ(dos.Close(handle).error, 6);  // gone, as the descriptor is
    }
  }
}

// A write that the host stops part way (here at the file-size limit, as at a full disk)
// gives the short count of what was written, not an error.
TEST(PosixHandles, WriteStoppedByHostGivesShortCount) {
  TempTree tree;
  const int result = InChild([] {
    ::signal(SIGXFSZ, SIG_IGN);
    platform::PosixDos dos;
    const platform::Reply created = dos.Create(Name("1.MSG"), 0);
    if (created.error != 0) {
      return 1;
    }
    const auto handle = static_cast<std::uint16_t>(created.value);
    const rlimit limit{100, 100};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
      return 2;
    }
    const std::string header(190, 'H');
    const platform::Reply first = dos.Write(handle, Bytes(header));
    if (first.error != 0 || first.value != 100) {
      return 3;
    }
    const platform::Reply second = dos.Write(handle, Bytes("more"));
    if (second.error != 0 || second.value != 0) {
      return 4;
    }
    dos.Close(handle);
    return 0;
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(tree.Read("1.MSG"), std::string(100, 'H'));
}

}  // namespace
}  // namespace testsupport
