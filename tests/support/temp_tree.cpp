// Temporary netmail trees for tests.
// SPDX-License-Identifier: MIT
#include "support/temp_tree.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace testsupport {

// With `enter`, previous_ keeps the directory to return to; left empty, it tells the destructor
// that there is nothing to restore.
TempTree::TempTree(bool enter) {
#ifdef _WIN32
  // No mkdtemp: a random name, taken only if no other test has it.
  std::random_device seed;
  std::mt19937 random(seed());
  for (int attempt = 0; path_.empty(); ++attempt) {
    const fs::path candidate =
        fs::temp_directory_path() / ("msgsweep-test-" + std::to_string(random()));
    // create_directory returns false for a directory that already exists, so path_ stays empty and
    // the loop tries another number; it gives up after attempt 100, the 101st candidate.
    if (fs::create_directory(candidate)) {
      path_ = candidate.string();
    } else if (attempt == 100) {
      throw std::runtime_error("cannot create a temporary directory");
    }
  }
#else
  std::string pattern = (fs::temp_directory_path() / "msgsweep-test-XXXXXX").string();
  // mkdtemp writes the unique name over the X's in place, so the pattern must be writable and is
  // copied to path_ only afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("mkdtemp failed");
  }
  path_ = pattern;
#endif
  if (enter) {
    previous_ = fs::current_path().string();
    fs::current_path(path_);
  }
}

TempTree::~TempTree() {
  std::error_code ec;
  if (!previous_.empty()) {
    // Leave the tree before removing it, or the process would be left in a deleted directory.
    // Errors go to ec because a destructor must not throw.
    fs::current_path(previous_, ec);
  }
  // Give every directory its permissions back so that removal cannot fail.
  for (auto it = fs::recursive_directory_iterator(path_, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // The bits must be added before the next increment, which opens this directory. Links are left
    // out: is_directory follows them, and the change would reach a target that may lie outside the
    // tree.
    if (it->is_directory(ec) && !it->is_symlink(ec)) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
#ifdef _WIN32
    // Windows deletes no file that has the read-only attribute.
    if (it->is_regular_file(ec) && !it->is_symlink(ec)) {
      fs::permissions(it->path(), fs::perms::owner_write, fs::perm_options::add, ec);
    }
#endif
  }
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

// The parent directory must already exist. The mode is applied after the inner block has closed
// the file, and by chmod on POSIX, so the umask has no say in it.
void TempTree::Write(const std::string& name, const std::string& bytes, unsigned mode) const {
  const std::string full = At(name);
#ifdef _WIN32
  std::error_code ec;  // a read-only file is rewritten as on POSIX as root
  fs::permissions(full, fs::perms::owner_write, fs::perm_options::add, ec);
#endif
  {
    std::ofstream out(full, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
      throw std::runtime_error("cannot write " + full);
    }
  }
#ifdef _WIN32
  // The owner-write bit is the read-only attribute; the other bits have no counterpart.
  if ((mode & 0200) == 0) {
    fs::permissions(full, fs::perms::owner_write, fs::perm_options::remove);
  }
#else
  ::chmod(full.c_str(), mode);
#endif
}

// A file that is missing or cannot be opened gives an empty string, just as an empty file does.
std::string TempTree::Read(const std::string& name) const {
  std::ifstream in(At(name), std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void TempTree::Mkdir(const std::string& name) const { fs::create_directories(At(name)); }

// The target is stored as given and need not exist; a relative one is resolved from the link's own
// directory.
void TempTree::Symlink(const std::string& target, const std::string& name) const {
  fs::create_symlink(target, At(name));
}

void TempTree::Fifo(const std::string& name) const {
#ifdef _WIN32
  throw std::runtime_error("no FIFO for " + name + ": this host has none");
#else
  if (::mkfifo(At(name).c_str(), 0644) != 0) {
    throw std::runtime_error("mkfifo failed");
  }
#endif
}

// Keys use forward slashes on every host, as in "net/1.MSG". Links, FIFOs and directories are left
// out, so an empty directory leaves no trace.
std::map<std::string, std::string> TempTree::Snapshot() const {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(path_)) {
    std::error_code ec;  // a link loop in the tree is no file to read
    if (!entry.is_symlink(ec) && entry.is_regular_file(ec)) {
      const std::string rel = entry.path().lexically_relative(path_).generic_string();
      files[rel] = Read(rel);
    }
  }
  return files;
}

// The attribute word sits at offsets 186 (low) and 187 (high). The default body of 64 gives 254
// bytes in all.
std::string Message(std::uint8_t low, std::uint8_t high, std::size_t body) {
  std::string bytes(190, '\0');
  for (std::size_t i = 0; i < 186; ++i) {
    bytes[i] = static_cast<char>('A' + i % 26);
  }
  bytes[186] = static_cast<char>(low);
  bytes[187] = static_cast<char>(high);
  bytes[188] = '\x5A';
  bytes[189] = '\xA5';
  for (std::size_t i = 0; i < body; ++i) {
    bytes.push_back(static_cast<char>('a' + i % 26));
  }
  return bytes;
}

std::string Repeat(std::string_view unit, std::size_t times) {
  std::string out;
  out.reserve(unit.size() * times);
  for (std::size_t i = 0; i < times; ++i) {
    out.append(unit);
  }
  return out;
}

void WriteStuck(const TempTree& tree, int count) {
  for (int i = 1; i <= count; ++i) {
    tree.Write(std::to_string(i) + ".MSG", Message(0x20));
  }
}

// Whole files are compared, so one counts only if byte 186 went from 0x20 to 0 and nothing else
// changed.
int CountStripped(const TempTree& tree, int count) {
  std::string stripped = Message(0x20);
  stripped[186] = 0;
  int n = 0;
  for (int i = 1; i <= count; ++i) {
    n += tree.Read(std::to_string(i) + ".MSG") == stripped ? 1 : 0;
  }
  return n;
}

void BuildReference(const TempTree& tree) {
  tree.Write("MSGSWEEP.CFG", "net\r\n");
  tree.Mkdir("net");
  tree.Write("net/1.MSG", Message(0x20));
  // 0xE3 holds 0x20 among other bits, and 190 + 810 makes the file exactly 1000 bytes long.
  tree.Write("net/2.MSG", Message(0xE3, 0x01, 810));
  tree.Write("net/3.MSG", Message(0x28));
  tree.Write("net/4.MSG", Message(0x24));
  // Here 0x20 is in the high byte, where it is not the bit to strip.
  tree.Write("net/5.MSG", Message(0x01, 0x20));
  // Cut at 100 bytes, the file ends before the attribute word at offset 186.
  tree.Write("net/6.MSG", Message(0x20).substr(0, 100));
  tree.Write("net/7.MSG", "");
  tree.Write("net/8.MSG", Message(0x20), 0444);
  tree.Write("net/9.msg", Message(0x21));
  tree.Write("net/0010.MSG", Message(0x20, 0x00, 0));
  tree.Write("net/README.MSG", Message(0x20));
  tree.Write("net/0.MSG", Message(0x20));
  tree.Write("net/12E%.MSG", Message(0x20));
  tree.Write("net/notes.txt", Message(0x20));
}

}  // namespace testsupport
