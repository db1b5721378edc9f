// A temporary directory for one test, entered on creation and removed afterwards, with
// helpers to build and snapshot netmail trees.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace testsupport {

class TempTree {
 public:
  /// Creates the directory; with `enter`, makes it the current directory until the end.
  explicit TempTree(bool enter = true);
  ~TempTree();
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  const std::string& path() const { return path_; }
  std::string At(const std::string& name) const { return path_ + "/" + name; }

  void Write(const std::string& name, const std::string& bytes, unsigned mode = 0644) const;
  std::string Read(const std::string& name) const;
  void Mkdir(const std::string& name) const;
  void Symlink(const std::string& target, const std::string& name) const;
  void Fifo(const std::string& name) const;
  /// Every regular file below the tree (paths relative to it) with its bytes.
  std::map<std::string, std::string> Snapshot() const;

 private:
  std::string path_;
  std::string previous_;
};

/// A stored message: a 190-byte header whose attribute word is `low`, `high`, every
/// other header byte distinct from its neighbours, then `body` bytes of text.
std::string Message(std::uint8_t low, std::uint8_t high = 0, std::size_t body = 64);

/// `unit` written `times` times over.
std::string Repeat(std::string_view unit, std::size_t times);

/// Writes 1.MSG to `count`.MSG into `tree`, each Message(0x20): In transit alone set.
void WriteStuck(const TempTree& tree, int count);
/// How many of 1.MSG to `count`.MSG hold Message(0x20) with In transit cleared.
int CountStripped(const TempTree& tree, int count);

/// The reference netmail of the fault sweeps, every kind of entry: MSGSWEEP.CFG naming
/// net, and in net messages to strip (1, 2, 9.msg, 0010), with Received or Sent, without
/// In transit, short and empty files, a read-only file, names never opened, a name raising
/// 13, and a file that is no message.
void BuildReference(const TempTree& tree);

}  // namespace testsupport
