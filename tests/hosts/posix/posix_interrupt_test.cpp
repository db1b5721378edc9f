// Requests interrupted by a signal (EINTR): the host is a library, and a program that
// installs a handler without SA_RESTART must lose no console byte and no open.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "hosts/posix/posix_dos.h"
#include "support/program.h"
#include "support/syscall_table.h"
#include "support/temp_tree.h"

namespace testsupport {
namespace {

const std::uint8_t* Name(const char* text) { return reinterpret_cast<const std::uint8_t*>(text); }

void Nothing(int) {}

// Standard output is the write end of the test's pipe; every write that a signal
// interrupted before it moved a byte is counted.
int g_console = -1;
std::atomic<int> g_interrupted{0};

ssize_t WriteToPipe(int fd, const void* buffer, size_t count) {
  const ssize_t n =
      platform::RealSyscalls().write(fd == STDOUT_FILENO ? g_console : fd, buffer, count);
  if (n < 0 && errno == EINTR) {
    g_interrupted.fetch_add(1);  // leaves errno alone
  }
  return n;
}

std::string ReadAll(int fd) {
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) {
      return bytes;
    }
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
}

// A console write of 1 MiB into a pipe that is full, while SIGUSR1, handled without
// SA_RESTART, keeps arriving: the reader drains only once a write has been interrupted
// with nothing moved, and every byte must still arrive, in order.
TEST(PosixInterrupts, ConsoleWriteGoesOnAfterASignal) {
#if defined(__i386__)
  if (ProgramEmulated()) {
    GTEST_SKIP() << "qemu-user's i386 emulation fails the test's own pthread_join after this "
                    "storm of signals (EDEADLK); the same binary passes run natively";
  }
#endif
  struct sigaction handled {};
  handled.sa_handler = Nothing;
  sigemptyset(&handled.sa_mask);
  handled.sa_flags = 0;  // no SA_RESTART: a blocked write returns EINTR
  struct sigaction saved {};
  ASSERT_EQ(::sigaction(SIGUSR1, &handled, &saved), 0);

  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  g_console = fds[1];
  g_interrupted = 0;
  std::string text;
  for (std::size_t i = 0; i < (std::size_t{1} << 20); ++i) {
    text.push_back(static_cast<char>('a' + i % 23));
  }

  std::string got;
  std::thread reader([&] {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (g_interrupted == 0 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    got = ReadAll(fds[0]);
  });
  std::atomic<bool> written{false};
  const pthread_t writer = ::pthread_self();
  std::thread signaller([&] {
    while (!written) {
      ::pthread_kill(writer, SIGUSR1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  {
    SyscallTable syscalls;
    syscalls.table().write = WriteToPipe;
    platform::PosixDos dos;
    const platform::Reply reply =
        dos.ConsoleOut({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    EXPECT_EQ(reply.device, 0);
  }
  written = true;
  signaller.join();
  ::close(fds[1]);
  reader.join();
  ::close(fds[0]);
  // Ignoring first discards a signal still pending, which the saved default would not.
  ::signal(SIGUSR1, SIG_IGN);
  ::sigaction(SIGUSR1, &saved, nullptr);

  EXPECT_GT(g_interrupted.load(), 0) << "no write was interrupted: the case was not made";
  EXPECT_EQ(got.size(), text.size());
  EXPECT_TRUE(got == text) << "the bytes arrived out of order";
}

// Every open the host makes meets EINTR once: each is made again and succeeds.
int g_opens = 0;

int OpenInterruptedOnce(const char* path, int flags, mode_t mode) {
  if (g_opens++ == 0) {
    errno = EINTR;
    return -1;
  }
  return platform::RealSyscalls().open(path, flags, mode);
}

TEST(PosixInterrupts, OpenIsMadeAgainAfterASignal) {
  TempTree tree;
  tree.Write("1.MSG", Message(0x20));
  struct Case {
    const char* name;
    std::function<platform::Reply(platform::PosixDos&)> request;
  };
  const Case kCases[] = {
      {"open for reading", [](platform::PosixDos& dos) { return dos.Open(Name("1.MSG"), 0); }},
      {"open for reading and writing",
       [](platform::PosixDos& dos) { return dos.Open(Name("1.MSG"), 2); }},
      {"create", [](platform::PosixDos& dos) { return dos.Create(Name("NEW.MSG"), 0); }},
      {"create over a file", [](platform::PosixDos& dos) { return dos.Create(Name("1.MSG"), 0); }},
      {"search", [](platform::PosixDos& dos) { return dos.FindFirst(Name("*.MSG"), 0); }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SyscallTable syscalls;
    syscalls.table().open = OpenInterruptedOnce;
    g_opens = 0;
    platform::PosixDos dos;
    const platform::Reply reply = c.request(dos);
    EXPECT_EQ(reply.device, 0);
    EXPECT_EQ(reply.error, 0);
    EXPECT_GE(g_opens, 2);
  }
}

}  // namespace
}  // namespace testsupport
