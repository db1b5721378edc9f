// The POSIX stand-in for the DOS services.
//
// Paths: a backslash is the separator and becomes '/'; a leading drive letter names a
// drive this host does not have (status 3). Names are used exactly as written.
#include "platform/posix_dos.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>

#include "platform/host.h"
#include "platform/posix_errors.h"

namespace platform {
namespace {

constexpr std::uint16_t kNotFound = 2;
constexpr std::uint16_t kPathNotFound = 3;
constexpr std::uint16_t kTooManyOpen = 4;
constexpr std::uint16_t kAccessDenied = 5;
constexpr std::uint16_t kInvalidHandle = 6;
constexpr std::uint16_t kInvalidAccess = 12;
constexpr std::uint16_t kNoMoreFiles = 18;
constexpr std::uint16_t kDiskFull = 39;

constexpr int kFirstFileHandle = 5;  // 0-2 standard streams, 3-4 reserved (AUX, PRN)

// The reserved bytes of a search record: the search it belongs to, and whether its
// attribute, time, date and size are still to be fetched.
constexpr std::size_t kRecordSearchId = 0;
constexpr std::size_t kRecordPending = 4;

bool HasDriveLetter(std::string_view name) {
  if (name.size() < 2 || name[1] != ':') {
    return false;
  }
  const char c = name[0];
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The host path for a DOS name, or false for a drive letter.
bool HostPath(const std::uint8_t* asciiz, std::string& path) {
  path.assign(reinterpret_cast<const char*>(asciiz));
  if (HasDriveLetter(path)) {
    return false;
  }
  for (char& c : path) {
    if (c == '\\') {
      c = '/';
    }
  }
  return true;
}

bool HasWildcard(std::string_view text) { return text.find_first_of("?*") != text.npos; }

// Whether the directory that would hold `path` exists: tells a missing file (2) from a
// missing directory (3).
bool ParentIsDirectory(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  std::string parent;
  if (slash == std::string::npos) {
    parent.assign(".");
  } else if (slash == 0) {
    parent.assign("/");
  } else {
    parent.assign(path, 0, slash);
  }
  struct stat st {};
  return ::stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The DOS code for a failed open of `path`, or a device failure thrown.
std::uint16_t OpenFailure(int err, const std::string& path) {
  ThrowIfDeviceFailure(err, Request::kOpen);
  if (err == ENOENT) {
    return ParentIsDirectory(path) ? kNotFound : kPathNotFound;
  }
  if (err == ELOOP) {
    // O_NOFOLLOW meets a link as the last name (refused) or a loop further up (no path).
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
      return kAccessDenied;
    }
    return kPathNotFound;
  }
  return DosErrorCode(err);
}

int RetryOpen(const std::string& path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

void PutWord(std::uint8_t* at, std::uint16_t value) {
  at[0] = static_cast<std::uint8_t>(value);
  at[1] = static_cast<std::uint8_t>(value >> 8);
}

// DOS packs local time from 1980-01-01 00:00:00 to 2107-12-31 23:59:58.
void PackTime(std::time_t when, std::uint16_t& time, std::uint16_t& date) {
  std::tm tm{};
  if (::localtime_r(&when, &tm) == nullptr || tm.tm_year < 80) {
    time = 0;
    date = (1 << 5) | 1;
    return;
  }
  if (tm.tm_year > 207) {
    time = (23 << 11) | (59 << 5) | 29;
    date = static_cast<std::uint16_t>((127 << 9) | (12 << 5) | 31);
    return;
  }
  time = static_cast<std::uint16_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
  date = static_cast<std::uint16_t>(((tm.tm_year - 80) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
}

std::uint32_t ReadId(const std::uint8_t* record) {
  std::uint32_t id;
  std::memcpy(&id, record + kRecordSearchId, sizeof id);
  return id;
}

}  // namespace

struct PosixDos::Search {
  DIR* dir = nullptr;
  Pattern pattern{};
  std::uint8_t mask = 0;
};

struct PosixDos::SavedSignals {
  struct sigaction interrupt {};
  struct sigaction quit {};
};

PosixDos::PosixDos() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      ::open("/dev/null", O_RDWR);  // takes the lowest free descriptor: this one
    }
    slots_[fd] = Slot{fd, static_cast<std::uint8_t>(fd == 0 ? 0 : 1), false, true};
  }
  ::signal(SIGPIPE, SIG_IGN);  // a closed pipe on standard output never ends the run
}

PosixDos::~PosixDos() {
  EndSearch();
  for (int h = kFirstFileHandle; h < static_cast<int>(kHandles); ++h) {
    if (slots_[h].fd >= 0) {
      ::close(slots_[h].fd);
    }
  }
  if (!break_on_) {
    SetBreak(true);
  }
}

// Console ----------------------------------------------------------------------------

void PosixDos::ConsoleOut(std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // Standard output left non-blocking by the caller: wait until it takes more.
      pollfd p{STDOUT_FILENO, POLLOUT, 0};
      while (::poll(&p, 1, -1) < 0 && errno == EINTR) {
      }
    } else {
      return;  // a closed pipe or a failed device: the console reports nothing
    }
  }
}

