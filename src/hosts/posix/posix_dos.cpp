// The POSIX stand-in for the DOS services.
//
// Paths: a backslash is the separator and becomes '/'; a leading drive letter names a
// drive this host does not have (status 3). Names are used exactly as written.
//
// What is this host's own: the directory listing (getdents64 into a buffer of its own,
// the 8.3 filter and the record's fields from DosSearch), the handles (HandleTable over
// descriptors), the standard streams (a closed one is filled with /dev/null, else /, before
// anything is opened), the break setting and the key wait (signals, the terminal). Every
// call on a file, a directory or the console's output goes through the system-call table
// (posix_syscalls.h), which tests replace entry by entry to fail a call as a kernel
// would; the signals, the terminal and the limits are called directly, and tested on a
// pty. Every errno rule is in posix_errors.cpp, each a table its test covers row by row
// (a close that fails after a write on its handle, say, is 57).
// SPDX-License-Identifier: MIT
#include "hosts/posix/posix_dos.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "hosts/posix/posix_errors.h"
#include "hosts/posix/posix_syscalls.h"
#include "platform/dos_codes.h"
#include "platform/limits.h"

namespace platform {
namespace {

static_assert(kPathLimit == PATH_MAX - 1);

const PosixSyscalls kReal = {
    [](const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); },
    [](int dir_fd, const char* path, int flags, mode_t mode) {
      return ::openat(dir_fd, path, flags, mode);
    },
    ::close,
    ::read,
    ::pread,
    ::write,
    ::pwrite,
    ::fstat,
    ::fstatat,
    ::ftruncate,
    ::lseek,
    ::getdents64,
    [](struct pollfd* fds, unsigned long count, int timeout) {
      return ::poll(fds, static_cast<nfds_t>(count), timeout);
    },
    [](int fd, int command, int argument) { return ::fcntl(fd, command, argument); },
};
PosixSyscalls g_syscalls = kReal;

// A host path: the DOS name with '/' for every backslash, NUL-terminated; with the
// length of its directory part (through its last separator, 0 for none), noted as it is
// converted.
struct Path {
  char bytes[kPathLimit + 1];
  std::size_t length = 0;
  std::size_t directory = 0;

  std::string_view View() const { return {bytes, length}; }
};

bool HasDriveLetter(const std::uint8_t* name) {
  const std::uint8_t c = name[0];
  return ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) && name[1] == ':';
}

// The host path for a DOS name, or false for a drive letter or a name past the limit.
bool HostPath(const std::uint8_t* asciiz, Path& path) {
  if (HasDriveLetter(asciiz)) {
    return false;
  }
  std::size_t directory = 0;
  std::size_t n = 0;
  for (; asciiz[n] != 0; ++n) {
    if (n == kPathLimit) {
      return false;
    }
    const char c = static_cast<char>(asciiz[n]);
    if (c == '\\' || c == '/') {
      path.bytes[n] = '/';
      directory = n + 1;
    } else {
      path.bytes[n] = c;
    }
  }
  path.bytes[n] = 0;
  path.length = n;
  path.directory = directory;
  return true;
}

// Whether the directory that would hold `path` exists: tells a missing file (2) from a
// missing directory (3).
[[gnu::cold]] bool ParentIsDirectory(const Path& path) {
  const std::size_t length = path.directory;
  Path parent;
  if (length == 0) {
    parent.bytes[0] = '.';
    parent.length = 1;
  } else {
    std::memcpy(parent.bytes, path.bytes, length);  // "/" stays "/"; "a/b/" names a/b
    parent.length = length;
  }
  parent.bytes[parent.length] = 0;
  struct stat st {};
  return Syscalls().fstatat(AT_FDCWD, parent.bytes, &st, 0) == 0 && S_ISDIR(st.st_mode);
}

// Where a name is opened: by its whole path, or within the directory of the search in
// progress (`dir_fd` not AT_FDCWD), by its last part.
struct Location {
  int dir_fd = AT_FDCWD;
  const char* name = nullptr;
};

