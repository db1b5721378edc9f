// The break setting on the POSIX host, seen in the signal dispositions of a whole run:
// SIGINT and SIGQUIT ignored while it runs and each put back exactly as it was found;
// SIGPIPE and SIGXFSZ ignored from the host's start on.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "dosfile/dosfile.h"
#include "hosts/posix/posix_dos.h"
#include "support/faulty_dos.h"
#include "support/temp_tree.h"
#include "sweep/sweep.h"

namespace testsupport {
namespace {

void OnInterrupt(int) {}
void OnQuit(int) {}

// A disposition as sigaction reports it: the handler, the flags and a few mask bits.
struct Disposition {
  void (*handler)(int) = SIG_DFL;
  int flags = 0;
  bool masks_usr1 = false;
  bool masks_usr2 = false;

  bool operator==(const Disposition&) const = default;
};

void PrintTo(const Disposition& d, std::ostream* os) {
  *os << (d.handler == SIG_DFL   ? "SIG_DFL"
          : d.handler == SIG_IGN ? "SIG_IGN"
                                 : "a handler")
      << " flags " << d.flags << (d.masks_usr1 ? " masking SIGUSR1" : "")
      << (d.masks_usr2 ? " masking SIGUSR2" : "");
}

Disposition Of(int signal) {
  struct sigaction action {};
  ::sigaction(signal, nullptr, &action);
  return {action.sa_handler, action.sa_flags, sigismember(&action.sa_mask, SIGUSR1) == 1,
          sigismember(&action.sa_mask, SIGUSR2) == 1};
}

void Install(int signal, void (*handler)(int), int flags, bool mask_usr1) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigemptyset(&action.sa_mask);
  if (mask_usr1) {
    sigaddset(&action.sa_mask, SIGUSR1);
  }
  ::sigaction(signal, &action, nullptr);
}

struct Sample {
  Disposition interrupt;
  Disposition quit;
  Disposition pipe;
  Disposition file_size;
};

Sample Now() { return {Of(SIGINT), Of(SIGQUIT), Of(SIGPIPE), Of(SIGXFSZ)}; }

// Passes every request on to the POSIX host, the break setting too, samples the
// dispositions at every console line and open, and ends the run without ending the
// process.
class SamplingDos : public FaultyDos {
 public:
  explicit SamplingDos(platform::PosixDos& host) : FaultyDos(host), host_(host) {
    CaptureConsole();
  }

  bool GetBreak() override { return host_.GetBreak(); }
  void SetBreak(bool on) override { host_.SetBreak(on); }
  platform::Reply ConsoleOut(std::span<const std::uint8_t> bytes) override {
    samples.push_back(Now());
    return FaultyDos::ConsoleOut(bytes);
  }
  platform::Reply Open(const std::uint8_t* name, std::uint8_t mode) override {
    samples.push_back(Now());
    return FaultyDos::Open(name, mode);
  }

  std::vector<Sample> samples;

 private:
  platform::PosixDos& host_;
};

TEST(PosixBreak, InterruptAndQuitAreIgnoredForTheRunOnly) {
  struct Case {
    const char* name;
    void (*interrupt)(int);
    void (*quit)(int);
  };
  const Case kCases[] = {
      {"handlers", OnInterrupt, OnQuit},
      {"defaults", SIG_DFL, SIG_DFL},
      {"interrupt ignored by the caller", SIG_IGN, OnQuit},
      {"quit ignored by the caller", OnInterrupt, SIG_IGN},
  };
  struct sigaction saved[4] = {};
  const int kSignals[] = {SIGINT, SIGQUIT, SIGPIPE, SIGXFSZ};
  for (int i = 0; i < 4; ++i) {
    ::sigaction(kSignals[i], nullptr, &saved[i]);
  }
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TempTree tree;
    tree.Write("1.MSG", Message(0x20));
    Install(SIGINT, c.interrupt, SA_RESTART, true);
    Install(SIGQUIT, c.quit, SA_NODEFER, false);
    Install(SIGPIPE, SIG_DFL, 0, false);
    Install(SIGXFSZ, SIG_DFL, 0, false);
    const Sample before = Now();
    {
      platform::PosixDos host;
      SamplingDos dos(host);
      dosfile::UsePlatform(dos);
      std::vector<std::uint8_t> string_area(64 * 1024);
      sweep::Run(dos, string_area);
      ASSERT_TRUE(dos.ended());
      EXPECT_TRUE(dos.console().ends_with("Stripping #1\r\n\r\nEnd of Scan \r\n"));
      ASSERT_GE(dos.samples.size(), 6u);
      for (const Sample& during : dos.samples) {
        EXPECT_EQ(during.interrupt.handler, SIG_IGN);
        EXPECT_EQ(during.quit.handler, SIG_IGN);
        EXPECT_EQ(during.pipe.handler, SIG_IGN);
        EXPECT_EQ(during.file_size.handler, SIG_IGN);
      }
      const Sample after = Now();  // the run has ended, the host is still there
      EXPECT_EQ(after.interrupt, before.interrupt);
      EXPECT_EQ(after.quit, before.quit);
      EXPECT_EQ(after.pipe.handler, SIG_IGN);
      EXPECT_EQ(after.file_size.handler, SIG_IGN);
    }
    const Sample gone = Now();
    EXPECT_EQ(gone.interrupt, before.interrupt);
    EXPECT_EQ(gone.quit, before.quit);
  }
  for (int i = 0; i < 4; ++i) {
    ::sigaction(kSignals[i], &saved[i], nullptr);
  }
}

}  // namespace
}  // namespace testsupport
