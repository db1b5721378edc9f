// Win32 error codes to DOS: the device-failure table and the ordinary error codes, row by
// row.
// SPDX-License-Identifier: MIT
#include "hosts/win32/win32_errors.h"

#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <gtest/gtest.h>
#include <windows.h>

#include <array>
#include <optional>
#include <span>

#include "platform/dos.h"

namespace platform::win32 {
namespace {

constexpr std::array<Request, 7> kRequests = {Request::kOpen,  Request::kSearch, Request::kRead,
                                              Request::kWrite, Request::kClose,  Request::kSeek,
                                              Request::kCreate};

struct DeviceRow {
  DWORD err;
  // One column per request, in the order of kRequests.
  std::array<std::uint8_t, 7> number;
};

const DeviceRow kDeviceRows[] = {
    //                                open search read write close seek create
    {ERROR_NOT_READY, {71, 71, 71, 71, 71, 71, 71}},
    {ERROR_NO_MEDIA_IN_DRIVE, {71, 71, 71, 71, 71, 71, 71}},
    {ERROR_WRITE_PROTECT, {70, 70, 70, 70, 70, 70, 70}},
    {ERROR_SHARING_VIOLATION, {0, 0, 70, 70, 70, 70, 0}},
    {ERROR_LOCK_VIOLATION, {0, 0, 70, 70, 70, 70, 0}},
    {ERROR_WRITE_FAULT, {25, 25, 25, 25, 25, 25, 25}},
    {ERROR_NOT_DOS_DISK, {72, 72, 72, 72, 72, 72, 72}},
    {ERROR_UNRECOGNIZED_MEDIA, {72, 72, 72, 72, 72, 72, 72}},
    {ERROR_UNRECOGNIZED_VOLUME, {72, 72, 72, 72, 72, 72, 72}},
    {ERROR_BAD_UNIT, {68, 68, 68, 68, 68, 68, 68}},
    {ERROR_DEV_NOT_EXIST, {68, 68, 68, 68, 68, 68, 68}},
    {ERROR_DEVICE_NOT_CONNECTED, {68, 68, 68, 68, 68, 68, 68}},
    {ERROR_READ_FAULT, {57, 57, 57, 57, 57, 57, 57}},
    {ERROR_SEEK, {57, 57, 57, 57, 57, 57, 57}},
    {ERROR_SECTOR_NOT_FOUND, {57, 57, 57, 57, 57, 57, 57}},
    {ERROR_CRC, {57, 57, 57, 57, 57, 57, 57}},
    {ERROR_GEN_FAILURE, {57, 57, 57, 57, 57, 57, 57}},
    {ERROR_IO_DEVICE, {57, 57, 57, 57, 57, 57, 57}},
    {ERROR_NETNAME_DELETED, {57, 57, 57, 57, 57, 57, 57}},
    {ERROR_UNEXP_NET_ERR, {57, 57, 57, 57, 57, 57, 57}},
    {ERROR_SEM_TIMEOUT, {57, 57, 57, 57, 57, 57, 57}},
    {ERROR_BAD_NETPATH, {68, 68, 68, 68, 68, 68, 68}},
    {ERROR_BAD_NET_NAME, {68, 68, 68, 68, 68, 68, 68}},
    {ERROR_NETWORK_UNREACHABLE, {68, 68, 68, 68, 68, 68, 68}},
    {ERROR_FILE_NOT_FOUND, {0, 0, 0, 0, 0, 0, 0}},
    {ERROR_ACCESS_DENIED, {0, 0, 0, 0, 0, 0, 0}},
    {ERROR_DISK_FULL, {0, 0, 0, 0, 0, 0, 0}},
    {ERROR_HANDLE_EOF, {0, 0, 0, 0, 0, 0, 0}},
    {ERROR_INVALID_HANDLE, {0, 0, 0, 0, 0, 0, 0}},
    {ERROR_NOT_ENOUGH_MEMORY, {0, 0, 0, 0, 0, 0, 0}},
    {ERROR_SUCCESS, {0, 0, 0, 0, 0, 0, 0}},
};

TEST(Win32DeviceFailureNumberTest, Table) {
  for (const DeviceRow& row : kDeviceRows) {
    for (std::size_t i = 0; i < kRequests.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "Win32 error " << row.err << ", request " << i);
      EXPECT_EQ(DeviceFailureNumber(row.err, kRequests[i]), row.number[i]);
    }
  }
}

TEST(Win32FailureReplyTest, IsTheDeviceFailureOrTheDosCode) {
  for (const DeviceRow& row : kDeviceRows) {
    for (std::size_t i = 0; i < kRequests.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "Win32 error " << row.err << ", request " << i);
      const Reply reply = FailureReply(row.err, kRequests[i]);
      EXPECT_EQ(reply.device, row.number[i]);
      EXPECT_EQ(reply.error, row.number[i] == 0 ? DosErrorCode(row.err) : 0);
    }
  }
}