// The reply for a failed open or create (`request`) of `path` at `where`.
[[gnu::cold]] Reply OpenFailure(int err, const Path& path, const Location& where, Request request) {
  if (const std::uint8_t number = DeviceFailureNumber(err, request); number != 0) {
    return DeviceFailure(number);
  }
  const OpenCheck check = OpenFailureCheck(err);
  if (check == OpenCheck::kParent) {
    // Within the open directory of the search the directory is there: the file is not.
    const bool directory = where.dir_fd != AT_FDCWD || ParentIsDirectory(path);
    return ErrorCode(directory ? kNotFound : kPathNotFound);
  }
  if (check == OpenCheck::kLink) {
    struct stat st {};
    if (Syscalls().fstatat(where.dir_fd, where.name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISLNK(st.st_mode)) {
      return ErrorCode(kAccessDenied);
    }
    return ErrorCode(kPathNotFound);
  }
  return ErrorCode(DosErrorCode(err));
}

// A name in the directory of the search in progress (open as `dir_fd`, named `dir_path`)
// is opened within that directory's descriptor; any other name by its whole path.
Location Locate(const Path& path, int dir_fd, const char* dir_path, std::size_t dir_length) {
  const std::size_t length = path.directory;
  if (dir_fd >= 0 && length == dir_length && length < path.length &&
      std::memcmp(path.bytes, dir_path, length) == 0) {
    return {dir_fd, path.bytes + length};
  }
  return {AT_FDCWD, path.bytes};
}

int RetryOpen(const Location& where, int flags, mode_t mode = 0) {
  flags |= O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW;
  int fd;
  do {
    fd = where.dir_fd == AT_FDCWD ? Syscalls().open(where.name, flags, mode)
                                  : Syscalls().openat(where.dir_fd, where.name, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// The status query right after an open decides whether the file may be used: regular
// files only, never a FIFO, socket or device; and for writing, a file whose owner-write
// bit is set (read-only means read-only for root too). A failed query is a device failure
// as at any other request, or no memory (8), or a refusal. `fd` is closed when the file
// is refused.
Reply AcceptOpened(int fd, bool for_writing) {
  struct stat st;  // filled by a query that succeeds, read only then
  if (Syscalls().fstat(fd, &st) == 0) [[likely]] {
    if (S_ISREG(st.st_mode) && (!for_writing || (st.st_mode & S_IWUSR) != 0)) [[likely]] {
      return {};
    }
    Syscalls().close(fd);
    return ErrorCode(kAccessDenied);
  }
  const Reply failure = OpenQueryFailure(errno);
  Syscalls().close(fd);
  return failure;
}

// What an open and a create share: the refusal of every open while a standard stream
// has no stand-in (`refusal`, the run-time error, 0 for none), the host path of `name`
// (no drive letter, no wildcard) and a free handle for it.
Reply PrepareOpen(const std::uint8_t* name, Path& path, const HandleTable<int>& handles,
                  std::uint16_t& handle, std::uint8_t refusal) {
  if (refusal != 0) [[unlikely]] {
    return DeviceFailure(refusal);  // a file would take the standard stream's descriptor
  }
  if (!HostPath(name, path) || HasWildcard(path.View())) {
    return ErrorCode(kPathNotFound);
  }
  return handles.Reserve(handle);
}

void WaitWritable(int fd) {
  pollfd p{fd, POLLOUT, 0};
  while (Syscalls().poll(&p, 1, -1) < 0 && errno == EINTR) {
  }
}

PackedTime PackTime(time_t when) {
  struct tm tm {};
  if (::localtime_r(&when, &tm) == nullptr) {
    return DosSearch::Pack(0, 1, 1, 0, 0, 0);
  }
  return DosSearch::Pack(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                         tm.tm_sec);
}

}  // namespace

PosixSyscalls& Syscalls() { return g_syscalls; }
const PosixSyscalls& RealSyscalls() { return kReal; }

namespace {

// What a closed standard descriptor is filled with: the null device, or, in a bare chroot
// without one, the root directory opened as a path only, which takes no read and no write.
// /dev/null counts only when it is the null device itself: opened without following a
// link (a chroot's or container's /dev made by hand may hold a link to any file), then
// seen to be a character device with the null device's numbers, never a file the console
// lines would be written into. Not close-on-exec: it stands for a standard stream. Returns
// false when neither can be had, with `err` the errno of the last try (0 for none).
bool FillStandardDescriptor(int fd, int& err) {
  // Takes the lowest free descriptor: this one.
  int got = Syscalls().open("/dev/null", O_RDWR | O_NOFOLLOW | O_NOCTTY, 0);
  if (got >= 0) {
    struct stat st {};
    if (Syscalls().fstat(got, &st) != 0 || !S_ISCHR(st.st_mode) || st.st_rdev != makedev(1, 3)) {
      Syscalls().close(got);
      got = -1;
    }
  }
  if (got < 0) {
    got = Syscalls().open("/", O_PATH, 0);
  }
  if (got == fd) {
    return true;
  }
  err = got < 0 ? errno : 0;
  if (got >= 0) {
    Syscalls().close(got);
  }
  return false;
}

}  // namespace

PosixDos::PosixDos() {
  for (int fd = 0; fd <= 2; ++fd) {
    int err = 0;
    if (Syscalls().fcntl(fd, F_GETFD, 0) == -1 && DescriptorClosed(errno) &&
        !FillStandardDescriptor(fd, err) && refusal_ == 0) {
      refusal_ = StandInFailureNumber(err);
    }
    handles_.InstallStandard(static_cast<std::uint16_t>(fd), fd);
  }
  ::signal(SIGPIPE, SIG_IGN);  // a closed pipe on standard output never ends the run
  ::signal(SIGXFSZ, SIG_IGN);  // a file-size limit fails the write with EFBIG instead
  // The standard streams, the handle table's files, a search and the configuration file.
  constexpr rlim_t kDescriptorsNeeded = 3 + kHandles + 2;
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < kDescriptorsNeeded) {
    limit.rlim_cur = limit.rlim_max < kDescriptorsNeeded ? limit.rlim_max : kDescriptorsNeeded;
    ::setrlimit(RLIMIT_NOFILE, &limit);
  }
}

PosixDos::~PosixDos() {
  EndSearch();
  handles_.CloseAll([](int fd) { Syscalls().close(fd); });
  if (!break_on_) {
    SetBreak(true);
  }
}

// Console ----------------------------------------------------------------------------

Reply PosixDos::ConsoleOut(std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = Syscalls().write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      WaitWritable(STDOUT_FILENO);  // standard output left non-blocking by the caller
    } else {
      break;  // a closed pipe or a failed device: the console reports nothing
    }
  }
  return {};
}

