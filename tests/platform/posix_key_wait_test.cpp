// The fatal report's key wait on a terminal: keys typed before it are discarded, one key
// after it ends the wait, and the terminal's settings come back as they were.
// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "hosts/posix/posix_dos.h"

namespace {

TEST(PosixKeyWait, DiscardsTypedKeysAndWaitsForOne) {
  int master = -1;
  int slave = -1;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  termios before{};
  ASSERT_EQ(::tcgetattr(slave, &before), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(slave, 0);
    ::dup2(slave, 1);
    platform::PosixDos dos;
    if (!dos.ConsoleIsInteractive()) {
      ::_exit(3);
    }
    dos.WaitForKey();
    ::_exit(0);
  }
  ::write(master, "x", 1);  // typed before the prompt: discarded
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  int status = 0;
  EXPECT_EQ(::waitpid(pid, &status, WNOHANG), 0) << "the wait ended without a key";
  char echoed[16];
  ::fcntl(master, F_SETFL, O_NONBLOCK);
  while (::read(master, echoed, sizeof echoed) > 0) {
    // the echo of the key typed before the wait began
  }
  ::write(master, "y", 1);
  for (int i = 0; i < 50 && ::waitpid(pid, &status, WNOHANG) == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  termios after{};
  ASSERT_EQ(::tcgetattr(slave, &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  // Without echo: nothing of the key came back to the terminal's output.
  EXPECT_LE(::read(master, echoed, sizeof echoed), 0);
  ::close(master);
  ::close(slave);
}

TEST(PosixKeyWait, NotInteractiveWithoutTerminals) {
  platform::PosixDos dos;
  // CTest runs tests with their standard streams redirected.
  if (::isatty(0) == 1 && ::isatty(1) == 1) {
    GTEST_SKIP() << "run from a terminal";
  }
  EXPECT_FALSE(dos.ConsoleIsInteractive());
}

}  // namespace

namespace {

// A signal that ends the process during the key wait puts the terminal back first.
TEST(PosixKeyWait, EndingSignalRestoresTheTerminal) {
  for (const int signal_number : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal_number);
    int master = -1;
    int slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    termios before{};
    ASSERT_EQ(::tcgetattr(slave, &before), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::setsid();  // not the test's session: a hang-up of this terminal reaches only us
      ::dup2(slave, 0);
      ::dup2(slave, 1);
      platform::PosixDos dos;
      dos.WaitForKey();
      ::_exit(0);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(600));  // inside the wait
    termios during{};
    ASSERT_EQ(::tcgetattr(slave, &during), 0);
    EXPECT_EQ(during.c_lflag & ECHO, 0U) << "the wait had not begun";
    ::kill(pid, signal_number);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << status;
    termios after{};
    ASSERT_EQ(::tcgetattr(slave, &after), 0);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    ::close(master);
    ::close(slave);
  }
}

}  // namespace