// Where a failure can only be a device failure: its own, else 57.
TEST(Win32HardFailureTest, IsTheDeviceFailureElseFiftySeven) {
  for (const DeviceRow& row : kDeviceRows) {
    for (std::size_t i = 0; i < kRequests.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "Win32 error " << row.err << ", request " << i);
      const Reply reply = HardFailure(row.err, kRequests[i]);
      EXPECT_EQ(reply.device, row.number[i] != 0 ? row.number[i] : 57);
      EXPECT_EQ(reply.error, 0);
    }
  }
}

TEST(Win32DosErrorCodeTest, Table) {
  struct Row {
    DWORD err;
    std::uint16_t code;
  };
  const Row kRows[] = {
      {ERROR_FILE_NOT_FOUND, 2},       {ERROR_PATH_NOT_FOUND, 3},
      {ERROR_TOO_MANY_OPEN_FILES, 4},  {ERROR_ACCESS_DENIED, 5},
      {ERROR_INVALID_HANDLE, 6},       {ERROR_INVALID_ACCESS, 12},
      {ERROR_NO_MORE_FILES, 18},       {ERROR_SHARING_VIOLATION, 32},
      {ERROR_LOCK_VIOLATION, 33},      {ERROR_BAD_NET_NAME, 3},
      {ERROR_INVALID_NAME, 3},         {ERROR_BAD_PATHNAME, 3},
      {ERROR_FILENAME_EXCED_RANGE, 3}, {ERROR_DIRECTORY, 3},
      {ERROR_INVALID_DRIVE, 3},        {ERROR_BAD_NETPATH, 3},
      {ERROR_FILE_EXISTS, 5},          {ERROR_ALREADY_EXISTS, 5},
      {ERROR_INVALID_PARAMETER, 5},    {ERROR_NOT_ENOUGH_MEMORY, 8},
      {ERROR_OUTOFMEMORY, 8},          {ERROR_DISK_FULL, 5},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(testing::Message() << "Win32 error " << row.err);
    EXPECT_EQ(DosErrorCode(row.err), row.code);
  }
}

TEST(Win32SearchOpenFailureTest, Table) {
  struct Row {
    DWORD err;
    std::uint16_t code;
    std::uint8_t device;
  };
  const Row kRows[] = {
      {ERROR_FILE_NOT_FOUND, 18, 0},
      {ERROR_NO_MORE_FILES, 18, 0},
      {ERROR_PATH_NOT_FOUND, 3, 0},
      {ERROR_ACCESS_DENIED, 5, 0},
      {ERROR_INVALID_NAME, 3, 0},
      {ERROR_SHARING_VIOLATION, 32, 0},
      {ERROR_INVALID_PARAMETER, 5, 0},
      {ERROR_NOT_READY, 0, 71},
      {ERROR_WRITE_PROTECT, 0, 70},
      {ERROR_GEN_FAILURE, 0, 57},
      {ERROR_BAD_UNIT, 0, 68},
      {ERROR_TOO_MANY_OPEN_FILES, 4, 0},
      {ERROR_NOT_ENOUGH_MEMORY, 8, 0},
      {ERROR_OUTOFMEMORY, 8, 0},
      {ERROR_BAD_NETPATH, 3, 0},
      {ERROR_BAD_NET_NAME, 3, 0},
      {ERROR_NETWORK_UNREACHABLE, 0, 68},
      {ERROR_NETNAME_DELETED, 0, 57},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(testing::Message() << "Win32 error " << row.err);
    const Reply reply = SearchOpenFailure(row.err);
    EXPECT_EQ(reply.error, row.code);
    EXPECT_EQ(reply.device, row.device);
  }
}

