// The netmail directory renamed while the run lists it: the messages opened are the
// listed directory's, never those of whatever takes its old name.
// SPDX-License-Identifier: MIT
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "hosts/posix/posix_syscalls.h"
#include "sweep/sweep_fixture.h"

namespace testsupport {
namespace {

std::string g_old_name;
std::string g_new_name;
bool g_renamed = false;

void WriteFile(const std::string& path, const std::string& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr) << path;
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
}

// The first directory read renames the directory and puts decoys under its old name.
ssize_t ReadThenRename(int fd, void* buffer, size_t count) {
  const ssize_t got = platform::RealSyscalls().getdents64(fd, buffer, count);
  if (!g_renamed) {
    g_renamed = true;
    EXPECT_EQ(std::rename(g_old_name.c_str(), g_new_name.c_str()), 0);
    EXPECT_EQ(::mkdir(g_old_name.c_str(), 0755), 0);
    for (int i = 1; i <= 3; ++i) {
      WriteFile(g_old_name + "/" + std::to_string(i) + ".MSG", Message(0x20));
    }
  }
  return got;
}

TEST_F(SweepTest, RenamedDirectoryKeepsTheOpensInTheListedOne) {
  g_old_name = tree.At("nm");
  g_new_name = tree.At("moved");
  tree.Mkdir("nm");
  for (int i = 1; i <= 3; ++i) {
    tree.Write("nm/" + std::to_string(i) + ".MSG", Message(0x20));
  }
  tree.Write("MSGSWEEP.CFG", g_old_name + "\r\n");
  platform::Syscalls().getdents64 = ReadThenRename;
  Run();
  platform::Syscalls() = platform::RealSyscalls();
  ASSERT_TRUE(g_renamed);
  for (int i = 1; i <= 3; ++i) {
    const std::string name = std::to_string(i) + ".MSG";
    SCOPED_TRACE(name);
    EXPECT_EQ(static_cast<std::uint8_t>(tree.Read("moved/" + name)[186]), 0x00);
    EXPECT_EQ(tree.Read("nm/" + name), Message(0x20)) << "a decoy was written";
  }
}

}  // namespace
}  // namespace testsupport
