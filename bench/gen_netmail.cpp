// gen_netmail: builds a netmail directory for the benchmark, or checks one after a sweep.
//
//   gen_netmail make  SEED N DIR EXPECT   writes DIR (which must not exist) and the sorted
//                                          report lines a sweep of it must print into EXPECT
//   gen_netmail check SEED N DIR          exit 0 when DIR holds exactly what a correct
//                                          sweep leaves behind
//   gen_netmail max                       prints the largest N it can name
//
// Everything is a pure function of SEED and N. N numbered messages: about half stuck
// (In transit alone, with random other bits but never Received or Sent), a quarter in
// transit but Sent or Received, a quarter not in transit; bodies of 100-2000 bytes.
// Numbers run 1..32767 in a shuffled order; after that the same numbers come again with
// one leading zero, then two, as far as eight characters allow (00012345.MSG), each pass
// over the numbers with a different letter case of the extension (.MSG, .msg, .mSG, ...).
// Beyond the last distinct name, `make` refuses with exit code 2 and writes nothing.
// A fixed set of other entries comes on top: names that are not numbered messages, names
// that are not 8.3, a directory, a symbolic link, a read-only message, short files.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kHeader = 190;
constexpr std::size_t kLowAttr = 186;
constexpr int kMaxNumber = 32767;

