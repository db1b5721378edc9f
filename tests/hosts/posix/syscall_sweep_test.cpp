// Every system call of a clean run, failed in turn with every errno a kernel can return
// at that call: the POSIX host's own errno paths, from the call up through the file
// services and the trap. Each faulted run must end, print what the clean run prints
// except for what the fault explains, change no byte but the attribute of an eligible
// message, and leave work that a clean run afterwards finishes exactly.
// SPDX-License-Identifier: MIT
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "dosfile/dosfile.h"
#include "hosts/posix/posix_dos.h"
#include "support/faulty_dos.h"
#include "support/sweep_invariants.h"
#include "support/syscall_table.h"
#include "support/temp_tree.h"
#include "sweep/sweep.h"

namespace testsupport {
namespace {

// The entries of the table.
enum class Entry : std::uint8_t {
  kOpen,
  kClose,
  kRead,
  kPread,
  kWrite,
  kPwrite,
  kFstat,
  kFstatat,
  kFtruncate,
  kLseek,
  kGetdents,
  kPoll,
};

const char* EntryName(Entry entry) {
  static const char* const kNames[] = {"open",      "close",  "read",       "pread",
                                       "write",     "pwrite", "fstat",      "fstatat",
                                       "ftruncate", "lseek",  "getdents64", "poll"};
  return kNames[static_cast<int>(entry)];
}

// What a call was for.
enum class Purpose : std::uint8_t { kConfig, kDirectory, kMessage, kConsole, kOther };

const char* PurposeName(Purpose purpose) {
  static const char* const kNames[] = {"configuration", "directory", "message", "console", "other"};
  return kNames[static_cast<int>(purpose)];
}

struct Call {
  Call(Entry e, Purpose p, std::string s, std::string b = {}, bool r = false, bool w = false)
      : entry(e), purpose(p), subject(std::move(s)), bytes(std::move(b)), refusal(r), rewrite(w) {}

  Entry entry;
  Purpose purpose;
  std::string subject;  // the file or directory, "net/1.MSG"; a lookup names its entry so
  std::string bytes;    // a console write's bytes
  bool refusal;         // the close of a file refused right after its status query
  bool rewrite;         // the close of a file written since its open
  ssize_t moved = 0;    // the bytes a read or write moved
};

// How the call to fail fails: with `err`; or, for a read or write, `moved` bytes really
// go and the next request's call meets `err`, as a disk filling up in mid-write does.
struct Injection {
  int err = 0;
  std::size_t moved = 0;
};

// The state of the recording wrappers for one run.
struct Recorder {
  bool hide_types = false;                // the directory read reports no entry types
  std::size_t fail_at = ~std::size_t{0};  // the index of the call to fail
  Injection injection;
  bool recording = true;

