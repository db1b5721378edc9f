// The fatal report's key wait on a terminal: keys typed before it are discarded, one key
// after it ends the wait, and the terminal's settings come back as they were.
// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "hosts/posix/posix_dos.h"
#include "support/case_name.h"
#include "support/program.h"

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
  // A key that cannot be typed leaves the child waiting for ever: it is ended, and the
  // test fails.
  const auto type_key = [&](const char* key) {
    if (::write(master, key, 1) == 1) {
      return true;
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return false;
  };
  // Typed before the prompt: discarded.
  ASSERT_TRUE(type_key("x")) << "could not type a key on the terminal";
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  int status = 0;
  EXPECT_EQ(::waitpid(pid, &status, WNOHANG), 0) << "the wait ended without a key";
  char echoed[16];
  ::fcntl(master, F_SETFL, O_NONBLOCK);
  while (::read(master, echoed, sizeof echoed) > 0) {
    // the echo of the key typed before the wait began
  }
  ASSERT_TRUE(type_key("y")) << "could not type a key on the terminal";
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

// Every signal whose default action ends the process, by name. SIGINT and SIGQUIT as
// well: the run ignores them (the break setting is off), but a wait made with them at
// their default must put the terminal back before them too.
struct EndingSignal {
  std::string name;
  int number;
};

std::vector<EndingSignal> EndingSignals() {
  std::vector<EndingSignal> signals = {
      {"SIGHUP", SIGHUP},       {"SIGINT", SIGINT},   {"SIGQUIT", SIGQUIT}, {"SIGILL", SIGILL},
      {"SIGTRAP", SIGTRAP},     {"SIGABRT", SIGABRT}, {"SIGBUS", SIGBUS},   {"SIGFPE", SIGFPE},
      {"SIGUSR1", SIGUSR1},     {"SIGSEGV", SIGSEGV}, {"SIGUSR2", SIGUSR2}, {"SIGPIPE", SIGPIPE},
      {"SIGALRM", SIGALRM},     {"SIGTERM", SIGTERM}, {"SIGXCPU", SIGXCPU}, {"SIGXFSZ", SIGXFSZ},
      {"SIGVTALRM", SIGVTALRM}, {"SIGPROF", SIGPROF}, {"SIGIO", SIGIO},     {"SIGPWR", SIGPWR},
      {"SIGSYS", SIGSYS},
#ifdef SIGSTKFLT
      {"SIGSTKFLT", SIGSTKFLT},
#endif
  };
  for (int n = SIGRTMIN; n <= SIGRTMAX; ++n) {
    signals.push_back({"SIGRTMIN" + std::to_string(n - SIGRTMIN), n});
  }
  return signals;
}

using testsupport::PrintTo;

class EndingSignalTest : public ::testing::TestWithParam<EndingSignal> {};

// Polls the terminal until the key wait has switched echo off, for three seconds at most.
bool WaitHasBegun(int slave) {
  for (int i = 0; i < 300; ++i) {
    termios during{};
    if (::tcgetattr(slave, &during) != 0) {
      return false;
    }
    if ((during.c_lflag & ECHO) == 0) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// A signal that ends the process during the key wait puts the terminal back first; the
// process still ends by that signal, as the parent sees it.
TEST_P(EndingSignalTest, RestoresTheTerminalAndStillEndsTheProcess) {
  const int signal_number = GetParam().number;
  if (testsupport::ProgramEmulated() && signal_number >= SIGRTMAX - 1) {
    GTEST_SKIP() << "qemu-user keeps the last two real-time signals for itself";
  }
  struct sigaction now {};
  ::sigaction(signal_number, nullptr, &now);
  if (now.sa_handler != SIG_DFL) {
    GTEST_SKIP() << "the run-time library handles it (a sanitizer)";
  }
  int master = -1;
  int slave = -1;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  termios before{};
  ASSERT_EQ(::tcgetattr(slave, &before), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setsid();  // not the test's session: a hang-up of this terminal reaches only us
    ::prctl(PR_SET_DUMPABLE, 0);  // the signals that dump core write none
    ::dup2(slave, 0);
    ::dup2(slave, 1);
    platform::PosixDos dos;
    // The host ignores these two for the whole run; here they come back to their
    // default, to see that the wait takes them as it takes any other.
    ::signal(SIGPIPE, SIG_DFL);
    ::signal(SIGXFSZ, SIG_DFL);
    dos.WaitForKey();
    ::_exit(0);
  }
  // Inside the wait once echo is off.
  EXPECT_TRUE(WaitHasBegun(slave)) << "the wait had not begun";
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

INSTANTIATE_TEST_SUITE_P(PosixKeyWait, EndingSignalTest, ::testing::ValuesIn(EndingSignals()),
                         testsupport::CaseName());

// A signal ignored when the wait begins stays ignored during it: one the starter ignores
// (SIGHUP under nohup, SIGTERM), and SIGINT and SIGQUIT while the break setting is off.
// The signal does not end the wait; a key does, and the terminal and the signal's action
// are as they were.
struct IgnoredSignal {
  std::string name;
  int number;
  bool by_break;  // ignored by the break setting switched off, else by the starter
};

class IgnoredSignalTest : public ::testing::TestWithParam<IgnoredSignal> {};

TEST_P(IgnoredSignalTest, StaysIgnoredDuringTheWait) {
  const IgnoredSignal& c = GetParam();
  int master = -1;
  int slave = -1;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  termios before{};
  ASSERT_EQ(::tcgetattr(slave, &before), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setsid();
    ::dup2(slave, 0);
    ::dup2(slave, 1);
    if (!c.by_break) {
      ::signal(c.number, SIG_IGN);
    }
    platform::PosixDos dos;
    if (c.by_break) {
      dos.SetBreak(false);
    }
    dos.WaitForKey();
    struct sigaction after {};
    ::sigaction(c.number, nullptr, &after);
    ::_exit(after.sa_handler == SIG_IGN ? 0 : 3);
  }
  EXPECT_TRUE(WaitHasBegun(slave)) << "the wait had not begun";
  ::kill(pid, c.number);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  int status = 0;
  const pid_t ended = ::waitpid(pid, &status, WNOHANG);
  EXPECT_EQ(ended, 0) << "the signal ended the wait: " << status;
  if (ended == 0) {
    if (::write(master, "k", 1) != 1) {
      ::kill(pid, SIGKILL);
    }
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  termios after{};
  ASSERT_EQ(::tcgetattr(slave, &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  ::close(master);
  ::close(slave);
}

INSTANTIATE_TEST_SUITE_P(PosixKeyWait, IgnoredSignalTest,
                         ::testing::Values(IgnoredSignal{"SIGHUP_nohup", SIGHUP, false},
                                           IgnoredSignal{"SIGTERM_starter", SIGTERM, false},
                                           IgnoredSignal{"SIGINT_break_off", SIGINT, true},
                                           IgnoredSignal{"SIGQUIT_break_off", SIGQUIT, true}),
                         testsupport::CaseName());

}  // namespace