// Directory search -------------------------------------------------------------------

std::uint8_t* PosixDos::GetTransferArea() { return transfer_area_; }

void PosixDos::SetTransferArea(std::uint8_t* area) { transfer_area_ = area; }

void PosixDos::EndSearch() {
  if (search_ && search_->dir != nullptr) {
    ::closedir(search_->dir);
  }
  search_.reset();
}

std::uint16_t PosixDos::FindFirst(const std::uint8_t* spec, std::uint16_t attribute) {
  EndSearch();  // a new search abandons the one in progress
  std::string path;
  if (!HostPath(spec, path)) {
    return kPathNotFound;
  }
  const std::uint8_t mask = static_cast<std::uint8_t>(attribute);
  if (IsVolumeLabelSearch(attribute)) {
    return kNoMoreFiles;  // a volume-label search: this host has no labels
  }
  const std::size_t slash = path.rfind('/');
  std::string directory = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const std::string_view name_part = slash == std::string::npos
                                         ? std::string_view(path)
                                         : std::string_view(path).substr(slash + 1);
  auto search = std::make_unique<Search>();
  search->mask = mask;
  if (HasWildcard(directory) || !CompilePattern(name_part, search->pattern)) {
    return kPathNotFound;
  }
  int fd;
  do {
    fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    const int err = errno;
    ThrowIfDeviceFailure(err, Request::kSearch);
    if (err == EACCES || err == EPERM) {
      return kAccessDenied;
    }
    if (err == EMFILE || err == ENFILE) {
      return kTooManyOpen;
    }
    return kPathNotFound;  // missing, not a directory, a loop, too long
  }
  search->dir = ::fdopendir(fd);
  if (search->dir == nullptr) {
    ::close(fd);
    return kTooManyOpen;
  }
  search_ = std::move(search);
  if (++search_id_ == 0) {
    search_id_ = 1;
  }
  return Scan(transfer_area_);
}

std::uint16_t PosixDos::FindNext() {
  if (!search_ || ReadId(transfer_area_) != search_id_) {
    return kNoMoreFiles;  // no search in progress, or it has ended
  }
  return Scan(transfer_area_);
}

// Reads entries until one passes the 8.3 test, the pattern and the mask. The name test
// comes first and costs no request; the type comes from the entry where the file system
// gives it, else from a status query that does not follow links.
std::uint16_t PosixDos::Scan(std::uint8_t* record) {
  const int dir_fd = ::dirfd(search_->dir);
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(search_->dir);
    if (entry == nullptr) {
      const int err = errno;
      EndSearch();
      if (err != 0) {
        const std::uint8_t number = DeviceFailureNumber(err, Request::kSearch);
        throw DeviceFailure{number != 0 ? number : std::uint8_t{57}};
      }
      return kNoMoreFiles;
    }
    const std::string_view name = entry->d_name;
    if (!IsShortName(name) || !MatchesPattern(search_->pattern, name)) {
      continue;
    }
    unsigned char type = entry->d_type;
    if (type == DT_UNKNOWN) {
      struct stat st {};
      if (::fstatat(dir_fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        continue;  // gone since the directory was read
      }
      type = S_ISREG(st.st_mode) ? DT_REG : S_ISDIR(st.st_mode) ? DT_DIR : DT_LNK;
    }
    std::uint8_t attribute;
    if (type == DT_REG) {
      attribute = kAttrArchive;
    } else if (type == DT_DIR && (search_->mask & kAttrDirectory) != 0) {
      attribute = kAttrDirectory;
    } else {
      continue;  // links, FIFOs, sockets and devices are never found
    }
    std::memset(record, 0, kRecordBytes);
    std::memcpy(record + kRecordSearchId, &search_id_, sizeof search_id_);
    record[kRecordPending] = 1;
    record[kRecordAttr] = attribute;
    std::memcpy(record + kRecordName, name.data(), name.size());
    return 0;
  }
}