// Directory search -------------------------------------------------------------------

std::uint8_t* PosixDos::GetTransferArea() { return transfer_area_; }

void PosixDos::SetTransferArea(std::uint8_t* area) { transfer_area_ = area; }

void PosixDos::EndSearch() {
  search_.End();
  if (dir_fd_ >= 0) {
    Syscalls().close(dir_fd_);
    dir_fd_ = -1;
  }
  dir_path_length_ = 0;
  listed_ = 0;
  next_ = 0;
}

Reply PosixDos::FindFirst(const std::uint8_t* spec, std::uint16_t attribute) {
  EndSearch();  // a new search abandons the one in progress
  if (refusal_ != 0) [[unlikely]] {
    return DeviceFailure(refusal_);
  }
  Path path;
  if (!HostPath(spec, path)) {
    return ErrorCode(kPathNotFound);
  }
  const std::size_t directory_length = path.directory;
  const std::string_view directory(path.bytes, directory_length);
  const std::string_view pattern(path.bytes + directory_length, path.length - directory_length);
  if (const std::uint16_t error = search_.Begin(pattern, attribute); error != 0) {
    return ErrorCode(error);
  }
  if (HasWildcard(directory)) {
    search_.End();
    return ErrorCode(kPathNotFound);
  }
  std::memcpy(dir_path_, path.bytes, directory_length);
  if (directory_length == 0) {
    path.bytes[0] = '.';
    path.bytes[1] = 0;
  } else {
    path.bytes[directory_length] = 0;  // the directory, with its '/'
  }
  int fd;
  do {
    fd = Syscalls().open(path.bytes, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    search_.End();
    return SearchOpenFailure(errno);
  }
  dir_fd_ = fd;
  dir_path_length_ = directory_length;
  return Scan(transfer_area_);
}

Reply PosixDos::FindNext() {
  return search_.Next(transfer_area_, [this](std::uint8_t* record) { return Scan(record); });
}

// Reads entries until one passes the 8.3 test, the pattern and the mask. The name test
// comes first and costs no request; the type comes from the entry where the file system
// gives it, else from a status query that does not follow links.
Reply PosixDos::Scan(std::uint8_t* record) {
  for (;;) {
    if (next_ >= listed_) {
      ssize_t got;
      do {
        got = Syscalls().getdents64(dir_fd_, entries_, sizeof entries_);
      } while (got < 0 && errno == EINTR);
      if (got <= 0) {
        const int err = got < 0 ? errno : 0;
        EndSearch();
        return ListingEnd(err);
      }
      listed_ = static_cast<std::size_t>(got);
      next_ = 0;
    }
    const auto* entry = reinterpret_cast<const struct dirent64*>(entries_ + next_);
    next_ += entry->d_reclen;
    const std::string_view name(entry->d_name);
    if (!search_.MatchesName(name)) {
      continue;
    }
    unsigned char type = entry->d_type;
    if (type == DT_UNKNOWN) [[unlikely]] {
      struct stat st {};
      if (Syscalls().fstatat(dir_fd_, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (const Reply failed = EntryLookupFailure(errno); !failed.Ok()) {
          EndSearch();
          return failed;
        }
        continue;  // gone since the directory was read, or the directory is not searchable
      }
      type = S_ISREG(st.st_mode) ? DT_REG : S_ISDIR(st.st_mode) ? DT_DIR : DT_LNK;
    }
    Candidate candidate;
    candidate.regular = type == DT_REG;
    candidate.directory = type == DT_DIR;
    if (!search_.Admits(candidate)) {
      continue;
    }
    search_.Fill(record, name, candidate.directory ? kAttrDirectory : kAttrArchive, {}, 0);
    record[kRecordPending] = 1;
    return {};
  }
}

void PosixDos::CompleteEntry(std::uint8_t* record) {
  if (record[kRecordPending] == 0) {
    return;
  }
  record[kRecordPending] = 0;
  if (!search_.Owns(record)) {
    return;
  }
  struct stat st {};
  const char* name = reinterpret_cast<const char*>(record + kRecordName);
  if (Syscalls().fstatat(dir_fd_, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return;
  }
  std::uint8_t attribute = S_ISDIR(st.st_mode) ? kAttrDirectory : kAttrArchive;
  if ((st.st_mode & S_IWUSR) == 0) {
    attribute |= kAttrReadOnly;  // for root too: the owner-write bit says read-only
  }
  const std::uint32_t size =
      S_ISDIR(st.st_mode) ? 0 : DosSearch::ClampSize(static_cast<std::uint64_t>(st.st_size));
  DosSearch::PutDetails(record, attribute, PackTime(st.st_mtime), size);
}

// Version, break, process ------------------------------------------------------------

Version PosixDos::GetVersion() { return Version{5, 0}; }

std::size_t PosixDos::PathLimit() const { return kPathLimit; }

bool PosixDos::GetBreak() { return break_on_; }

// Switching the break setting off ignores SIGINT and SIGQUIT; on again restores them.
void PosixDos::SetBreak(bool on) {
  if (on == break_on_) {
    return;
  }
  if (!on) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGINT, &ignore, &saved_interrupt_);
    ::sigaction(SIGQUIT, &ignore, &saved_quit_);
  } else {
    ::sigaction(SIGINT, &saved_interrupt_, nullptr);
    ::sigaction(SIGQUIT, &saved_quit_, nullptr);
  }
  break_on_ = on;
}

bool PosixDos::ConsoleIsInteractive() {
  return ::isatty(STDIN_FILENO) == 1 && ::isatty(STDOUT_FILENO) == 1;
}

namespace {

// The terminal's settings while the key wait has changed them, for a signal that ends the
// process during the wait to put back first.
termios g_terminal_before_wait{};

// The signals whose default action ends the process; the real-time ones, SIGRTMIN to
// SIGRTMAX, are known only at run time. Each is caught during the wait while it has its
// default action (one the starter ignores stays ignored; SIGINT and SIGQUIT are ignored
// for the whole run while the break setting is off, and the wait turns ISIG off, so no
// key makes them). The synchronous faults are caught too (SIGSEGV, SIGBUS, SIGFPE, SIGILL,
// SIGTRAP, SIGSYS and SIGABRT): the handler does no more than put the terminal back with
// one call and raise the signal again at its default action, so a fault still ends the
// process as it would have, core and all, but never leaves the terminal without echo.
// A fault the handler cannot run for (no stack left) ends the process as before.
constexpr int kEndingSignals[] = {
    SIGHUP,    SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT, SIGBUS,
    SIGFPE,    SIGUSR1, SIGSEGV,   SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,
    SIGXCPU,   SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};

bool EndsTheProcess(int signal_number) {
  if (signal_number >= SIGRTMIN && signal_number <= SIGRTMAX) {
    return true;
  }
  for (const int ending : kEndingSignals) {
    if (ending == signal_number) {
      return true;
    }
  }
  return false;
}

void RestoreTerminalAndEnd(int signal_number) {
  ::tcsetattr(STDIN_FILENO, TCSANOW, &g_terminal_before_wait);
  // The handler was reset to the default action: the signal, blocked while the handler
  // runs, is delivered on return, as it would have been without the wait.
  ::raise(signal_number);
}

}  // namespace

void PosixDos::WaitForKey() {
  const timespec pause{0, 250 * 1000 * 1000};
  ::nanosleep(&pause, nullptr);
  termios saved{};
  if (::tcgetattr(STDIN_FILENO, &saved) != 0) {
    return;
  }
  g_terminal_before_wait = saved;
  struct sigaction restoring {};
  restoring.sa_handler = RestoreTerminalAndEnd;
  restoring.sa_flags = SA_RESETHAND;
  sigemptyset(&restoring.sa_mask);  // every ending signal waits while the handler runs
  for (int n = 1; n < NSIG; ++n) {
    if (EndsTheProcess(n)) {
      sigaddset(&restoring.sa_mask, n);
    }
  }
  struct sigaction before[NSIG] = {};
  bool taken[NSIG] = {};
  for (int n = 1; n < NSIG; ++n) {
    if (EndsTheProcess(n) && ::sigaction(n, nullptr, &before[n]) == 0 &&
        before[n].sa_handler == SIG_DFL) {  // a signal the starter ignores stays ignored
      taken[n] = ::sigaction(n, &restoring, nullptr) == 0;
    }
  }
  termios raw = saved;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  ::tcflush(STDIN_FILENO, TCIFLUSH);  // keys typed before the prompt do not count
  const int flags = ::fcntl(STDIN_FILENO, F_GETFL);
  if (flags >= 0 && (flags & O_NONBLOCK) != 0) {
    ::fcntl(STDIN_FILENO, F_SETFL, flags & ~O_NONBLOCK);
  }
  char key;
  while (::read(STDIN_FILENO, &key, 1) < 0 && errno == EINTR) {
  }
  if (flags >= 0 && (flags & O_NONBLOCK) != 0) {
    ::fcntl(STDIN_FILENO, F_SETFL, flags);
  }
  ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  for (int n = 1; n < NSIG; ++n) {
    if (taken[n]) {
      ::sigaction(n, &before[n], nullptr);
    }
  }
}

void PosixDos::EndProcess(std::uint8_t code) { std::exit(code); }

// Handles ----------------------------------------------------------------------------

Reply PosixDos::Open(const std::uint8_t* name, std::uint8_t mode) {
  const std::uint8_t access = mode & 3;
  if (access == 3) {
    return ErrorCode(kInvalidAccess);
  }
  Path path;
  std::uint16_t handle = 0;
  if (const Reply prepared = PrepareOpen(name, path, handles_, handle, refusal_); !prepared.Ok()) {
    return prepared;
  }
  static constexpr int kFlags[] = {O_RDONLY, O_WRONLY, O_RDWR};
  const Location where = Locate(path, dir_fd_, dir_path_, dir_path_length_);
  bool write_protected = false;
  int fd = RetryOpen(where, kFlags[access]);
  if (fd < 0 && WriteProtected(errno)) [[unlikely]] {
    // DOS opens a write-protected medium and faults at the first write: so do we.
    fd = RetryOpen(where, O_RDONLY);
    write_protected = fd >= 0;
  }
  if (fd < 0) [[unlikely]] {
    return OpenFailure(errno, path, where, Request::kOpen);
  }
  if (const Reply accepted = AcceptOpened(fd, access != 0); !accepted.Ok()) [[unlikely]] {
    return accepted;
  }
  return handles_.Install(handle, fd, access, write_protected);
}

Reply PosixDos::Create(const std::uint8_t* name, std::uint16_t attribute) {
  if ((attribute & (kAttrVolume | kAttrDirectory)) != 0) {
    return ErrorCode(kAccessDenied);
  }
  Path path;
  std::uint16_t handle = 0;
  if (const Reply prepared = PrepareOpen(name, path, handles_, handle, refusal_); !prepared.Ok()) {
    return prepared;
  }
  const mode_t mode = (attribute & kAttrReadOnly) != 0 ? 0444 : 0666;
  const Location where = Locate(path, dir_fd_, dir_path_, dir_path_length_);
  int fd = RetryOpen(where, O_RDWR | O_CREAT | O_EXCL, mode);
  if (fd < 0 && errno == EEXIST) {
    // An existing file is cut only after it has been seen to be a writable regular file.
    fd = RetryOpen(where, O_RDWR);
    if (fd < 0) {
      return OpenFailure(errno, path, where, Request::kCreate);
    }
    if (const Reply accepted = AcceptOpened(fd, true); !accepted.Ok()) {
      return accepted;
    }
    if (Syscalls().ftruncate(fd, 0) != 0) {
      const int err = errno;
      Syscalls().close(fd);
      return FailureReply(err, Request::kWrite);
    }
  } else if (fd < 0) {
    return OpenFailure(errno, path, where, Request::kCreate);
  }
  return handles_.Install(handle, fd, 2);
}

Reply PosixDos::Close(std::uint16_t handle) {
  Table::Slot slot;
  if (const Reply released = handles_.Release(handle, slot); released.error != 0) {
    return released;
  }
  if (slot.standard) {
    return {};  // the standard streams stay open underneath, on /dev/null at worst
  }
  if (Syscalls().close(slot.native) != 0) [[unlikely]] {
    if (const std::uint8_t number = CloseFailureNumber(errno, slot.written); number != 0) {
      return DeviceFailure(number);  // a write lost at the close
    }
  }
  return {};
}

// A file's position belongs to its DOS handle: the table keeps it and every transfer
// names it (pread, pwrite), so a move of the pointer costs no request of its own. The
// standard streams keep the host's position.
Reply PosixDos::Read(std::uint16_t handle, std::span<std::uint8_t> into) {
  Table::Slot* slot = nullptr;
  if (const Reply checked = handles_.ForRead(handle, slot); checked.error != 0) {
    return checked;
  }
  return Table::Transfer(*slot, into.size(), false, [&](std::size_t done) {
    const ssize_t n = slot->standard
                          ? Syscalls().read(slot->native, into.data() + done, into.size() - done)
                          : Syscalls().pread(slot->native, into.data() + done, into.size() - done,
                                             static_cast<off_t>(slot->position + done));
    if (n > 0) [[likely]] {
      return Step{Step::Outcome::kMoved, static_cast<std::size_t>(n), {}};
    }
    if (n == 0) {
      return Step{Step::Outcome::kEnd, 0, {}};  // the end of the file
    }
    const int err = errno;
    if (err == EINTR) {
      return Step{Step::Outcome::kAgain, 0, {}};
    }
    if (err == EAGAIN || err == EWOULDBLOCK) {
      return Step{Step::Outcome::kEnd, 0, {}};  // nothing waiting on a standard stream
    }
    return Step{Step::Outcome::kFailed, 0, FailureReply(err, Request::kRead)};
  });
}

Reply PosixDos::Write(std::uint16_t handle, std::span<const std::uint8_t> from) {
  Table::Slot* slot = nullptr;
  if (const Reply checked = handles_.ForWrite(handle, slot); !checked.Ok()) {
    return checked;
  }
  slot->written = true;  // a failed close after it may have lost it
  if (from.empty()) {
    // A zero-byte write sets the end of the file at the current position.
    if (slot->standard) {
      return {};
    }
    if (Syscalls().ftruncate(slot->native, static_cast<off_t>(slot->position)) != 0) {
      return EndOfFileFailure(errno);
    }
    return {};
  }
  return Table::Transfer(*slot, from.size(), true, [&](std::size_t done) {
    const ssize_t n = slot->standard
                          ? Syscalls().write(slot->native, from.data() + done, from.size() - done)
                          : Syscalls().pwrite(slot->native, from.data() + done, from.size() - done,
                                              static_cast<off_t>(slot->position + done));
    if (n > 0) {
      return Step{Step::Outcome::kMoved, static_cast<std::size_t>(n), {}};
    }
    const int err = WriteError(n, errno);
    if (err == EINTR) {
      return Step{Step::Outcome::kAgain, 0, {}};
    }
    if (err == EAGAIN || err == EWOULDBLOCK) {
      WaitWritable(slot->native);
      return Step{Step::Outcome::kAgain, 0, {}};
    }
    if (EndsWriteShort(err)) {
      return Step{Step::Outcome::kEnd, 0, {}};  // the disk is full: a short count
    }
    return Step{Step::Outcome::kFailed, 0, FailureReply(err, Request::kWrite)};
  });
}

Reply PosixDos::Seek(std::uint16_t handle, Origin origin, std::int32_t offset) {
  Table::Slot* slot = handles_.Find(handle);
  if (slot == nullptr) {
    return ErrorCode(kInvalidHandle);
  }
  if (slot->standard) {
    static constexpr int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    const off_t at = Syscalls().lseek(
        slot->native,
        origin == Origin::kStart ? static_cast<off_t>(static_cast<std::uint32_t>(offset)) : offset,
        kWhence[static_cast<int>(origin)]);
    return Reply{0, 0, at < 0 ? 0U : static_cast<std::uint32_t>(at)};  // a pipe has no position
  }
  std::uint32_t end = 0;
  if (origin == Origin::kEnd) {
    struct stat st {};
    if (Syscalls().fstat(slot->native, &st) != 0) {
      return HardFailure(errno, Request::kSeek);
    }
    end = static_cast<std::uint32_t>(st.st_size);
  }
  return Table::Seek(*slot, origin, offset, end);
}

}  // namespace platform
