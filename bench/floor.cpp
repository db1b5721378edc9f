// floor: the sweep of one directory with the fewest system calls, the yardstick for
// msgsweep. Same entries found, same file changes, same console bytes as msgsweep, on the
// trees gen_netmail builds.
//
//   floor [--fstat-each] [DIR]
//
// Without DIR it sweeps the current directory and prints what msgsweep prints without
// MSGSWEEP.CFG. With DIR it sweeps DIR and prints what msgsweep prints when the first
// line of its MSGSWEEP.CFG is DIR (a path without a comma, blanks around it or a trailing
// separator): "Processing DIR\ ...". Either way the directory is opened once and every
// message is opened with openat relative to it.
//
// Per directory block: one getdents64 into a fixed buffer. Per entry: the 8.3 test, the
// *.MSG match and the number test in memory. Per numbered message: openat, pread of the
// header, close; when the header must change also fstat (regular, owner-writable) and
// pwrite. One write per console line.
//
// With --fstat-each the status query (regular, owner-writable) comes right after every
// open instead, as msgsweep makes it: the runner's measure of what that query costs.
//
// The number reader knows decimal digits with an optional sign, which is what the
// generated names hold. A name whose number msgsweep would read differently (hex or octal,
// an exponent, a value beyond 32767) stops the run with exit code 3 rather than give
// another verdict silently.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

constexpr std::size_t kHeader = 190;
constexpr std::size_t kLowAttr = 186;
constexpr std::uint8_t kReceived = 4;
constexpr std::uint8_t kSent = 8;
constexpr std::uint8_t kInTransit = 32;

struct LinuxDirent64 {
  std::uint64_t d_ino;
  std::int64_t d_off;
  unsigned short d_reclen;
  unsigned char d_type;
  char d_name[1];
};

alignas(8) char g_entries[32768];

void Put(const char* text, std::size_t n, int fd = STDOUT_FILENO) {
  while (n > 0) {
    const ssize_t done = ::write(fd, text, n);
    if (done < 0 && errno == EINTR) {
      continue;
    }
    if (done <= 0) {
      return;
    }
    text += done;
    n -= static_cast<std::size_t>(done);
  }
}

void Put(const char* text, int fd = STDOUT_FILENO) { Put(text, std::strlen(text), fd); }

bool IsNameByte(unsigned char c) {
  return c >= 128 || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         (c != 0 && std::strchr("!#$%&'()-@^_`{}~", c) != nullptr);
}

unsigned char Upper(unsigned char c) { return (c >= 'a' && c <= 'z') ? c - ('a' - 'A') : c; }

// A valid 8.3 name that *.MSG matches: 1-8 name bytes, a dot, MSG in any case. Gives the
// length of the part before the dot.
bool IsMessageName(const char* name, std::size_t& base) {
  std::size_t i = 0;
  while (i < 9 && name[i] != '.' && name[i] != 0) {
    if (!IsNameByte(static_cast<unsigned char>(name[i]))) {
      return false;
    }
    ++i;
  }
  if (i == 0 || i > 8 || name[i] != '.') {
    return false;
  }
  base = i;
  const char* ext = name + i + 1;
  return Upper(ext[0]) == 'M' && Upper(ext[1]) == 'S' && Upper(ext[2]) == 'G' && ext[3] == 0;
}

enum class Verdict { kSkip, kTreat, kUnknown };

Verdict NumberVerdict(const char* text, std::size_t n) {
  std::size_t i = 0;
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  std::uint32_t value = 0;
  for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + static_cast<std::uint32_t>(text[i] - '0');
    if (value > 32767) {
      return Verdict::kUnknown;
    }
  }
  if (text[0] == '&' || (i < n && std::strchr("EeDd&", text[i]) != nullptr)) {
    return Verdict::kUnknown;
  }
  return !negative && value >= 1 ? Verdict::kTreat : Verdict::kSkip;
}

bool g_fstat_each = false;