void PosixDos::CompleteEntry(std::uint8_t* record) {
  if (record[kRecordPending] == 0) {
    return;
  }
  record[kRecordPending] = 0;
  if (!search_ || ReadId(record) != search_id_) {
    return;
  }
  struct stat st {};
  const char* name = reinterpret_cast<const char*>(record + kRecordName);
  if (::fstatat(::dirfd(search_->dir), name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return;
  }
  std::uint8_t attribute = S_ISDIR(st.st_mode) ? kAttrDirectory : kAttrArchive;
  if ((st.st_mode & S_IWUSR) == 0) {
    attribute |= kAttrReadOnly;  // for root too: the owner-write bit says read-only
  }
  record[kRecordAttr] = attribute;
  std::uint16_t time = 0;
  std::uint16_t date = 0;
  PackTime(st.st_mtime, time, date);
  PutWord(record + kRecordTime, time);
  PutWord(record + kRecordDate, date);
  const std::uint32_t size = S_ISDIR(st.st_mode)       ? 0
                             : st.st_size > 0xFFFFFFFF ? 0xFFFFFFFFU
                                                       : static_cast<std::uint32_t>(st.st_size);
  PutWord(record + kRecordSize, static_cast<std::uint16_t>(size));
  PutWord(record + kRecordSize + 2, static_cast<std::uint16_t>(size >> 16));
}

// Version, break, process ------------------------------------------------------------

Version PosixDos::GetVersion() { return Version{5, 0}; }

std::size_t PosixDos::PathLimit() const { return PATH_MAX - 1; }

bool PosixDos::GetBreak() { return break_on_; }

// Switching the break setting off ignores SIGINT and SIGQUIT; on again restores them.
void PosixDos::SetBreak(bool on) {
  if (on == break_on_) {
    return;
  }
  if (!on) {
    saved_signals_ = std::make_unique<SavedSignals>();
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGINT, &ignore, &saved_signals_->interrupt);
    ::sigaction(SIGQUIT, &ignore, &saved_signals_->quit);
  } else if (saved_signals_) {
    ::sigaction(SIGINT, &saved_signals_->interrupt, nullptr);
    ::sigaction(SIGQUIT, &saved_signals_->quit, nullptr);
    saved_signals_.reset();
  }
  break_on_ = on;
}

bool PosixDos::ConsoleIsInteractive() {
  return ::isatty(STDIN_FILENO) == 1 && ::isatty(STDOUT_FILENO) == 1;
}