  std::vector<Call> calls;
  std::string console;
  struct Open {
    Purpose purpose;
    std::string subject;
    bool refusable = false;  // opened and queried, nothing else yet
    bool written = false;    // a write was made on it
  };
  std::map<int, Open> files;
  std::string directory;  // the directory being searched
  int pending = -1;       // the file whose torn transfer meets the failure at its next part
};

Recorder* g_recorder = nullptr;

const platform::PosixSyscalls& Real() { return platform::RealSyscalls(); }

// Records the call; true when it is the one to fail.
bool Due(Call call) {
  Recorder& r = *g_recorder;
  r.calls.push_back(std::move(call));
  return r.calls.size() - 1 == r.fail_at;
}

int Failed(int err) {
  errno = err;
  return -1;
}

Recorder::Open FileOf(int fd) {
  const auto it = g_recorder->files.find(fd);
  if (it == g_recorder->files.end()) {
    return {Purpose::kOther, "fd " + std::to_string(fd)};
  }
  return it->second;
}

// The file's call other than its status query: it is no longer only opened and queried.
void Used(int fd) {
  const auto it = g_recorder->files.find(fd);
  if (it != g_recorder->files.end()) {
    it->second.refusable = false;
  }
}

// An open of `name` (the whole name, as the host would give it by path), made by `open`.
int Opened(const std::string& name, int flags, const std::function<int()>& open) {
  const Purpose purpose = name == "MSGSWEEP.CFG"       ? Purpose::kConfig
                          : (flags & O_DIRECTORY) != 0 ? Purpose::kDirectory
                                                       : Purpose::kMessage;
  if (Due(Call(Entry::kOpen, purpose, name))) {
    return Failed(g_recorder->injection.err);
  }
  const int fd = open();
  if (fd >= 0) {
    g_recorder->files[fd] = {purpose, name};
    if (purpose == Purpose::kDirectory) {
      g_recorder->directory = name;
    }
  }
  return fd;
}

int Open(const char* path, int flags, mode_t mode) {
  if (!g_recorder->recording) {
    return Real().open(path, flags, mode);
  }
  return Opened(path, flags, [&] { return Real().open(path, flags, mode); });
}

// The host opens a name in the directory being searched within that directory: the call
// counts as an open of the message by its whole name.
int OpenAt(int dir_fd, const char* path, int flags, mode_t mode) {
  if (!g_recorder->recording) {
    return Real().openat(dir_fd, path, flags, mode);
  }
  const std::string& directory = g_recorder->directory;
  const std::string name = (directory == "." ? std::string() : directory) + path;
  return Opened(name, flags, [&] { return Real().openat(dir_fd, path, flags, mode); });
}

int Close(int fd) {
  if (!g_recorder->recording) {
    return Real().close(fd);
  }
  const Recorder::Open file = FileOf(fd);
  g_recorder->files.erase(fd);
  const bool due =
      Due(Call(Entry::kClose, file.purpose, file.subject, "", file.refusable, file.written));
  // The descriptor is gone whatever the close reports, as on Linux.
  const int result = Real().close(fd);
  return due ? Failed(g_recorder->injection.err) : result;
}

ssize_t Read(int fd, void* buffer, size_t count) {
  if (!g_recorder->recording) {
    return Real().read(fd, buffer, count);
  }
  const Recorder::Open file = FileOf(fd);
  Used(fd);
  if (Due(Call(Entry::kRead, file.purpose, file.subject))) {
    return Failed(g_recorder->injection.err);
  }
  return Real().read(fd, buffer, count);
}

// A positioned transfer through `transfer` (the real pread or pwrite). An injection that
// moves fewer bytes than asked tears it: those bytes go, and the next transfer on the same
// file fails.
template <typename Buffer, typename Transfer>
ssize_t Positioned(Entry entry, Transfer transfer, int fd, Buffer buffer, size_t count,
                   off_t offset) {
  if (!g_recorder->recording) {
    return transfer(fd, buffer, count, offset);
  }
  Recorder& r = *g_recorder;
  const Recorder::Open file = FileOf(fd);
  Used(fd);
  if (entry == Entry::kPwrite) {
    if (const auto it = r.files.find(fd); it != r.files.end()) {
      it->second.written = true;
    }
  }
  if (Due(Call(entry, file.purpose, file.subject))) {
    if (r.injection.moved == 0 || r.injection.moved >= count) {
      return Failed(r.injection.err);
    }
    const ssize_t moved = transfer(fd, buffer, r.injection.moved, offset);
    r.pending = moved > 0 ? fd : -1;  // at the end of the file nothing is torn
    return moved;
  }
  if (r.pending == fd) {
    r.pending = -1;
    return Failed(r.injection.err);
  }
  const ssize_t moved = transfer(fd, buffer, count, offset);
  r.calls.back().moved = moved;
  return moved;
}

ssize_t Pread(int fd, void* buffer, size_t count, off_t offset) {
  return Positioned(Entry::kPread, Real().pread, fd, buffer, count, offset);
}

// Standard output is the captured console: always ready, every byte taken.
ssize_t Write(int fd, const void* buffer, size_t count) {
  if (!g_recorder->recording) {
    return Real().write(fd, buffer, count);
  }
  if (fd != STDOUT_FILENO) {
    const Recorder::Open file = FileOf(fd);
    if (Due(Call(Entry::kWrite, file.purpose, file.subject))) {
      return Failed(g_recorder->injection.err);
    }
    return Real().write(fd, buffer, count);
  }
  const std::string bytes(static_cast<const char*>(buffer), count);
  if (Due(Call(Entry::kWrite, Purpose::kConsole, "standard output", bytes))) {
    return Failed(g_recorder->injection.err);
  }
  g_recorder->console += bytes;
  return static_cast<ssize_t>(count);
}

ssize_t Pwrite(int fd, const void* buffer, size_t count, off_t offset) {
  return Positioned(Entry::kPwrite, Real().pwrite, fd, buffer, count, offset);
}

int Fstat(int fd, struct stat* st) {
  if (!g_recorder->recording) {
    return Real().fstat(fd, st);
  }
  const Recorder::Open file = FileOf(fd);
  if (Due(Call(Entry::kFstat, file.purpose, file.subject))) {
    return Failed(g_recorder->injection.err);
  }
  const int result = Real().fstat(fd, st);
  const auto it = g_recorder->files.find(fd);
  if (it != g_recorder->files.end()) {
    it->second.refusable = true;
  }
  return result;
}

int Fstatat(int dir_fd, const char* path, struct stat* st, int flags) {
  if (!g_recorder->recording) {
    return Real().fstatat(dir_fd, path, st, flags);
  }
  // A lookup in the directory searched names the entry as the open would.
  const bool lookup = dir_fd != AT_FDCWD;
  const std::string subject = lookup ? g_recorder->directory + path : path;
  if (Due(Call(Entry::kFstatat, lookup ? Purpose::kDirectory : Purpose::kOther, subject))) {
    return Failed(g_recorder->injection.err);
  }
  return Real().fstatat(dir_fd, path, st, flags);
}

int Ftruncate(int fd, off_t length) {
  if (!g_recorder->recording) {
    return Real().ftruncate(fd, length);
  }
  const Recorder::Open file = FileOf(fd);
  Used(fd);
  if (Due(Call(Entry::kFtruncate, file.purpose, file.subject))) {
    return Failed(g_recorder->injection.err);
  }
  return Real().ftruncate(fd, length);
}

off_t Lseek(int fd, off_t offset, int whence) {
  if (!g_recorder->recording) {
    return Real().lseek(fd, offset, whence);
  }
  const Recorder::Open file = FileOf(fd);
  if (Due(Call(Entry::kLseek, file.purpose, file.subject))) {
    return Failed(g_recorder->injection.err);
  }
  return Real().lseek(fd, offset, whence);
}

ssize_t Getdents(int fd, void* buffer, size_t count) {
  if (!g_recorder->recording) {
    return Real().getdents64(fd, buffer, count);
  }
  const Recorder::Open file = FileOf(fd);
  if (Due(Call(Entry::kGetdents, file.purpose, file.subject))) {
    return Failed(g_recorder->injection.err);
  }
  if (g_recorder->hide_types) {
    return ReadDirectoryWithoutTypes(fd, buffer, count);
  }
  return Real().getdents64(fd, buffer, count);
}

int Poll(struct pollfd* fds, unsigned long count, int timeout) {
  if (!g_recorder->recording) {
    return Real().poll(fds, count, timeout);
  }
  if (count == 1 && fds[0].fd == STDOUT_FILENO) {
    if (Due(Call(Entry::kPoll, Purpose::kConsole, "standard output"))) {
      return Failed(g_recorder->injection.err);
    }
    fds[0].revents = POLLOUT;
    return 1;
  }
  if (Due(Call(Entry::kPoll, Purpose::kOther, "poll"))) {
    return Failed(g_recorder->injection.err);
  }
  return Real().poll(fds, count, timeout);
}

int OpenDescriptors() {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    ++count;
  }
  return count;
}

struct Outcome {
  std::vector<Call> calls;
  std::string console;
  bool ended = false;
  int exit_code = -1;
  int descriptors_left = 0;  // host descriptors open after the host has gone
};

// One whole run in the current directory over the POSIX host, every system call through
// `recorder`.
Outcome RunSweep(Recorder& recorder) {
  Outcome outcome;
  const int before = OpenDescriptors();
  g_recorder = &recorder;
  {
    SyscallTable guard;
    platform::PosixSyscalls& table = guard.table();
    table.open = Open;
    table.openat = OpenAt;
    table.close = Close;
    table.read = Read;
    table.pread = Pread;
    table.write = Write;
    table.pwrite = Pwrite;
    table.fstat = Fstat;
    table.fstatat = Fstatat;
    table.ftruncate = Ftruncate;
    table.lseek = Lseek;
    table.getdents64 = Getdents;
    table.poll = Poll;
    {
      platform::PosixDos host;
      FaultyDos dos(host);  // passes every request on; ends the run without ending the process
      dosfile::UsePlatform(dos);
      std::vector<std::uint8_t> string_area(64 * 1024);
      sweep::Run(dos, string_area);
      outcome.ended = dos.ended();
      outcome.exit_code = dos.exit_code();
      recorder.recording = false;  // the host's own clean-up when it goes is no part of the run
    }
  }
  g_recorder = nullptr;
  outcome.calls = std::move(recorder.calls);
  outcome.console = std::move(recorder.console);
  outcome.descriptors_left = OpenDescriptors() - before;
  return outcome;
}

struct Case {
  Injection injection;
  Effect effect;
};

using K = Effect::Kind;

Case Same(int err) { return {{err, 0}, {K::kSame}}; }
Case Device(int err, std::uint8_t number, std::uint16_t line) {
  return {{err, 0}, {K::kDevice, number, line}};
}
Case As(int err, Effect::Kind kind, std::uint8_t number = 0) { return {{err, 0}, {kind, number}}; }

// The errnos a kernel can return at each call site, and what each must become.
std::vector<Case> CasesOf(const Call& call) {
  using E = Entry;
  using P = Purpose;
  const E e = call.entry;
  const P p = call.purpose;
  if (e == E::kOpen && p == P::kConfig) {
    return {Device(EIO, 57, 2),
            Device(ENOMEDIUM, 71, 2),
            Device(EMEDIUMTYPE, 72, 2),
            As(ENXIO, K::kConfigError, 75),
            As(ENODEV, K::kConfigError, 75),
            As(EFBIG, K::kConfigError, 75),
            As(EACCES, K::kConfigError, 75),
            As(EPERM, K::kConfigError, 75),
            As(EAGAIN, K::kConfigError, 75),
            As(ELOOP, K::kConfigError, 76),
            As(ENOMEM, K::kConfigError, 75),
            As(ENOENT, K::kNoConfig),
            As(EMFILE, K::kNoConfig),
            As(ENFILE, K::kNoConfig),
            Same(EINTR)};
  }
  if (e == E::kFstat && p == P::kConfig) {
    return {Device(EIO, 57, 2),
            Device(ENXIO, 68, 2),
            Device(ENODEV, 68, 2),
            Device(ENOMEDIUM, 71, 2),
            Device(EMEDIUMTYPE, 72, 2),
            As(EOVERFLOW, K::kConfigError, 75),
            As(ENOMEM, K::kConfigError, 75)};
  }
  if (e == E::kPread && p == P::kConfig) {
    return {Device(EIO, 57, 2),
            Device(ENXIO, 68, 2),
            Device(ENODEV, 68, 2),
            Device(ENOMEDIUM, 71, 2),
            Device(EMEDIUMTYPE, 72, 2),
            As(EACCES, K::kConfigError, 75),
            Same(EINTR)};
  }
  if (e == E::kClose && call.rewrite) {
    // A close that fails after a rewrite has lost that write, whatever the errno: a
    // device failure of the close, reported after the message's line. EINTR: the
    // descriptor is gone all the same, the close done.
    return {Device(EIO, 57, 2),       Device(ENOSPC, 57, 2), Device(EDQUOT, 57, 2),
            Device(ENOMEDIUM, 57, 2), Device(EBADF, 57, 2),  Same(EINTR)};
  }
  if (e == E::kClose && (p == P::kConfig || (p == P::kMessage && !call.refusal))) {
    // A close that fails with EIO may have lost a write: a device failure; the others
    // have lost nothing the program wrote.
    return {Device(EIO, 57, 2), Same(EINTR), Same(ENOSPC), Same(EDQUOT)};
  }
  if (e == E::kClose) {  // the directory's, or a file refused at its open: nothing written
    return {Same(EIO), Same(EINTR)};
  }
  if (e == E::kWrite && p == P::kConsole) {
    return {Same(EINTR),
            Same(EAGAIN),
            As(EIO, K::kLineLost),
            As(ENOSPC, K::kLineLost),
            As(EDQUOT, K::kLineLost),
            As(EFBIG, K::kLineLost),
            As(EPIPE, K::kLineLost)};
  }
  if (e == E::kOpen && p == P::kDirectory) {
    return {Device(EIO, 57, 2),
            Device(ENXIO, 68, 2),
            Device(ENODEV, 68, 2),
            Device(ENOMEDIUM, 71, 2),
            Device(EMEDIUMTYPE, 72, 2),
            As(EACCES, K::kFindsNothing),
            As(EPERM, K::kFindsNothing),
            As(ENOENT, K::kFindsNothing),
            As(ELOOP, K::kFindsNothing),
            Device(EMFILE, 67, 2),
            Device(ENFILE, 67, 2),
            Device(ENOMEM, 7, 2),
            Same(EINTR)};
  }
  if (e == E::kGetdents) {
    // ENOENT: the directory was removed while it was read.
    return {Device(EIO, 57, 2),         Device(ENXIO, 68, 2),
            Device(ENODEV, 68, 2),      Device(ENOMEDIUM, 71, 2),
            Device(EMEDIUMTYPE, 72, 2), As(ENOENT, K::kSearchEnds),
            Device(ENOMEM, 7, 2),       Same(EINTR)};
  }
  if (e == E::kFstatat && p == P::kDirectory) {
    // The lookup of an entry whose type the directory read did not give. ENOENT: gone
    // since the read; EACCES: a directory that may be read but not searched.
    return {Device(EIO, 57, 2),   Device(ENOMEDIUM, 71, 2), Device(EMEDIUMTYPE, 72, 2),
            Device(ENOMEM, 7, 2), As(ENOENT, K::kSkip),     As(EACCES, K::kSkip)};
  }
  if (e == E::kOpen && p == P::kMessage) {
    return {Device(EIO, 57, 2),         Device(ENOMEDIUM, 71, 2),
            Device(EMEDIUMTYPE, 72, 2), As(EROFS, K::kWriteProtect),
            As(ENXIO, K::kSkip),        As(ENODEV, K::kSkip),
            As(EFBIG, K::kSkip),        As(EACCES, K::kSkip),
            As(EPERM, K::kSkip),        As(ENOENT, K::kSkip),
            As(ELOOP, K::kSkip),        As(EAGAIN, K::kSkip),
            Device(EMFILE, 67, 2),      Device(ENFILE, 67, 2),
            Device(ENOMEM, 7, 2),       Same(EINTR)};
  }
  if (e == E::kFstat && p == P::kMessage) {
    return {Device(EIO, 57, 2),       Device(ENXIO, 68, 2),       Device(ENODEV, 68, 2),
            Device(ENOMEDIUM, 71, 2), Device(EMEDIUMTYPE, 72, 2), As(EOVERFLOW, K::kSkip),
            Device(ENOMEM, 7, 2)};
  }
  if (e == E::kPread && p == P::kMessage) {
    std::vector<Case> cases = {Device(EIO, 57, 1090),
                               Device(ENXIO, 68, 1090),
                               Device(ENODEV, 68, 1090),
                               Device(ENOMEDIUM, 71, 1090),
                               Device(EMEDIUMTYPE, 72, 1090),
                               As(EACCES, K::kSkip),
                               Same(EINTR)};
    if (call.moved > 95) {  // torn reads: a part comes, then the rest fails
      cases.push_back({{EIO, 95}, {K::kDevice, 57, 1090}});
      cases.push_back({{EACCES, 95}, {K::kSkip}});
    }
    return cases;
  }
  if (e == E::kPwrite && p == P::kMessage) {
    std::vector<Case> cases = {
        Device(EIO, 25, 1090),       Device(ENXIO, 68, 1090),       Device(ENODEV, 68, 1090),
        Device(ENOMEDIUM, 71, 1090), Device(EMEDIUMTYPE, 72, 1090), Device(EROFS, 70, 1090),
        As(ENOSPC, K::kWriteFailed), As(EDQUOT, K::kWriteFailed),   As(EFBIG, K::kWriteFailed),
        As(EPERM, K::kWriteFailed),  As(EACCES, K::kWriteFailed),   Same(EINTR)};
    // Torn writes: a part goes, then the disk is full.
    for (const std::size_t moved : {1, 95, 186, 187, 189}) {
      cases.push_back({{ENOSPC, moved}, {K::kWriteFailed}});
    }
    return cases;
  }
  return {};
}

std::string ErrnoName(int err) {
  switch (err) {
#define MSGSWEEP_ERRNO(name) \
  case name:                 \
    return #name;
    MSGSWEEP_ERRNO(EIO)
    MSGSWEEP_ERRNO(ENXIO)
    MSGSWEEP_ERRNO(ENODEV)
    MSGSWEEP_ERRNO(ENOMEDIUM)
    MSGSWEEP_ERRNO(EMEDIUMTYPE)
    MSGSWEEP_ERRNO(EROFS)
    MSGSWEEP_ERRNO(ENOSPC)
    MSGSWEEP_ERRNO(EDQUOT)
    MSGSWEEP_ERRNO(EFBIG)
    MSGSWEEP_ERRNO(EACCES)
    MSGSWEEP_ERRNO(EPERM)
    MSGSWEEP_ERRNO(ENOENT)
    MSGSWEEP_ERRNO(EMFILE)
    MSGSWEEP_ERRNO(ENFILE)
    MSGSWEEP_ERRNO(ENOMEM)
    MSGSWEEP_ERRNO(EBADF)
    MSGSWEEP_ERRNO(EINTR)
    MSGSWEEP_ERRNO(EAGAIN)
    MSGSWEEP_ERRNO(ELOOP)
    MSGSWEEP_ERRNO(EOVERFLOW)
    MSGSWEEP_ERRNO(EPIPE)
#undef MSGSWEEP_ERRNO
    default:
      return std::to_string(err);
  }
}

std::string Describe(std::size_t k, const Call& call) {
  return "call " + std::to_string(k) + " " + EntryName(call.entry) + " (" +
         PurposeName(call.purpose) + " " + call.subject + (call.refusal ? ", refused" : "") + ")";
}

// The tree and console that the clean run's log says a faulted run leaves.
class Oracle final : public SweepOracle<Call> {
 public:
  using SweepOracle::SweepOracle;