// Each row: the Win32 error, then the reply's DOS code and device failure.
struct ReplyRow {
  DWORD err;
  std::uint16_t code;
  std::uint8_t device;
};

void ExpectReplies(Reply (*rule)(std::uint32_t), std::span<const ReplyRow> rows) {
  for (const ReplyRow& row : rows) {
    SCOPED_TRACE(testing::Message() << "Win32 error " << row.err);
    const Reply reply = rule(row.err);
    EXPECT_EQ(reply.error, row.code);
    EXPECT_EQ(reply.device, row.device);
  }
}

// The status query after an open: no memory is 8 (the sweep's 7), any other failure a
// device failure, never the refusal that would skip the message without a word.
TEST(Win32OpenQueryFailureTest, Table) {
  const ReplyRow kRows[] = {
      {ERROR_NOT_ENOUGH_MEMORY, 8, 0}, {ERROR_OUTOFMEMORY, 8, 0},
      {ERROR_NOT_READY, 0, 71},        {ERROR_NETNAME_DELETED, 0, 57},
      {ERROR_UNEXP_NET_ERR, 0, 57},    {ERROR_GEN_FAILURE, 0, 57},
      {ERROR_DEV_NOT_EXIST, 0, 68},    {ERROR_WRITE_FAULT, 0, 25},
      {ERROR_LOCK_VIOLATION, 0, 70},   {ERROR_ACCESS_DENIED, 0, 57},
      {ERROR_INVALID_HANDLE, 0, 57},   {ERROR_INVALID_FUNCTION, 0, 57},
      {ERROR_FILE_NOT_FOUND, 0, 57},   {ERROR_DISK_FULL, 0, 57},
  };
  ExpectReplies(OpenQueryFailure, kRows);
}

// A failed close after a write on the handle has lost that write: its device failure, else
// 57. After no write only a device failure counts.
TEST(Win32CloseFailureNumberTest, Table) {
  struct Row {
    DWORD err;
    std::uint8_t after_no_write;
    std::uint8_t after_write;
  };
  const Row kRows[] = {
      {ERROR_NETNAME_DELETED, 57, 57},  {ERROR_UNEXP_NET_ERR, 57, 57},
      {ERROR_NOT_READY, 71, 71},        {ERROR_WRITE_FAULT, 25, 25},
      {ERROR_DEV_NOT_EXIST, 68, 68},    {ERROR_WRITE_PROTECT, 70, 70},
      {ERROR_DISK_FULL, 0, 57},         {ERROR_HANDLE_DISK_FULL, 0, 57},
      {ERROR_ACCESS_DENIED, 0, 57},     {ERROR_INVALID_HANDLE, 0, 57},
      {ERROR_NOT_ENOUGH_MEMORY, 0, 57}, {ERROR_FILE_NOT_FOUND, 0, 57},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(testing::Message() << "Win32 error " << row.err);
    EXPECT_EQ(CloseFailureNumber(row.err, false), row.after_no_write);
    EXPECT_EQ(CloseFailureNumber(row.err, true), row.after_write);
  }
}

// The end of a listing (FindNextFileW): 18 at its end, no handle and no memory 4 and 8 as
// at its start, else a device failure, 57 for one that has none.
TEST(Win32ListingEndTest, Table) {
  const ReplyRow kRows[] = {
      {ERROR_NO_MORE_FILES, 18, 0},
      {ERROR_FILE_NOT_FOUND, 0, 57},
      {ERROR_ACCESS_DENIED, 0, 57},
      {ERROR_NOT_READY, 0, 71},
      {ERROR_NETNAME_DELETED, 0, 57},
      {ERROR_DEV_NOT_EXIST, 0, 68},
      {ERROR_CRC, 0, 57},
      {ERROR_NOT_ENOUGH_MEMORY, 8, 0},
      {ERROR_OUTOFMEMORY, 8, 0},
      {ERROR_TOO_MANY_OPEN_FILES, 4, 0},
      {ERROR_BAD_UNIT, 0, 68},
      {ERROR_INVALID_PARAMETER, 0, 57},
      {ERROR_SHARING_VIOLATION, 0, 57},
      {ERROR_INVALID_HANDLE, 0, 57},
  };
  ExpectReplies(ListingEnd, kRows);
}