void PosixDos::WaitForKey() {
  const timespec pause{0, 250 * 1000 * 1000};
  ::nanosleep(&pause, nullptr);
  termios saved{};
  if (::tcgetattr(STDIN_FILENO, &saved) != 0) {
    return;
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
}

void PosixDos::EndProcess(std::uint8_t code) { std::exit(code); }

// Handles ----------------------------------------------------------------------------

PosixDos::Slot* PosixDos::Find(std::uint16_t handle) {
  if (handle >= kHandles || slots_[handle].fd < 0) {
    return nullptr;
  }
  return &slots_[handle];
}

int PosixDos::FreeSlot() const {
  for (int h = kFirstFileHandle; h < static_cast<int>(kHandles); ++h) {
    if (slots_[h].fd < 0) {
      return h;
    }
  }
  return -1;
}

// What an open and a create share: the host path for `name` and a free handle.
std::uint16_t PosixDos::PrepareOpen(const std::uint8_t* name, std::string& path, int& handle) {
  if (!HostPath(name, path) || HasWildcard(path)) {
    return kPathNotFound;
  }
  handle = FreeSlot();
  return handle < 0 ? kTooManyOpen : 0;
}

Reply PosixDos::Open(const std::uint8_t* name, std::uint8_t mode) {
  const std::uint8_t access = mode & 3;
  if (access == 3) {
    return {kInvalidAccess, 0};
  }
  std::string path;
  int handle = -1;
  if (const std::uint16_t error = PrepareOpen(name, path, handle); error != 0) {
    return {error, 0};
  }
  static constexpr int kFlags[] = {O_RDONLY, O_WRONLY, O_RDWR};
  bool write_protected = false;
  int fd = RetryOpen(path, kFlags[access]);
  if (fd < 0 && errno == EROFS) {
    // DOS opens a write-protected medium and faults at the first write: so do we.
    fd = RetryOpen(path, O_RDONLY);
    write_protected = fd >= 0;
  }
  if (fd < 0) {
    return {OpenFailure(errno, path), 0};
  }
  // Regular files only, never a FIFO, socket or device; and a file whose owner-write bit
  // is clear is read-only, for root too.
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
      (access != 0 && (st.st_mode & S_IWUSR) == 0)) {
    ::close(fd);
    return {kAccessDenied, 0};
  }
  slots_[handle] = Slot{fd, access, write_protected, false};
  return {0, static_cast<std::uint32_t>(handle)};
}

Reply PosixDos::Create(const std::uint8_t* name, std::uint16_t attribute) {
  if ((attribute & (kAttrVolume | kAttrDirectory)) != 0) {
    return {kAccessDenied, 0};
  }
  std::string path;
  int handle = -1;
  if (const std::uint16_t error = PrepareOpen(name, path, handle); error != 0) {
    return {error, 0};
  }
  const mode_t mode = (attribute & kAttrReadOnly) != 0 ? 0444 : 0666;
  int fd = RetryOpen(path, O_RDWR | O_CREAT | O_EXCL, mode);
  if (fd < 0 && errno == EEXIST) {
    // An existing file is cut only after it has been seen to be a writable regular file.
    fd = RetryOpen(path, O_RDWR);
    if (fd < 0) {
      if (errno == EROFS) {
        throw DeviceFailure{70};  // a write-protected medium, as for a new file
      }
      return {OpenFailure(errno, path), 0};
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & S_IWUSR) == 0) {
      ::close(fd);
      return {kAccessDenied, 0};
    }
    if (::ftruncate(fd, 0) != 0) {
      const int err = errno;
      ::close(fd);
      ThrowIfDeviceFailure(err, Request::kWrite);
      return {DosErrorCode(err), 0};
    }
  } else if (fd < 0) {
    const int err = errno;
    if (err == EROFS) {
      throw DeviceFailure{70};
    }
    return {OpenFailure(err, path), 0};
  }
  slots_[handle] = Slot{fd, 2, false, false};
  return {0, static_cast<std::uint32_t>(handle)};
}

std::uint16_t PosixDos::Close(std::uint16_t handle) {
  Slot* slot = Find(handle);
  if (slot == nullptr) {
    return kInvalidHandle;
  }
  const int fd = slot->fd;
  const bool standard = slot->standard;
  *slot = Slot{};  // the number can never reach a descriptor reused since
  if (standard) {
    return 0;  // the standard streams stay open underneath, on /dev/null at worst
  }
  if (::close(fd) != 0 && errno == EIO) {
    throw DeviceFailure{57};  // a write lost at the close
  }
  return 0;
}

