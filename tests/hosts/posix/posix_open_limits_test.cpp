// A message's open on the POSIX host when the process or the system has no descriptor
// left, or the kernel no memory for the open or for the status query after it: the run
// ends with the report at the open's line, never as a clean run with nothing to do. Any
// other refusal still leaves the message alone without a word.
// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "support/syscall_table.h"
#include "sweep/sweep_fixture.h"

namespace testsupport {
namespace {

using testsupport::PrintTo;

int g_errno = 0;

// Without MSGSWEEP.CFG the only file opened within the directory searched, and the only
// one queried by descriptor, is a message.
int OpenAtFailing(int, const char*, int, mode_t) {
  errno = g_errno;
  return -1;
}

int FstatFailing(int, struct stat*) {
  errno = g_errno;
  return -1;
}

struct LimitCase {
  const char* name;
  bool at_query;  // the status query fails, not the open
  int err;
  std::string_view ending;
};

const LimitCase kLimits[] = {
    {"NoDescriptorInTheProcess", false, EMFILE, "\r\n\x07 Unexpected Error  67 at  2\r\n\r\n"sv},
    {"NoDescriptorInTheSystem", false, ENFILE, "\r\n\x07 Unexpected Error  67 at  2\r\n\r\n"sv},
    {"NoMemoryForTheOpen", false, ENOMEM, "\r\n\x07 Unexpected Error  7 at  2\r\n\r\n"sv},
    {"NoMemoryForTheQuery", true, ENOMEM, "\r\n\x07 Unexpected Error  7 at  2\r\n\r\n"sv},
    {"RefusedIsSkipped", false, EACCES, kEndOfScan},
};

class OpenLimitTest : public SweepTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(OpenLimitTest, EndsTheRunWithTheReportOrSkips) {
  tree.Write("1.MSG", Message(0x20));
  SyscallTable syscalls;
  if (GetParam().at_query) {
    syscalls.table().fstat = FstatFailing;
  } else {
    syscalls.table().openat = OpenAtFailing;
  }
  g_errno = GetParam().err;
  EXPECT_EQ(Run(), std::string(kHeaderLines) + std::string(GetParam().ending));
  EXPECT_EQ(tree.Read("1.MSG"), Message(0x20));
}

INSTANTIATE_TEST_SUITE_P(PosixHost, OpenLimitTest, ::testing::ValuesIn(kLimits),
                         testsupport::CaseName());

}  // namespace
}  // namespace testsupport