 private:
  bool WritesConsole(const Call& call) const override {
    return call.purpose == Purpose::kConsole && call.entry == Entry::kWrite;
  }

  bool Rewrites(const Call& call) const override { return call.entry == Entry::kPwrite; }

  // The reference's whole listing comes with the first directory read: a failure there
  // finds nothing, a later one ends a walk that found everything.
  bool FoundNothing(std::size_t k) const override {
    return IndexOf(Entry::kGetdents, clean_[k].subject) == k;
  }
};

// The reference with every kind of entry the search meets: a directory, a FIFO and links
// named like messages as well.
void BuildTree(const TempTree& tree) {
  BuildReference(tree);
  tree.Mkdir("net/D.MSG");
  tree.Fifo("net/F.MSG");
  tree.Symlink("1.MSG", "net/L.MSG");
  tree.Symlink("NOWHERE", "net/X.MSG");
}

// Puts back every file that differs from `reference`.
void Restore(const TempTree& tree, const Tree& reference) {
  for (const auto& [name, bytes] : tree.Snapshot()) {
    if (bytes != reference.at(name)) {
      struct stat st {};
      ::stat(tree.At(name).c_str(), &st);
      tree.Write(name, reference.at(name), st.st_mode & 07777);
    }
  }
}

class SyscallSweep {
 public:
  explicit SyscallSweep(bool hide_types) : hide_types_(hide_types) {}

