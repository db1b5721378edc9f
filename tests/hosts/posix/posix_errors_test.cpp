// errno to DOS: the device-failure table and the ordinary error codes, row by row.
// SPDX-License-Identifier: MIT
#include "hosts/posix/posix_errors.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "hosts/posix/posix_dos.h"
#include "platform/dos.h"
#include "support/syscall_table.h"

namespace platform {
namespace {

constexpr std::array<Request, 7> kRequests = {Request::kOpen,  Request::kSearch, Request::kRead,
                                              Request::kWrite, Request::kClose,  Request::kSeek,
                                              Request::kCreate};

struct DeviceRow {
  int err;
  // One column per request, in the order of kRequests.
  std::array<std::uint8_t, 7> number;
};

const DeviceRow kDeviceRows[] = {
    //            open search read write close seek create
    {EIO, {57, 57, 57, 25, 57, 57, 57}},
    {ENXIO, {0, 68, 68, 68, 68, 68, 0}},
    {ENODEV, {0, 68, 68, 68, 68, 68, 0}},
    {ENOMEDIUM, {71, 71, 71, 71, 71, 71, 71}},
    {EMEDIUMTYPE, {72, 72, 72, 72, 72, 72, 72}},
    {EROFS, {0, 0, 0, 70, 0, 0, 70}},
    {ENOENT, {0, 0, 0, 0, 0, 0, 0}},
    {EACCES, {0, 0, 0, 0, 0, 0, 0}},
    {ENOSPC, {0, 0, 0, 0, 0, 0, 0}},
    {EINTR, {0, 0, 0, 0, 0, 0, 0}},
    {EBADF, {0, 0, 0, 0, 0, 0, 0}},
    {0, {0, 0, 0, 0, 0, 0, 0}},
};

TEST(DeviceFailureNumberTest, Table) {
  for (const DeviceRow& row : kDeviceRows) {
    for (std::size_t i = 0; i < kRequests.size(); ++i) {
      SCOPED_TRACE(testing::Message() << std::strerror(row.err) << ", request " << i);
      EXPECT_EQ(DeviceFailureNumber(row.err, kRequests[i]), row.number[i]);
    }
  }
}

TEST(FailureReplyTest, IsTheDeviceFailureOrTheDosCode) {
  for (const DeviceRow& row : kDeviceRows) {
    for (std::size_t i = 0; i < kRequests.size(); ++i) {
      SCOPED_TRACE(testing::Message() << std::strerror(row.err) << ", request " << i);
      const Reply reply = FailureReply(row.err, kRequests[i]);
      EXPECT_EQ(reply.device, row.number[i]);
      EXPECT_EQ(reply.error, row.number[i] == 0 ? DosErrorCode(row.err) : 0);
    }
  }
}

// Where a failure can only be a device failure: its own, else 57.
TEST(HardFailureTest, IsTheDeviceFailureElseFiftySeven) {
  for (const DeviceRow& row : kDeviceRows) {
    for (std::size_t i = 0; i < kRequests.size(); ++i) {
      SCOPED_TRACE(testing::Message() << std::strerror(row.err) << ", request " << i);
      const Reply reply = HardFailure(row.err, kRequests[i]);
      EXPECT_EQ(reply.device, row.number[i] != 0 ? row.number[i] : 57);
      EXPECT_EQ(reply.error, 0);
    }
  }
}

TEST(DosErrorCodeTest, Table) {
  struct Row {
    int err;
    std::uint16_t code;
  };
  const Row kRows[] = {
      {ENOENT, 2}, {ENOTDIR, 3}, {ENAMETOOLONG, 3}, {ELOOP, 3},   {EMFILE, 4}, {ENFILE, 4},
      {EBADF, 6},  {EACCES, 5},  {EPERM, 5},        {ETXTBSY, 5}, {EISDIR, 5}, {ENXIO, 5},
      {EEXIST, 5}, {EBUSY, 5},   {ENOSPC, 5},       {ENOMEM, 8},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(std::strerror(row.err));
    EXPECT_EQ(DosErrorCode(row.err), row.code);
  }
}

// The status query after an open: a device failure as at a read, out of memory, or the
// file refused.
TEST(OpenQueryFailureTest, Table) {
  struct Row {
    int err;
    std::uint8_t device;
    std::uint16_t code;
  };
  const Row kRows[] = {
      {EIO, 57, 0},   {ENXIO, 68, 0},    {ENODEV, 68, 0}, {ENOMEDIUM, 71, 0}, {EMEDIUMTYPE, 72, 0},
      {ENOMEM, 0, 8}, {EOVERFLOW, 0, 5}, {EACCES, 0, 5},  {EBADF, 0, 5},      {EINTR, 0, 5},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(std::strerror(row.err));
    const Reply reply = OpenQueryFailure(row.err);
    EXPECT_EQ(reply.device, row.device);
    EXPECT_EQ(reply.error, row.code);
  }
}

// A failed close after a write on the handle is the rewrite's failure, whatever the
// errno but EINTR; after no write only EIO counts.
TEST(CloseFailureNumberTest, Table) {
  struct Row {
    int err;
    std::uint8_t after_no_write;
    std::uint8_t after_write;
  };
  const Row kRows[] = {
      {EIO, 57, 57},      {ENOSPC, 0, 57}, {EDQUOT, 0, 57}, {EFBIG, 0, 57},
      {ENOMEDIUM, 0, 57}, {EROFS, 0, 57},  {EPERM, 0, 57},  {EACCES, 0, 57},
      {ESTALE, 0, 57},    {EBADF, 0, 57},  {EINTR, 0, 0},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(std::strerror(row.err));
    EXPECT_EQ(CloseFailureNumber(row.err, false), row.after_no_write);
    EXPECT_EQ(CloseFailureNumber(row.err, true), row.after_write);
  }
}

TEST(OpenFailureCheckTest, Table) {
  struct Row {
    int err;
    OpenCheck check;
  };
  const Row kRows[] = {
      {ENOENT, OpenCheck::kParent}, {ELOOP, OpenCheck::kLink},  {ENOTDIR, OpenCheck::kNone},
      {EACCES, OpenCheck::kNone},   {EMFILE, OpenCheck::kNone}, {ENAMETOOLONG, OpenCheck::kNone},
      {EIO, OpenCheck::kNone},      {0, OpenCheck::kNone},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(std::strerror(row.err));
    EXPECT_EQ(OpenFailureCheck(row.err), row.check);
  }
}

// Each row: the errno, then the reply's DOS code and device failure.
struct ReplyRow {
  int err;
  std::uint16_t code;
  std::uint8_t device;
};

TEST(SearchOpenFailureTest, Table) {
  const ReplyRow kRows[] = {
      {EACCES, 5, 0}, {EPERM, 5, 0},   {EMFILE, 4, 0},     {ENFILE, 4, 0},
      {ENOENT, 3, 0}, {ENOTDIR, 3, 0}, {ELOOP, 3, 0},      {ENAMETOOLONG, 3, 0},
      {ENOMEM, 8, 0}, {EIO, 0, 57},    {ENOMEDIUM, 0, 71}, {EMEDIUMTYPE, 0, 72},
      {ENXIO, 0, 68}, {EROFS, 3, 0},
  };
  for (const ReplyRow& row : kRows) {
    SCOPED_TRACE(std::strerror(row.err));
    const Reply reply = SearchOpenFailure(row.err);
    EXPECT_EQ(reply.error, row.code);
    EXPECT_EQ(reply.device, row.device);
  }
}

TEST(ListingEndTest, Table) {
  const ReplyRow kRows[] = {
      {0, 18, 0},           {ENOENT, 18, 0}, {EIO, 0, 57},     {ENOMEDIUM, 0, 71}, {ENXIO, 0, 68},
      {EMEDIUMTYPE, 0, 72}, {EACCES, 0, 57}, {ENOTDIR, 0, 57}, {EINVAL, 0, 57},    {ENOMEM, 8, 0},
  };
  for (const ReplyRow& row : kRows) {
    SCOPED_TRACE(std::strerror(row.err));
    const Reply reply = ListingEnd(row.err);
    EXPECT_EQ(reply.error, row.code);
    EXPECT_EQ(reply.device, row.device);
  }
}

// A listed entry whose type must be looked up: no memory ends the search with 8, a device
// failure is one; every other failure passes the entry over (code and device 0).
TEST(EntryLookupFailureTest, Table) {
  const ReplyRow kRows[] = {
      {ENOMEM, 8, 0}, {EIO, 0, 57},    {ENOMEDIUM, 0, 71}, {EMEDIUMTYPE, 0, 72}, {ENOENT, 0, 0},
      {EACCES, 0, 0}, {ENOTDIR, 0, 0}, {ELOOP, 0, 0},      {ENAMETOOLONG, 0, 0}, {EMFILE, 0, 0},
  };
  for (const ReplyRow& row : kRows) {
    SCOPED_TRACE(std::strerror(row.err));
    const Reply reply = EntryLookupFailure(row.err);
    EXPECT_EQ(reply.error, row.code);
    EXPECT_EQ(reply.device, row.device);
  }
}

TEST(StandInFailureNumberTest, Table) {
  const struct {
    int err;
    std::uint8_t number;
  } kRows[] = {{ENFILE, 67}, {EMFILE, 67}, {ENOMEM, 7}, {ENOENT, 67}, {0, 67}};
  for (const auto& row : kRows) {
    SCOPED_TRACE(std::strerror(row.err));
    EXPECT_EQ(StandInFailureNumber(row.err), row.number);
  }
}

TEST(DiskFullTest, Table) {
  struct Row {
    int err;
    bool full;    // DiskFull: the end of a file cannot be set
    bool short_;  // EndsWriteShort: a write stops with a short count
  };
  const Row kRows[] = {
      {ENOSPC, true, true},   {EDQUOT, true, true},  {EFBIG, true, true},    {EPIPE, false, true},
      {EIO, false, false},    {EROFS, false, false}, {EACCES, false, false}, {EINTR, false, false},
      {EAGAIN, false, false}, {0, false, false},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(std::strerror(row.err));
    EXPECT_EQ(DiskFull(row.err), row.full);
    EXPECT_EQ(EndsWriteShort(row.err), row.short_);
  }
}

// A write that reports 0 bytes written is a full disk; one that failed keeps its errno.
TEST(WriteErrorTest, Table) {
  struct Row {
    long written;
    int err;
    int taken;
  };
  const Row kRows[] = {
      {0, 0, ENOSPC}, {0, EIO, ENOSPC}, {-1, EIO, EIO}, {-1, EPIPE, EPIPE}, {-1, EINTR, EINTR},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(testing::Message() << row.written << " " << std::strerror(row.err));
    EXPECT_EQ(WriteError(row.written, row.err), row.taken);
  }
}

// The zero-byte write that sets a file's end: a full disk is 39, not a short count.
TEST(EndOfFileFailureTest, Table) {
  const ReplyRow kRows[] = {
      {ENOSPC, 39, 0}, {EDQUOT, 39, 0}, {EFBIG, 39, 0}, {EIO, 0, 25},   {EROFS, 0, 70},
      {EACCES, 5, 0},  {EPERM, 5, 0},   {EBADF, 6, 0},  {EINVAL, 5, 0}, {ENOMEDIUM, 0, 71},
  };
  for (const ReplyRow& row : kRows) {
    SCOPED_TRACE(std::strerror(row.err));
    const Reply reply = EndOfFileFailure(row.err);
    EXPECT_EQ(reply.error, row.code);
    EXPECT_EQ(reply.device, row.device);
  }
}

TEST(WriteProtectedTest, OnlyAReadOnlyFileSystem) {
  for (const int err : {EROFS, EACCES, EPERM, EIO, ENOSPC, 0}) {
    SCOPED_TRACE(std::strerror(err));
    EXPECT_EQ(WriteProtected(err), err == EROFS);
    EXPECT_EQ(DescriptorClosed(err), false);
  }
  EXPECT_TRUE(DescriptorClosed(EBADF));
}

// The host's start asks the table whether each standard descriptor is open, and takes
// only EBADF for a closed one, which it then fills.
struct DescriptorQueries {
  int closed_err = 0;  // what the query answers for descriptor 2
  std::vector<int> asked;
  int opens = 0;
};
DescriptorQueries* g_queries = nullptr;

TEST(DescriptorClosedTest, TheStartAsksThroughTheTable) {
  for (const int err : {EBADF, EIO, EINTR}) {
    SCOPED_TRACE(std::strerror(err));
    DescriptorQueries queries{err, {}, 0};
    g_queries = &queries;
    {
      testsupport::SyscallTable guard;
      guard.table().fcntl = [](int fd, int command, int argument) {
        if (command == F_GETFD) {
          g_queries->asked.push_back(fd);
          if (fd == 2) {
            errno = g_queries->closed_err;
            return -1;
          }
        }
        return RealSyscalls().fcntl(fd, command, argument);
      };
      guard.table().open = [](const char* path, int flags, mode_t mode) {
        ++g_queries->opens;
        return RealSyscalls().open(path, flags, mode);
      };
      PosixDos host;
    }
    g_queries = nullptr;
    EXPECT_EQ(queries.asked, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(queries.opens > 0, err == EBADF);
  }
}

}  // namespace
}  // namespace platform
