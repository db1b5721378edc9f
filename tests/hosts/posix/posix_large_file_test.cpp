// A file past 2 GiB, as a 32-bit machine (i386, armhf) must handle it like a 64-bit one:
// a position reached by a seek from the end, past 2 GiB, is where the next read and write
// go. The file is sparse: its size costs no disk.
// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <span>
#include <string>

#include "hosts/posix/posix_dos.h"
#include "support/temp_tree.h"

namespace {

constexpr std::uint64_t kTwoGiB = 0x80000000ULL;
constexpr std::uint64_t kSize = kTwoGiB + 0x400;     // 2 GiB and 1 KiB
constexpr std::uint64_t kMark = kTwoGiB + 0x100;     // a mark written before the run
constexpr std::uint64_t kWritten = kTwoGiB + 0x3F0;  // where the host writes

std::string ReadAt(int fd, std::uint64_t offset, std::size_t count) {
  std::string bytes(count, '\0');
  const ssize_t n = ::pread(fd, bytes.data(), count, static_cast<off_t>(offset));
  bytes.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return bytes;
}

TEST(PosixLargeFile, ReadAndWritePastTwoGiBGoWhereTheSeekFromTheEndLeft) {
  testsupport::TempTree tree;
  const int fd = ::open(tree.At("BIG.DAT").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(kSize)), 0) << "no sparse file of 2 GiB here";
  ASSERT_EQ(::pwrite(fd, "MARK", 4, static_cast<off_t>(kMark)), 4);

  platform::PosixDos dos;
  const platform::Reply opened = dos.Open(reinterpret_cast<const std::uint8_t*>("BIG.DAT"), 2);
  ASSERT_TRUE(opened.Ok());
  const auto handle = static_cast<std::uint16_t>(opened.value);
  const auto from_end = [](std::uint64_t at) { return -static_cast<std::int32_t>(kSize - at); };
  EXPECT_EQ(dos.Seek(handle, platform::Origin::kEnd, from_end(kMark)).value, kMark);
  std::uint8_t got[4] = {};
  const platform::Reply read = dos.Read(handle, got);
  EXPECT_TRUE(read.Ok());
  EXPECT_EQ(read.value, 4U);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(got), 4), "MARK");
  EXPECT_EQ(dos.Seek(handle, platform::Origin::kCurrent, 0).value, kMark + 4);

  EXPECT_EQ(dos.Seek(handle, platform::Origin::kEnd, from_end(kWritten)).value, kWritten);
  static const std::uint8_t kBytes[] = {'W', 'R', 'I', 'T'};
  const platform::Reply written = dos.Write(handle, kBytes);
  EXPECT_TRUE(written.Ok());
  EXPECT_EQ(written.value, 4U);
  EXPECT_TRUE(dos.Close(handle).Ok());

  EXPECT_EQ(ReadAt(fd, kWritten, 4), "WRIT");
  EXPECT_EQ(ReadAt(fd, kMark, 4), "MARK");
  struct stat st {};
  ASSERT_EQ(::fstat(fd, &st), 0);
  EXPECT_EQ(static_cast<std::uint64_t>(st.st_size), kSize);
  ::close(fd);
}

}  // namespace