  // Returns the number of violations.
  int Run(const char* title) {
    TempTree tree;
    BuildTree(tree);
    const Tree reference = tree.Snapshot();
    Recorder clean_recorder;
    clean_recorder.hide_types = hide_types_;
    const Outcome clean = RunSweep(clean_recorder);
    const Tree swept = tree.Snapshot();
    EXPECT_NE(reference, swept);
    EXPECT_TRUE(clean.console.ends_with(kEndOfScan)) << clean.console;
    const Oracle oracle(clean.calls, reference, swept);

    int faults = 0;
    for (std::size_t k = 0; k < clean.calls.size(); ++k) {
      const Call& call = clean.calls[k];
      const std::vector<Case> cases = CasesOf(call);
      if (cases.empty()) {
        Violation("a call this sweep has no errnos for", Describe(k, call));
      }
      for (const Case& c : cases) {
        ++faults;
        const std::string context =
            Describe(k, call) + " failing with " + ErrnoName(c.injection.err) +
            (c.injection.moved != 0 ? " after " + std::to_string(c.injection.moved) + " bytes"
                                    : "");
        Restore(tree, reference);
        Recorder recorder;
        recorder.hide_types = hide_types_;
        recorder.fail_at = k;
        recorder.injection = c.injection;
        const Outcome run = RunSweep(recorder);
        Check(run, tree.Snapshot(), clean, reference, oracle.For(k, c.effect, c.injection.moved), k,
              c, context);

        Recorder after;
        after.hide_types = hide_types_;
        RunSweep(after);
        if (tree.Snapshot() != swept) {
          Violation("a clean run afterwards does not leave the swept tree", context);
        }
      }
    }
    std::printf("%s: %zu calls, %d faults, %d violations\n", title, clean.calls.size(), faults,
                violations_);
    return violations_;
  }

