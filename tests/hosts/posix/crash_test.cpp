// Killing the program at any moment, and two runs at once, never leave a message
// half-done: every file is either as it was or has exactly its In-transit bit cleared.
// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <thread>

#include "support/program.h"
#include "support/temp_tree.h"

namespace testsupport {
namespace {

constexpr int kMessages = 3000;

std::string NameOf(int i) { return std::to_string(i) + ".MSG"; }

// Message i: stuck when i % 4 < 2, Sent and In transit when 2, no In transit when 3.
std::string Original(int i) {
  const std::uint8_t lows[] = {0x20, 0x21, 0x28, 0x01};
  return Message(lows[i % 4], static_cast<std::uint8_t>(i), 100 + i % 500);
}

bool Eligible(int i) { return i % 4 < 2; }

std::string Swept(int i) {
  std::string bytes = Original(i);
  if (Eligible(i)) {
    bytes[186] = static_cast<char>(static_cast<std::uint8_t>(bytes[186]) & 0xDF);
  }
  return bytes;
}

pid_t Start(const std::string& out_file) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int out = ::open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(out, 1);
    ::dup2(null, 2);
    ExecProgram(MSGSWEEP_BINARY, {});
  }
  return pid;
}

// Counts the files in each state; any other state is a violation.
int CountViolations(const TempTree& tree, int& swept, int& untouched) {
  int violations = 0;
  swept = untouched = 0;
  for (int i = 1; i <= kMessages; ++i) {
    const std::string bytes = tree.Read("net/" + NameOf(i));
    if (bytes == Swept(i)) {
      ++swept;
    } else if (bytes == Original(i)) {
      ++untouched;
    } else {
      ++violations;
      ADD_FAILURE() << NameOf(i) << " is neither as it was nor swept";
    }
  }
  return violations;
}

class CrashTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree.Mkdir("net");
    tree.Write("MSGSWEEP.CFG", "net\r\n");
    for (int i = 1; i <= kMessages; ++i) {
      tree.Write("net/" + NameOf(i), Original(i));
    }
  }
  TempTree tree;
};

TEST_F(CrashTest, KilledAtAnyMomentLeavesNoHalfDoneMessage) {
  const unsigned seed = std::random_device{}();
  std::printf("crash test seed %u\n", seed);
  std::mt19937 random(seed);
  // How long a whole run takes here, to spread the kills over it.
  const auto start = std::chrono::steady_clock::now();
  int status = 0;
  ::waitpid(Start(tree.At("probe.out")), &status, 0);
  const long run_us = std::max<long>(1000, std::chrono::duration_cast<std::chrono::microseconds>(
                                               std::chrono::steady_clock::now() - start)
                                               .count());
  constexpr int kKills = 12;
  int violations = 0;
  for (int kill = 0; kill < kKills; ++kill) {
    for (int i = 1; i <= kMessages; ++i) {
      tree.Write("net/" + NameOf(i), Original(i));
    }
    const long delay = std::uniform_int_distribution<long>(0, run_us)(random);
    const pid_t pid = Start(tree.At("run.out"));
    std::this_thread::sleep_for(std::chrono::microseconds(delay));
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    int swept = 0;
    int untouched = 0;
    violations += CountViolations(tree, swept, untouched);
    std::printf("kill %d after %ld of %ld us: %d swept, %d as they were\n", kill + 1, delay, run_us,
                swept, untouched);
    // A clean run afterwards finishes the work.
    ::waitpid(Start(tree.At("final.out")), &status, 0);
    violations += CountViolations(tree, swept, untouched);
    EXPECT_EQ(swept, kMessages);
  }
  std::printf("crash test: %d kills, %d violations\n", kKills, violations);
  EXPECT_EQ(violations, 0);
}

TEST_F(CrashTest, TwoRunsAtOnce) {
  const pid_t a = Start(tree.At("a.out"));
  const pid_t b = Start(tree.At("b.out"));
  int status_a = 0;
  int status_b = 0;
  ::waitpid(a, &status_a, 0);
  ::waitpid(b, &status_b, 0);
  EXPECT_EQ(WEXITSTATUS(status_a), 0);
  EXPECT_EQ(WEXITSTATUS(status_b), 0);
  int swept = 0;
  int untouched = 0;
  EXPECT_EQ(CountViolations(tree, swept, untouched), 0);
  EXPECT_EQ(swept, kMessages);
  // Between them, the two runs reported every eligible message and no other.
  std::set<std::string> reported;
  for (const char* out : {"a.out", "b.out"}) {
    const std::string text = tree.Read(out);
    EXPECT_TRUE(text.ends_with("\r\nEnd of Scan \r\n"));
    for (std::size_t at = text.find("Stripping #"); at != std::string::npos;
         at = text.find("Stripping #", at + 1)) {
      reported.insert(text.substr(at + 11, text.find('\r', at) - at - 11));
    }
  }
  std::set<std::string> eligible;
  for (int i = 1; i <= kMessages; ++i) {
    if (Eligible(i)) {
      eligible.insert(std::to_string(i));
    }
  }
  EXPECT_EQ(reported, eligible);
}

}  // namespace
}  // namespace testsupport
