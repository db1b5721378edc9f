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

#include "platform/dos.h"

namespace platform::win32 {
namespace {

constexpr std::array<Request, 6> kRequests = {Request::kOpen,  Request::kSearch, Request::kRead,
                                              Request::kWrite, Request::kClose,  Request::kSeek};

struct DeviceRow {
  DWORD err;
  // One column per request, in the order of kRequests.
  std::array<std::uint8_t, 6> number;
};

const DeviceRow kDeviceRows[] = {
    //                                open search read write close seek
    {ERROR_NOT_READY, {71, 71, 71, 71, 71, 71}},
    {ERROR_NO_MEDIA_IN_DRIVE, {71, 71, 71, 71, 71, 71}},
    {ERROR_WRITE_PROTECT, {70, 70, 70, 70, 70, 70}},
    {ERROR_SHARING_VIOLATION, {0, 0, 70, 70, 70, 70}},
    {ERROR_LOCK_VIOLATION, {0, 0, 70, 70, 70, 70}},
    {ERROR_WRITE_FAULT, {25, 25, 25, 25, 25, 25}},
    {ERROR_NOT_DOS_DISK, {72, 72, 72, 72, 72, 72}},
    {ERROR_UNRECOGNIZED_MEDIA, {72, 72, 72, 72, 72, 72}},
    {ERROR_UNRECOGNIZED_VOLUME, {72, 72, 72, 72, 72, 72}},
    {ERROR_BAD_UNIT, {68, 68, 68, 68, 68, 68}},
    {ERROR_DEV_NOT_EXIST, {68, 68, 68, 68, 68, 68}},
    {ERROR_DEVICE_NOT_CONNECTED, {68, 68, 68, 68, 68, 68}},
    {ERROR_READ_FAULT, {57, 57, 57, 57, 57, 57}},
    {ERROR_SEEK, {57, 57, 57, 57, 57, 57}},
    {ERROR_SECTOR_NOT_FOUND, {57, 57, 57, 57, 57, 57}},
    {ERROR_CRC, {57, 57, 57, 57, 57, 57}},
    {ERROR_GEN_FAILURE, {57, 57, 57, 57, 57, 57}},
    {ERROR_IO_DEVICE, {57, 57, 57, 57, 57, 57}},
    {ERROR_FILE_NOT_FOUND, {0, 0, 0, 0, 0, 0}},
    {ERROR_ACCESS_DENIED, {0, 0, 0, 0, 0, 0}},
    {ERROR_DISK_FULL, {0, 0, 0, 0, 0, 0}},
    {ERROR_HANDLE_EOF, {0, 0, 0, 0, 0, 0}},
    {ERROR_INVALID_HANDLE, {0, 0, 0, 0, 0, 0}},
    {ERROR_SUCCESS, {0, 0, 0, 0, 0, 0}},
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
      {ERROR_FILE_NOT_FOUND, 18, 0},   {ERROR_NO_MORE_FILES, 18, 0},
      {ERROR_PATH_NOT_FOUND, 3, 0},    {ERROR_ACCESS_DENIED, 5, 0},
      {ERROR_INVALID_NAME, 3, 0},      {ERROR_SHARING_VIOLATION, 32, 0},
      {ERROR_INVALID_PARAMETER, 5, 0}, {ERROR_NOT_READY, 0, 71},
      {ERROR_WRITE_PROTECT, 0, 70},    {ERROR_GEN_FAILURE, 0, 57},
      {ERROR_BAD_UNIT, 0, 68},         {ERROR_TOO_MANY_OPEN_FILES, 4, 0},
      {ERROR_NOT_ENOUGH_MEMORY, 8, 0}, {ERROR_OUTOFMEMORY, 8, 0},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(testing::Message() << "Win32 error " << row.err);
    const Reply reply = SearchOpenFailure(row.err);
    EXPECT_EQ(reply.error, row.code);
    EXPECT_EQ(reply.device, row.device);
  }
}

// The listing cut short (FindNextFileW): no handle and no memory are 4 and 8 as at its
// start, the end 18, every other failure a device failure.
TEST(Win32ListingEndTest, Table) {
  struct Row {
    DWORD err;
    std::uint16_t code;
    std::uint8_t device;
  };
  const Row kRows[] = {
      {ERROR_NO_MORE_FILES, 18, 0},    {ERROR_TOO_MANY_OPEN_FILES, 4, 0},
      {ERROR_NOT_ENOUGH_MEMORY, 8, 0}, {ERROR_OUTOFMEMORY, 8, 0},
      {ERROR_NOT_READY, 0, 71},        {ERROR_BAD_UNIT, 0, 68},
      {ERROR_ACCESS_DENIED, 0, 57},    {ERROR_INVALID_PARAMETER, 0, 57},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(testing::Message() << "Win32 error " << row.err);
    const Reply reply = ListingEnd(row.err);
    EXPECT_EQ(reply.error, row.code);
    EXPECT_EQ(reply.device, row.device);
  }
}

}  // namespace
}  // namespace platform::win32