std::uint64_t SplitMix(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

class Rng {
 public:
  explicit Rng(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() { return SplitMix(state_); }
  std::uint32_t Below(std::uint32_t n) { return static_cast<std::uint32_t>(Next() % n); }

 private:
  std::uint64_t state_;
};

// One (leading zeros, number) pair; the extension case comes from the pass.
struct Slot {
  std::uint8_t zeros;
  std::uint8_t base_case;  // 0 = MSG, 7 = msg
  std::uint16_t number;
};

int Digits(int n) { return n >= 10000 ? 5 : n >= 1000 ? 4 : n >= 100 ? 3 : n >= 10 ? 2 : 1; }

std::string Extension(unsigned variant) {
  std::string ext = "MSG";
  for (unsigned i = 0; i < 3; ++i) {
    if ((variant >> (2 - i)) & 1U) {
      ext[i] = static_cast<char>(ext[i] - 'A' + 'a');
    }
  }
  return ext;
}

enum class Kind { kStuck, kGone, kIdle };  // strip, in transit but Sent/Received, not in transit

std::uint8_t LowAttribute(Kind kind, Rng& rng) {
  // Bits that decide nothing: 1 private, 2 crash, 16 file attached, 64 orphan, 128 kill.
  const std::uint8_t others = static_cast<std::uint8_t>(rng.Next() & (1 | 2 | 16 | 64 | 128));
  switch (kind) {
    case Kind::kStuck:
      return static_cast<std::uint8_t>(32 | others);
    case Kind::kGone: {
      static constexpr std::uint8_t kDone[] = {4, 8, 12};
      return static_cast<std::uint8_t>(32 | others | kDone[rng.Below(3)]);
    }
    case Kind::kIdle:
      return static_cast<std::uint8_t>((rng.Next() & 0xFF) & ~32U);
  }
  return 0;
}

// A message file: random header bytes around the given attribute word, then a text body.
std::string MessageBytes(std::uint8_t low, std::size_t body, Rng& rng) {
  std::string bytes(kHeader + body, '\0');
  for (std::size_t i = 0; i < kHeader; i += 8) {
    const std::uint64_t r = rng.Next();
    for (std::size_t j = 0; j < 8 && i + j < kHeader; ++j) {
      bytes[i + j] = static_cast<char>(r >> (8 * j));
    }
  }
  bytes[kLowAttr] = static_cast<char>(low);
  static constexpr char kText[] = "abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ.,\r";
  for (std::size_t i = kHeader; i + 1 < bytes.size(); ++i) {
    bytes[i] = kText[rng.Below(sizeof kText - 1)];
  }
  return bytes;  // the body ends in NUL
}

enum class Type { kFile, kReadOnly, kDirectory, kLink };

struct Entry {
  std::string name;
  std::string bytes;   // as written
  std::string swept;   // as a correct sweep leaves it
  std::string report;  // the report line without CR LF, or empty
  Type type = Type::kFile;
  std::string target;  // of a link
};

std::string Stuck(Rng& rng, std::size_t size = 300) {
  return MessageBytes(32, size - kHeader, rng);
}

// The entries every tree holds besides the numbered messages. Their names never clash
// with a numbered name, which is all digits (or one of the leading-zero forms reserved
// here and skipped by the numbering).
std::vector<Entry> Extras(std::uint64_t seed) {
  Rng rng(seed ^ 0x5EEDE17A5ULL);
  std::vector<Entry> out;
  auto untouched = [&](std::string name, std::string bytes, Type type = Type::kFile) {
    Entry e;
    e.name = std::move(name);
    e.bytes = std::move(bytes);
    e.swept = e.bytes;
    e.type = type;
    out.push_back(std::move(e));
  };
  auto stripped = [&](std::string name) {
    Entry e;
    e.name = name;
    e.bytes = MessageBytes(static_cast<std::uint8_t>(32 | 1 | 128), 500, rng);
    e.swept = e.bytes;
    e.swept[kLowAttr] = static_cast<char>(e.swept[kLowAttr] & 0xDF);
    e.report = "Stripping #" + name.substr(0, name.find('.'));
    out.push_back(std::move(e));
  };
  // Numbered, and stripped: letters and signs after the digits, the leading-zero forms.
  stripped("77X.MSG");
  stripped("45%.msg");
  stripped("0012.MSG");
  stripped("007.msg");
  stripped("00012345.MSG");
  stripped("00000001.MSG");
  // Numbers below 1: never opened.
  for (const char* name : {"README.MSG", "0.MSG", "000.msg", "ABC.MSG", "-5.MSG"}) {
    untouched(name, Stuck(rng));
  }
  // Not 8.3, or not *.MSG: never found.
  for (const char* name : {"longname123.MSG", "123456789.MSG", "12.MSG.bak", "1 2.MSG", ".MSG",
                           "5.MS", "NOTES.TXT", "LINKED.DAT"}) {
    untouched(name, Stuck(rng));
  }
  // Found by name but not regular, read-only, or shorter than a header: never written.
  untouched("9Q.MSG", Stuck(rng), Type::kDirectory);
  {
    Entry link;
    link.name = "8Q.MSG";
    link.type = Type::kLink;
    link.target = "LINKED.DAT";
    out.push_back(std::move(link));
  }
  untouched("6Q.MSG", Stuck(rng), Type::kReadOnly);
  {
    std::string shorter = Stuck(rng, kHeader);
    shorter.resize(kHeader - 1);  // byte 186 says In transit, but the header is cut
    untouched("3Q.MSG", shorter);
    shorter.resize(120);
    untouched("4Q.MSG", shorter);
  }
  return out;
}

bool Reserved(const std::vector<Entry>& extras, const std::string& name) {
  return std::any_of(extras.begin(), extras.end(), [&](const Entry& e) { return e.name == name; });
}

std::vector<Slot> Slots(std::uint64_t seed) {
  Rng rng(seed);
  std::vector<Slot> slots;
  for (int zeros = 0; zeros <= 7; ++zeros) {
    const std::size_t first = slots.size();
    for (int n = 1; n <= kMaxNumber; ++n) {
      if (zeros + Digits(n) <= 8) {
        const std::uint8_t base_case = rng.Below(4) == 0 ? 7 : 0;
        slots.push_back(
            Slot{static_cast<std::uint8_t>(zeros), base_case, static_cast<std::uint16_t>(n)});
      }
    }
    for (std::size_t i = slots.size() - 1; i > first; --i) {
      std::swap(slots[i], slots[first + rng.Below(static_cast<std::uint32_t>(i - first + 1))]);
    }
  }
  return slots;
}

std::string SlotName(const Slot& slot, unsigned pass) {
  return std::string(slot.zeros, '0') + std::to_string(slot.number) + "." +
         Extension((slot.base_case + pass) % 8);
}

std::size_t MaxMessages(std::uint64_t seed) {
  const std::vector<Entry> extras = Extras(seed);
  const std::vector<Slot> slots = Slots(seed);
  std::size_t count = 0;
  for (unsigned pass = 0; pass < 8; ++pass) {
    for (const Slot& slot : slots) {
      count += Reserved(extras, SlotName(slot, pass)) ? 0 : 1;
    }
  }
  return count;
}

// Calls `each(entry)` for every entry of the tree, the numbered messages first.
template <typename Each>
bool ForEachEntry(std::uint64_t seed, std::size_t count, Each each) {
  const std::vector<Entry> extras = Extras(seed);
  const std::vector<Slot> slots = Slots(seed);
  std::size_t made = 0;
  for (unsigned pass = 0; pass < 8 && made < count; ++pass) {
    for (std::size_t i = 0; i < slots.size() && made < count; ++i) {
      Entry e;
      e.name = SlotName(slots[i], pass);
      if (Reserved(extras, e.name)) {
        continue;
      }
      Rng rng(seed * 0x100000001B3ULL + made + 1);
      const std::uint32_t roll = rng.Below(4);
      const Kind kind = roll < 2 ? Kind::kStuck : roll == 2 ? Kind::kGone : Kind::kIdle;
      e.bytes = MessageBytes(LowAttribute(kind, rng), 100 + rng.Below(1901), rng);
      e.swept = e.bytes;
      if (kind == Kind::kStuck) {
        e.swept[kLowAttr] = static_cast<char>(e.swept[kLowAttr] & 0xDF);
        e.report = "Stripping #" + e.name.substr(0, e.name.find('.'));
      }
      each(e);
      ++made;
    }
  }
  if (made < count) {
    return false;
  }
  for (const Entry& e : extras) {
    each(e);
  }
  return true;
}

bool WriteFile(const std::string& path, const std::string& bytes, mode_t mode) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    return false;
  }
  bool ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  ok = ::fchmod(fd, mode) == 0 && ok;
  return ::close(fd) == 0 && ok;
}