// The zero-byte write that sets a file's end: a full disk is 39, not a short count.
TEST(Win32EndOfFileFailureTest, Table) {
  const ReplyRow kRows[] = {
      {ERROR_DISK_FULL, 39, 0},       {ERROR_HANDLE_DISK_FULL, 39, 0},
      {ERROR_ACCESS_DENIED, 5, 0},    {ERROR_INVALID_HANDLE, 6, 0},
      {ERROR_WRITE_PROTECT, 0, 70},   {ERROR_LOCK_VIOLATION, 0, 70},
      {ERROR_WRITE_FAULT, 0, 25},     {ERROR_NOT_READY, 0, 71},
      {ERROR_NETNAME_DELETED, 0, 57}, {ERROR_NOT_ENOUGH_MEMORY, 8, 0},
  };
  ExpectReplies(EndOfFileFailure, kRows);
}

// Which errors end a read or a write with what it has, and which mean a full disk.
TEST(Win32ShortTransferTest, Table) {
  struct Row {
    DWORD err;
    bool ends_read;
    bool full;
    bool ends_write;
  };
  const Row kRows[] = {
      {ERROR_HANDLE_EOF, true, false, false},      {ERROR_BROKEN_PIPE, true, false, true},
      {ERROR_NO_DATA, false, false, true},         {ERROR_DISK_FULL, false, true, true},
      {ERROR_HANDLE_DISK_FULL, false, true, true}, {ERROR_ACCESS_DENIED, false, false, false},
      {ERROR_WRITE_FAULT, false, false, false},    {ERROR_NOT_READY, false, false, false},
      {ERROR_LOCK_VIOLATION, false, false, false}, {ERROR_SUCCESS, false, false, false},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(testing::Message() << "Win32 error " << row.err);
    EXPECT_EQ(EndsRead(row.err), row.ends_read);
    EXPECT_EQ(DiskFull(row.err), row.full);
    EXPECT_EQ(EndsWriteShort(row.err), row.ends_write);
  }
}

// A write that succeeds with 0 bytes written is a full disk; one that failed keeps its
// error.
TEST(Win32WriteErrorTest, Table) {
  EXPECT_EQ(WriteError(true, ERROR_SUCCESS), static_cast<DWORD>(ERROR_DISK_FULL));
  EXPECT_EQ(WriteError(true, ERROR_ACCESS_DENIED), static_cast<DWORD>(ERROR_DISK_FULL));
  EXPECT_EQ(WriteError(false, ERROR_WRITE_FAULT), static_cast<DWORD>(ERROR_WRITE_FAULT));
  EXPECT_EQ(WriteError(false, ERROR_BROKEN_PIPE), static_cast<DWORD>(ERROR_BROKEN_PIPE));
}

// The open's own rules: write-protect opens again for reading, a taken name is cut, a
// missing file needs a look at its folder.
TEST(Win32OpenRulesTest, Table) {
  struct Row {
    DWORD err;
    bool write_protected;
    bool name_taken;
    bool folder_look;
  };
  const Row kRows[] = {
      {ERROR_WRITE_PROTECT, true, false, false},   {ERROR_FILE_EXISTS, false, true, false},
      {ERROR_ALREADY_EXISTS, false, true, false},  {ERROR_FILE_NOT_FOUND, false, false, true},
      {ERROR_PATH_NOT_FOUND, false, false, false}, {ERROR_ACCESS_DENIED, false, false, false},
      {ERROR_NOT_READY, false, false, false},      {ERROR_SHARING_VIOLATION, false, false, false},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(testing::Message() << "Win32 error " << row.err);
    EXPECT_EQ(WriteProtected(row.err), row.write_protected);
    EXPECT_EQ(NameTaken(row.err), row.name_taken);
    EXPECT_EQ(NeedsFolderLook(row.err), row.folder_look);
  }
}

}  // namespace
}  // namespace platform::win32