 private:
  void Violation(const std::string& what, const std::string& context) {
    ++violations_;
    ADD_FAILURE() << context << ": " << what;
  }

  void Check(const Outcome& run, const Tree& after, const Outcome& clean, const Tree& reference,
             const Oracle::Expected& expected, std::size_t k, const Case& c,
             const std::string& context) {
    if (run.calls.size() <= k || run.calls[k].entry != clean.calls[k].entry ||
        run.calls[k].subject != clean.calls[k].subject) {
      Violation("the run took another course before the fault", context);
      return;
    }
    if (!run.ended || run.exit_code != 0) {
      Violation("the run did not end with code 0", context);
    }
    if (run.descriptors_left != 0) {
      Violation(std::to_string(run.descriptors_left) + " descriptors left open", context);
    }
    if (run.console != expected.console) {
      Violation(ConsoleMismatch(run.console, expected.console), context);
    }
    for (const std::string& broken : BrokenInvariants(reference, after, run.console)) {
      Violation(broken, context);
    }
    // Of the files changed only as allowed, each as the fault explains.
    for (const auto& [name, bytes] : reference) {
      const auto it = after.find(name);
      if (it != after.end() && ChangedOnlyAsAllowed(name, bytes, it->second) &&
          it->second != expected.tree.at(name)) {
        Violation(name + (it->second == bytes ? " left as it was" : " rewritten") +
                      ", which the fault does not explain",
                  context);
      }
    }
    if (c.injection.err == EINTR && c.effect.kind == K::kSame &&
        clean.calls[k].entry != Entry::kClose) {
      // Retried: the same call again at once, then the clean run's course.
      if (run.calls.size() != clean.calls.size() + 1 ||
          run.calls[k + 1].entry != run.calls[k].entry ||
          run.calls[k + 1].subject != run.calls[k].subject) {
        Violation("the interrupted call was not made again at once", context);
      }
    }
  }

  bool hide_types_;
  int violations_ = 0;
};

TEST(SyscallSweep, EveryErrnoAtEveryCallIsAccountedFor) {
  SyscallSweep sweep(false);
  EXPECT_EQ(sweep.Run("syscall sweep"), 0);
}

// The same over a file system that reports no entry types, where the search looks every
// entry up itself.
TEST(SyscallSweep, EveryErrnoAtEveryCallWithoutEntryTypes) {
  SyscallSweep sweep(true);
  EXPECT_EQ(sweep.Run("syscall sweep without entry types"), 0);
}

}  // namespace
}  // namespace testsupport