int Make(std::uint64_t seed, std::size_t count, const std::string& dir, const char* expect) {
  if (count > MaxMessages(seed)) {
    std::fprintf(stderr, "gen_netmail: at most %zu distinct message names, %zu asked\n",
                 MaxMessages(seed), count);
    return 2;
  }
  if (::mkdir(dir.c_str(), 0755) != 0) {
    std::perror(dir.c_str());
    return 1;
  }
  std::vector<std::string> reports;
  bool ok = true;
  ForEachEntry(seed, count, [&](const Entry& e) {
    const std::string path = dir + "/" + e.name;
    if (!e.report.empty()) {
      reports.push_back(e.report + "\r");
    }
    switch (e.type) {
      case Type::kFile:
      case Type::kReadOnly:
        if (!WriteFile(path, e.bytes, e.type == Type::kReadOnly ? 0444 : 0644)) {
          std::perror(path.c_str());
          ok = false;
        }
        break;
      case Type::kDirectory:
        // A stuck message inside: a sweep never descends.
        if (::mkdir(path.c_str(), 0755) != 0 || !WriteFile(path + "/1.MSG", e.bytes, 0644)) {
          std::perror(path.c_str());
          ok = false;
        }
        break;
      case Type::kLink:
        if (::symlink(e.target.c_str(), path.c_str()) != 0) {
          std::perror(path.c_str());
          ok = false;
        }
        break;
    }
  });
  std::sort(reports.begin(), reports.end());
  std::FILE* f = std::fopen(expect, "wb");
  if (f == nullptr) {
    std::perror(expect);
    return 1;
  }
  for (const std::string& line : reports) {
    std::fprintf(f, "%s\n", line.c_str());
  }
  ok = std::fclose(f) == 0 && ok;
  return ok ? 0 : 1;
}

bool ReadFile(const std::string& path, std::string& bytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    return false;
  }
  bytes.clear();
  char buffer[8192];
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0) {
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return n == 0;
}

int Check(std::uint64_t seed, std::size_t count, const std::string& dir) {
  std::size_t expected_entries = 0;
  std::size_t faults = 0;
  auto fault = [&](const std::string& name, const char* what) {
    if (++faults <= 10) {
      std::fprintf(stderr, "gen_netmail: %s/%s: %s\n", dir.c_str(), name.c_str(), what);
    }
  };
  std::string bytes;
  const bool named = ForEachEntry(seed, count, [&](const Entry& e) {
    ++expected_entries;
    const std::string path = dir + "/" + e.name;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
      fault(e.name, "missing");
      return;
    }
    switch (e.type) {
      case Type::kFile:
      case Type::kReadOnly: {
        const mode_t mode = e.type == Type::kReadOnly ? 0444 : 0644;
        if (!S_ISREG(st.st_mode) || (st.st_mode & 07777) != mode) {
          fault(e.name, "type or mode changed");
        } else if (!ReadFile(path, bytes)) {
          fault(e.name, "unreadable");
        } else if (bytes != e.swept) {
          fault(e.name, bytes == e.bytes ? "not swept" : "bytes differ from a correct sweep");
        }
        break;
      }
      case Type::kDirectory:
        if (!S_ISDIR(st.st_mode) || !ReadFile(path + "/1.MSG", bytes) || bytes != e.bytes) {
          fault(e.name, "directory or its message changed");
        }
        break;
      case Type::kLink: {
        char target[256];
        const ssize_t n = ::readlink(path.c_str(), target, sizeof target);
        if (!S_ISLNK(st.st_mode) || n < 0 || e.target != std::string(target, n)) {
          fault(e.name, "link changed");
        }
        break;
      }
    }
  });
  if (!named) {
    std::fprintf(stderr, "gen_netmail: N too large\n");
    return 2;
  }
  std::size_t found = 0;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (const dirent* entry = ::readdir(d)) {
      found += std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0;
    }
    ::closedir(d);
  }
  if (found != expected_entries) {
    std::fprintf(stderr, "gen_netmail: %s holds %zu entries, %zu expected\n", dir.c_str(), found,
                 expected_entries);
    ++faults;
  }
  if (faults > 0) {
    std::fprintf(stderr, "gen_netmail: %s: %zu faults\n", dir.c_str(), faults);
    return 1;
  }
  return 0;
}

int Usage() {
  std::fprintf(stderr,
               "usage: gen_netmail make SEED N DIR EXPECT\n"
               "       gen_netmail check SEED N DIR\n"
               "       gen_netmail max [SEED]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    return Usage();
  }
  const std::string mode = argv[1];
  if (mode == "max") {
    std::printf("%zu\n", MaxMessages(argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1));
    return 0;
  }
  if ((mode != "make" || argc != 6) && (mode != "check" || argc != 5)) {
    return Usage();
  }
  const std::uint64_t seed = std::strtoull(argv[2], nullptr, 10);
  const std::size_t count = std::strtoull(argv[3], nullptr, 10);
  if (mode == "make") {
    return Make(seed, count, argv[4], argv[5]);
  }
  return Check(seed, count, argv[4]);
}