// The status query by descriptor alone, in the form msgsweep makes it.
int Status(int fd, struct stat* st) {
#if defined(__x86_64__) && defined(SYS_fstat)
  return static_cast<int>(::syscall(SYS_fstat, fd, st));
#else
  return ::fstat(fd, st);
#endif
}

void Treat(int dir, const char* name, std::size_t base) {
  const int fd = ::openat(dir, name, O_RDWR | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    return;  // gone, read-only, not ours
  }
  if (g_fstat_each) {
    struct stat st {};
    if (Status(fd, &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & S_IWUSR) == 0) {
      ::close(fd);
      return;
    }
  }
  std::uint8_t header[kHeader];
  if (::pread(fd, header, kHeader, 0) == static_cast<ssize_t>(kHeader) &&
      (header[kLowAttr] & (kReceived | kSent)) == 0 && (header[kLowAttr] & kInTransit) != 0) {
    struct stat st {};
    if (g_fstat_each ||
        (Status(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) != 0)) {
      header[kLowAttr] = static_cast<std::uint8_t>(header[kLowAttr] & 0xDF);
      const bool written = ::pwrite(fd, header, kHeader, 0) == static_cast<ssize_t>(kHeader);
      char line[32];
      const char* word = written ? "Stripping #" : "Write failed #";
      const std::size_t w = std::strlen(word);
      std::memcpy(line, word, w);
      std::memcpy(line + w, name, base);
      std::memcpy(line + w + base, "\r\n", 2);
      Put(line, w + base + 2);
    }
  }
  ::close(fd);
}

}  // namespace

int main(int argc, char** argv) {
  int arg = 1;
  if (arg < argc && std::strcmp(argv[arg], "--fstat-each") == 0) {
    g_fstat_each = true;
    ++arg;
  }
  const char* directory = arg < argc ? argv[arg] : nullptr;
  Put("MSGSWEEP 1.0 (c) the msgsweep authors\r\n");
  Put("\r\n");
  // One write for the line, as for every other.
  static char processing[4200];
  const std::size_t length = directory != nullptr ? std::strlen(directory) : 0;
  if (length > 4096) {
    Put("floor: the directory path is too long\n", STDERR_FILENO);
    return 2;
  }
  std::size_t used = 0;
  std::memcpy(processing, "Processing ", 11);
  used += 11;
  if (directory != nullptr) {
    std::memcpy(processing + used, directory, length);
    used += length;
    processing[used++] = '\\';
  }
  std::memcpy(processing + used, " ...\r\n", 6);
  used += 6;
  Put(processing, used);
  Put("\r\n");
  const int dir =
      ::open(directory != nullptr ? directory : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  bool found = false;
  while (dir >= 0) {
    const long got = ::syscall(SYS_getdents64, dir, g_entries, sizeof g_entries);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got <= 0) {
      break;
    }
    for (long at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const LinuxDirent64*>(g_entries + at);
      at += entry->d_reclen;
      std::size_t base = 0;
      if (!IsMessageName(entry->d_name, base)) {
        continue;
      }
      unsigned char type = entry->d_type;
      if (type == DT_UNKNOWN) {
        struct stat st {};
        if (::fstatat(dir, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
          continue;
        }
        type = S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
      }
      if (type != DT_REG) {
        continue;
      }
      found = true;
      switch (NumberVerdict(entry->d_name, base)) {
        case Verdict::kSkip:
          break;
        case Verdict::kTreat:
          Treat(dir, entry->d_name, base);
          break;
        case Verdict::kUnknown:
          // Never in a generated tree.
          Put("floor: msgsweep reads this number otherwise: ", STDERR_FILENO);
          Put(entry->d_name, STDERR_FILENO);
          Put("\n", STDERR_FILENO);
          return 3;
      }
    }
  }
  if (found) {
    Put("\r\n");
    Put("End of Scan \r\n");
  } else {
    Put("\r\n");
    Put("\x07** No Files **\r\n");
    Put("\r\n");
  }
  return 0;
}
