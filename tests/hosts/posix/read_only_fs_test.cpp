// A read-only file system acts as a write-protected disk: messages are opened and read,
// and the first rewrite faults with "Permission denied" at the header's line.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <string>

#include "support/strings.h"
#include "sweep/sweep_fixture.h"

namespace testsupport {
namespace {

// Runs the sweep against a small tmpfs mounted inside the temporary tree, so each test fills "ro"
// while it is writable and only then turns it read-only.
class ReadOnlyFileSystemTest : public SweepTest {
 protected:
  void SetUp() override {
    tree.Mkdir("ro");
    mounted_ = ::mount("tmpfs", tree.At("ro").c_str(), "tmpfs", 0, "size=1m") == 0;
    if (!mounted_) {
      GTEST_SKIP() << "cannot mount a file system here (needs root)";
    }
  }
  void TearDown() override {
    // TearDown runs even when SetUp skipped the test, so only a mount that succeeded is undone.
    if (mounted_) {
      ::umount(tree.At("ro").c_str());
    }
  }
  // The remount changes only the flags and keeps the files, so messages must be written before
  // this call; MSGSWEEP.CFG lies outside the mount and can still be written after it.
  void MakeReadOnly() {
    ASSERT_EQ(::mount("tmpfs", tree.At("ro").c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=1m"),
              0);
  }
  bool mounted_ = false;
};

TEST_F(ReadOnlyFileSystemTest, FirstRewriteFaultsWithPermissionDenied) {
  tree.Write("ro/1.MSG", Message(0x28));
  tree.Write("ro/2.MSG", Message(0x00));
  // Attributes 0x28 and 0x00 need no rewrite, so 0x20 in the third message is the first to cause
  // one.
  tree.Write("ro/3.MSG", Message(0x20));
  const auto before = tree.Snapshot();
  MakeReadOnly();
  tree.Write("MSGSWEEP.CFG", "ro\r\n");
  const std::string console = Run();
  EXPECT_EQ(console,
            "MSGSWEEP 1.0 (c) the msgsweep authors\r\n\r\nProcessing ro\\ ...\r\n\r\n"
            "\r\n\x07 Unexpected Error  70 at  1090\r\n\r\n");
  // The open itself succeeded, so the fault came from the write.
  EXPECT_TRUE(Opened("ro\\3.MSG"));
  auto after = tree.Snapshot();
  // The configuration was written after the first snapshot.
  after.erase("MSGSWEEP.CFG");
  EXPECT_EQ(after, before);
}

TEST_F(ReadOnlyFileSystemTest, MessagesNeedingNoChangeAreTreatedNormally) {
  tree.Write("ro/1.MSG", Message(0x28));
  tree.Write("ro/2.MSG", Message(0x00));
  MakeReadOnly();
  tree.Write("MSGSWEEP.CFG", "ro\r\n");
  EXPECT_EQ(Run(),
            "MSGSWEEP 1.0 (c) the msgsweep authors\r\n\r\nProcessing ro\\ ...\r\n\r\n"
            "\r\nEnd of Scan \r\n");
  EXPECT_EQ(dos.LogOf(Kind::kRead).size(), 3u);  // the configuration and both headers
}

TEST_F(ReadOnlyFileSystemTest, CreateFaultsAsAWriteProtectedDisk) {
  tree.Write("ro/old.MSG", Message(0x20));
  MakeReadOnly();
  // One name is new and one exists, since creating either must fail alike.
  for (const char* name : {"ro\\new.MSG", "ro\\old.MSG"}) {
    SCOPED_TRACE(name);
    dosfile::Handle handle = 0;
    dosfile::Status status = 0;
    dosfile::FCreate(Str(name), 0, handle, status);
    EXPECT_EQ(dosfile::TakeDeviceFailure(), 70) << "no device failure, status " << status;
  }
  // The refused create did not truncate the existing file.
  EXPECT_EQ(tree.Read("ro/old.MSG"), Message(0x20));
}

}  // namespace
}  // namespace testsupport