// A file's position belongs to its DOS handle: the table keeps it and every transfer
// names it (pread, pwrite), so a move of the pointer costs no request of its own. The
// standard streams keep the host's position.
Reply PosixDos::Read(std::uint16_t handle, std::span<std::uint8_t> into) {
  Slot* slot = Find(handle);
  if (slot == nullptr) {
    return {kInvalidHandle, 0};
  }
  if (slot->access == 1) {
    return {kAccessDenied, 0};
  }
  std::size_t done = 0;
  while (done < into.size()) {
    const ssize_t n = slot->standard ? ::read(slot->fd, into.data() + done, into.size() - done)
                                     : ::pread(slot->fd, into.data() + done, into.size() - done,
                                               slot->position + done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n == 0) {
      break;  // the end of the file
    }
    const int err = errno;
    if (err == EINTR) {
      continue;
    }
    if (err == EAGAIN || err == EWOULDBLOCK) {
      break;  // nothing waiting on a standard stream
    }
    ThrowIfDeviceFailure(err, Request::kRead);
    return {DosErrorCode(err), 0};
  }
  slot->position += done;
  return {0, static_cast<std::uint32_t>(done)};
}

Reply PosixDos::Write(std::uint16_t handle, std::span<const std::uint8_t> from) {
  Slot* slot = Find(handle);
  if (slot == nullptr) {
    return {kInvalidHandle, 0};
  }
  if (slot->access == 0) {
    return {kAccessDenied, 0};
  }
  if (slot->write_protected) {
    throw DeviceFailure{70};
  }
  if (from.empty()) {
    // A zero-byte write sets the end of the file at the current position.
    if (slot->standard) {
      return {0, 0};
    }
    if (::ftruncate(slot->fd, slot->position) != 0) {
      const int err = errno;
      ThrowIfDeviceFailure(err, Request::kWrite);
      if (err == ENOSPC || err == EDQUOT || err == EFBIG) {
        return {kDiskFull, 0};
      }
      return {DosErrorCode(err), 0};
    }
    return {0, 0};
  }
  std::size_t done = 0;
  while (done < from.size()) {
    const ssize_t n = slot->standard ? ::write(slot->fd, from.data() + done, from.size() - done)
                                     : ::pwrite(slot->fd, from.data() + done, from.size() - done,
                                                slot->position + done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    const int err = n == 0 ? ENOSPC : errno;
    if (err == EINTR) {
      continue;
    }
    if (err == EAGAIN || err == EWOULDBLOCK) {
      pollfd p{slot->fd, POLLOUT, 0};
      while (::poll(&p, 1, -1) < 0 && errno == EINTR) {
      }
      continue;
    }
    if (err == ENOSPC || err == EDQUOT || err == EFBIG || err == EPIPE) {
      break;  // the disk is full: a short count
    }
    ThrowIfDeviceFailure(err, Request::kWrite);
    if (done > 0) {
      break;
    }
    return {DosErrorCode(err), 0};
  }
  slot->position += done;
  return {0, static_cast<std::uint32_t>(done)};
}

// Positions are 32-bit and wrap as DOS's do; a position before the start cannot arise.
Reply PosixDos::Seek(std::uint16_t handle, Origin origin, std::int32_t offset) {
  Slot* slot = Find(handle);
  if (slot == nullptr) {
    return {kInvalidHandle, 0};
  }
  if (slot->standard) {
    static constexpr int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    const off_t at = ::lseek(
        slot->fd,
        origin == Origin::kStart ? static_cast<off_t>(static_cast<std::uint32_t>(offset)) : offset,
        kWhence[static_cast<int>(origin)]);
    return {0, at < 0 ? 0U : static_cast<std::uint32_t>(at)};  // a pipe has no position
  }
  std::uint32_t base = 0;
  if (origin == Origin::kCurrent) {
    base = static_cast<std::uint32_t>(slot->position);
  } else if (origin == Origin::kEnd) {
    struct stat st {};
    if (::fstat(slot->fd, &st) != 0) {
      ThrowIfDeviceFailure(errno, Request::kSeek);
      throw DeviceFailure{57};
    }
    base = static_cast<std::uint32_t>(st.st_size);
  }
  const std::uint32_t target = base + static_cast<std::uint32_t>(offset);
  slot->position = target;
  return {0, target};
}

std::unique_ptr<Dos> MakeHostDos() { return std::make_unique<PosixDos>(); }

}  // namespace platform
