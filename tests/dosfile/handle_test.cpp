// The file handle services over the real platform on real temporary files: what opens,
// what is refused with which status, what a transfer moves, and where each seek lands.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <sys/stat.h>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "dosfile/dosfile.h"
#include "hosts/host.h"
#include "support/case_name.h"
#include "support/faulty_dos.h"
#include "support/strings.h"
#include "support/temp_tree.h"

namespace testsupport {
namespace {

using namespace std::string_view_literals;
using dosfile::Handle;
using dosfile::Status;
using dosfile::String;

// Byte i of a test file: no two neighbours alike, so a byte read tells its offset apart.
std::string Pattern(std::size_t length) {
  std::string bytes(length, '\0');
  for (std::size_t i = 0; i < length; ++i) {
    // Two offsets hold the same value when they differ by a multiple of 251. A read displaced by a
    // power of two is therefore noticed: byte 256 holds 5, not the 0 of byte 0.
    bytes[i] = static_cast<char>(i % 251);
  }
  return bytes;
}

#ifndef _WIN32  // descriptors, sockets and links: the POSIX host's own
// The descriptor the host hands out next.
int LowestFreeDescriptor() {
  // POSIX gives open() the lowest free number, so equal results before and after a call show that
  // no descriptor below that number was left open or closed.
  const int fd = ::open("/", O_RDONLY | O_CLOEXEC);
  ::close(fd);
  return fd;
}

// Every entry below `directory`, links and special files too, without following a link:
// a regular file with its bytes, a link with its target, anything else by its type.
void List(const std::filesystem::path& directory, const std::filesystem::path& root,
          std::map<std::string, std::string>& entries) {
  namespace fs = std::filesystem;
  // The iterator leaves out "." and "..", so the recursion ends. A directory gets an entry of its
  // own before its contents, which makes an empty one show up too.
  for (const fs::directory_entry& entry : fs::directory_iterator(directory)) {
    const std::string name = entry.path().lexically_relative(root).string();
    // The status of the entry itself: a status that followed links would report "link" as a
    // regular file and fail on the link that points to itself.
    const fs::file_status status = entry.symlink_status();
    if (fs::is_regular_file(status)) {
      std::ifstream in(entry.path(), std::ios::binary);
      entries[name] = "file " + std::string(std::istreambuf_iterator<char>(in), {});
    } else if (fs::is_symlink(status)) {
      entries[name] = "link " + fs::read_symlink(entry.path()).string();
    } else {
      // A FIFO or socket is recorded by type alone, because opening a FIFO to read it would block
      // without a writer.
      entries[name] = "type " + std::to_string(static_cast<int>(status.type()));
      if (fs::is_directory(status)) {
        List(entry.path(), root, entries);
      }
    }
  }
}

// The map sorts by relative path, so two listings compare equal whatever order the directory
// iterator returns.
std::map<std::string, std::string> Listing(const TempTree& tree) {
  std::map<std::string, std::string> entries;
  List(tree.path(), tree.path(), entries);
  return entries;
}

// bind() creates the name in the file system, and it stays there after the descriptor is closed. A
// failed ASSERT leaves this helper but not the SetUp that called it.
void MakeSocket(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Strictly less, so that the terminating NUL copied below fits as well.
  ASSERT_LT(path.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ::close(fd);
}
#endif

// Each test gets a fresh fixture, and so its own temporary tree, its own request log and its own
// run of the library. Derived fixtures add their files in SetUp, when all of this is in place.
class HandleTest : public ::testing::Test {
 protected:
  // Requests pass through `dos`, which records them and can inject faults, on to the real host.
  // Installing the platform also starts a new run, in which the DOS version has not been asked
  // yet.
  HandleTest() : dos(real) { dosfile::UsePlatform(dos); }

  // The start values of 99 are neither a valid handle nor an expected status, so a call that sets
  // nothing fails the check. EXPECT is used because ASSERT needs a function that returns void.
  Handle OpenOk(std::string_view name, std::int16_t access = 2) {
    Handle handle = 99;
    Status status = 99;
    dosfile::FOpen(Str(name), access, 0, handle, status);
    EXPECT_EQ(status, 0) << name;
    return handle;
  }

  // Attribute 0 asks for an ordinary writable file; 1 makes it read-only for later opens.
  Handle CreateOk(std::string_view name, std::int16_t attribute = 0) {
    Handle handle = 99;
    Status status = 99;
    dosfile::FCreate(Str(name), attribute, handle, status);
    EXPECT_EQ(status, 0) << name;
    return handle;
  }

  // Reads `n` bytes and returns those that came.
  std::string ReadBytes(Handle handle, std::size_t n) {
    // The length of the buffer is the number of bytes asked for; FRead has no separate count
    // argument.
    dosfile::String& buffer = Str(n, '\0');
    std::int16_t count = 0;
    Status status = 99;
    dosfile::FRead(handle, buffer, count, status);
    // The count is a 16-bit number in a signed type. Going through uint16_t turns -1 into 65535
    // rather than a huge size_t. The status is not checked, so a caller may read at the end of the
    // file and get an empty string.
    return std::string(buffer.View().substr(0, static_cast<std::uint16_t>(count)));
  }

  // The length of the string is the size of the request, and anything short of a complete write
  // fails. The expected size is narrowed to 16 bits in the same way as the count.
  void WriteBytes(Handle handle, std::string_view bytes) {
    std::int16_t count = 0;
    Status status = 99;
    dosfile::FWrite(handle, Str(bytes), count, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(count, static_cast<std::int16_t>(bytes.size()));
  }

  // Positions count from 1, so a fresh handle gives 1. The start value 12345 would show up if
  // FTell set nothing.
  std::int32_t Tell(Handle handle) {
    std::int32_t position = 12345;
    dosfile::FTell(handle, position);
    return position;
  }

  std::int32_t Size(Handle handle) {
    std::int32_t size = 12345;
    dosfile::FSize(handle, size);
    return size;
  }

  // Gives type and permission bits together; callers mask out the one they want, such as S_IWUSR.
  // stat() follows a link to its target.
  static mode_t ModeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode;
  }

  // The order matters: `dos` is built on `real`, and members are constructed as declared. The
  // tests open bare names such as "file", which reach this tree as the current directory.
  TempTree tree;
  platform::HostDos real;
  FaultyDos dos;
};

// Opening ----------------------------------------------------------------------------

TEST_F(HandleTest, EmptyNameGivesTwoAndLeavesHandleAlone) {
  // Kept as it was, unlike after other refusals, which set the handle to 0. The value 1234 tells
  // the two outcomes apart.
  Handle handle = 1234;
  Status status = 99;
  dosfile::FOpen(Str(""), 2, 0, handle, status);
  EXPECT_EQ(status, 2);
  EXPECT_EQ(handle, 1234);
  dosfile::FCreate(Str(""), 0, handle, status);
  EXPECT_EQ(status, 2);
  EXPECT_TRUE(dos.LogOf(Kind::kOpen).empty());
  EXPECT_TRUE(dos.LogOf(Kind::kCreate).empty());
  EXPECT_TRUE(dos.LogOf(Kind::kOther).empty());  // not even the version
}

// The mode byte that reaches the platform: access AND 3, and from DOS 3 on the sharing
// mode (share AND 7) in bits 4-6. Each case is a run of its own on a DOS of its own.
TEST_F(HandleTest, ModeByteCarriesAccessAndSharing) {
  struct Case {
    std::int16_t access;
    std::int16_t share;
    std::uint8_t major;
    std::uint8_t minor;
    int mode;
  };
  const Case cases[] = {
      {2, 0, 5, 0, 2},         // the sweep's own open
      {6, 0, 5, 0, 2},         // 6 AND 3 is read and write
      {2, 12, 5, 0, 0x42},     // 12 AND 7 is deny none
      {0, 4, 3, 0, 0x40},      // DOS 3.00 knows sharing
      {1, 1, 3, 30, 0x11},     // deny all, write only
      {2, 12, 2, 10, 2},       // DOS 2 does not: the share bits are dropped
      {0, 4, 2, 11, 0},        // the next run asks the version again
      {-2, -1, 5, 0, 0x72},    // bits 2, 3 and 7 stay clear
      {0x102, 8, 4, 0, 0x02},  // high bits of both ignored
  };
  tree.Write("file", "file bytes");
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "access " << c.access << " share " << c.share << " DOS "
                                      << int{c.major} << "." << int{c.minor});
    // The version has to be set before the new run starts, because the run keeps the answer it
    // gets at its first open.
    dos.SetVersion(c.major, c.minor);
    dosfile::UsePlatform(dos);
    Handle handle = 99;
    Status status = 99;
    dosfile::FOpen(Str("file"sv), c.access, c.share, handle, status);
    EXPECT_EQ(status, 0);
    EXPECT_GE(handle, 5);
    // The log shows the mode in decimal. Access 2 with share 12 gives 12 AND 7 = 4, shifted to
    // 0x40, plus 2: 0x42, logged as 66. Access -2 with share -1 gives 2 and 7, so 0x72, logged as
    // 114.
    EXPECT_EQ(dos.LogOf(Kind::kOpen).back(), "Open file mode " + std::to_string(c.mode));
    dosfile::FClose(handle);
  }
}

// The version is asked at the first open of a run, and not again.
TEST_F(HandleTest, VersionIsAskedOncePerRun) {
  tree.Write("file", "file bytes");
  for (int i = 0; i < 3; ++i) {
    Handle handle = 99;
    Status status = 99;
    dosfile::FOpen(Str("file"sv), 0, 0, handle, status);
    EXPECT_EQ(status, 0);
    dosfile::FClose(handle);
  }
  // Three opens leave exactly one entry, so the second and third used the remembered version.
  EXPECT_EQ(dos.LogOf(Kind::kOther), std::vector<std::string>{"GetVersion"});
}

// Sharing modes reach the platform but are not enforced on this host.
TEST_F(HandleTest, SharingIsNotEnforced) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows enforces them (tests/hosts/win32/win32_dos_test.cpp)";
#endif
  tree.Write("file", "file bytes");
  Handle first = 99;
  Handle second = 99;
  Status status = 99;
  dosfile::FOpen(Str("file"sv), 2, 1, first, status);  // deny others reading and writing
  EXPECT_EQ(status, 0);
  dosfile::FOpen(Str("file"sv), 2, 1, second, status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(first, second);
}

#ifndef _WIN32  // FIFOs, sockets, links and literal wildcards: Windows has its own table
// `status` is the DOS error code expected from FOpen, 0 meaning that the file opens. The share
// argument is 0 in all these cases.
struct OpenCase {
  const char* name;
  std::string_view path;
  std::int16_t access;
  Status status;
};

void PrintTo(const OpenCase& c, std::ostream* out) {
  *out << "FOpen " << c.path << " access " << c.access;
}

// The codes follow one scheme: 2 when the last name is missing, 3 when the way to it fails or the
// name holds a wildcard or drive letter, 5 when the name is there but is no regular file or denies
// the access, and 12 for an access whose low two bits are 3. A link is followed up the path but
// refused as the last name.
const OpenCase kOpenCases[] = {
    {"Regular", "file", 2, 0},
    {"RegularForReading", "file", 0, 0},
    {"RegularForWriting", "file", 1, 0},
    {"BackslashPath", "dir\\inner", 2, 0},
    {"ThroughDirectoryLink", "ldir\\inner", 2, 0},
    {"MissingFile", "missing", 2, 2},
    {"MissingFileInDirectory", "dir\\missing", 2, 2},
    {"MissingDirectory", "nodir\\file", 2, 3},
    {"FileUsedAsDirectory", "file\\inner", 2, 3},
    {"DanglingLinkAsDirectory", "dangle\\inner", 2, 3},
    {"LinkLoopUpThePath", "loop\\inner", 2, 3},
    {"LinkLoopAsLastName", "loop", 0, 5},
    {"LinkToFile", "link", 2, 5},
    {"LinkToFileForReading", "link", 0, 5},
    {"DanglingLink", "dangle", 0, 5},
    {"FifoForReading", "fifo", 0, 5},
    {"FifoForWriting", "fifo", 1, 5},
    {"FifoForBoth", "fifo", 2, 5},
    {"Directory", "dir", 0, 5},
    {"DirectoryForBoth", "dir", 2, 5},
    {"Socket", "sock", 0, 5},
    {"SocketForBoth", "sock", 2, 5},
    {"Device", "\\dev\\null", 2, 5},
    {"QuestionMark", "fil?", 0, 3},  // the host would open these names literally
    {"Star", "star*", 2, 3},
    {"WildcardInDirectory", "d?r\\inner", 0, 3},
    {"DriveLetter", "C:file", 2, 3},
    {"DriveLetterAndRoot", "c:\\file", 0, 3},
    {"ReadOnlyForReading", "ro", 0, 0},
    {"ReadOnlyForWriting", "ro", 1, 5},  // for root too
    {"ReadOnlyForBoth", "ro", 2, 5},
    {"AccessThree", "file", 3, 12},
    {"AccessSeven", "file", 7, 12},
};

class OpenTest : public HandleTest, public ::testing::WithParamInterface<OpenCase> {
 protected:
  // Creates one entry of each kind the table names. "missing" and "nodir" are deliberately absent,
  // since their absence is what several cases test.
  void SetUp() override {
    tree.Write("file", "file bytes");
    tree.Write("ro", "read-only bytes", 0444);
    tree.Mkdir("dir");
    tree.Write("dir/inner", "inner bytes");
    // The wildcard names exist literally, so an open that handed them to the host would succeed
    // and give the wrong status.
    tree.Mkdir("d?r");
    tree.Write("d?r/inner", "inner bytes");
    tree.Write("fil?", "question bytes");
    tree.Write("star*", "star bytes");
    tree.Fifo("fifo");
    MakeSocket(tree.At("sock"));
    tree.Symlink("file", "link");
    // The target does not exist, so an open that created a file through the link would appear in
    // the listing as "missing".
    tree.Symlink("missing", "dangle");
    // A link to itself: following it never arrives, which the host reports as an error.
    tree.Symlink("loop", "loop");
    tree.Symlink("dir", "ldir");
    ::alarm(60);  // an open that blocks ends the test instead of hanging it
  }
  // Cancels the pending alarm, which would otherwise end the process during a later test.
  void TearDown() override { ::alarm(0); }
};

TEST_P(OpenTest, OpensRegularFilesOnly) {
  const OpenCase& c = GetParam();
  // The listing and the free descriptor are taken before the call, so that any trace the open
  // leaves shows in the comparison at the end.
  const auto before = Listing(tree);
  const int free_fd = LowestFreeDescriptor();
  Handle handle = 99;
  Status status = 99;
  dosfile::FOpen(Str(c.path), c.access, 0, handle, status);
  EXPECT_EQ(status, c.status);
  if (c.status == 0) {
    // File handles run from 5 to 19, the numbers below 5 being the DOS standard handles.
    EXPECT_GE(handle, 5);
    EXPECT_LT(handle, 20);
    dosfile::FClose(handle);
  } else {
    // A refusal overwrites the start value 99 with 0.
    EXPECT_EQ(handle, 0);
    EXPECT_EQ(dos.open_handles(), 0);
  }
  // Checked on both paths: a successful open has been closed by now, and a refused one must have
  // released whatever it opened while finding out what the name was.
  EXPECT_EQ(LowestFreeDescriptor(), free_fd);
  EXPECT_EQ(Listing(tree), before);
}

INSTANTIATE_TEST_SUITE_P(Names, OpenTest, ::testing::ValuesIn(kOpenCases), CaseName());
#endif

TEST_F(HandleTest, ReadOnlyFileReadsButNeverChanges) {
  tree.Write("ro", "read-only bytes", 0444);
  const Handle handle = OpenOk("ro", 0);
  EXPECT_EQ(ReadBytes(handle, 15), "read-only bytes");
  // Back to the first byte, so that a write wrongly let through would change the contents compared
  // at the end.
  dosfile::FSeek(handle, 1);
  std::int16_t count = 77;
  Status status = 99;
  dosfile::FWrite(handle, Str("XX"sv), count, status);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(status, 5);
  dosfile::FTruncate(handle, 0, status);
  EXPECT_EQ(status, 5);
  dosfile::FClose(handle);
  EXPECT_EQ(tree.Read("ro"), "read-only bytes");
}

// The name buffer takes the host's whole path limit: a name is cut at its first NUL,
// never at 79 bytes, and one longer than the host takes is refused before any request.
TEST_F(HandleTest, LongNameIsOpenedWhole) {
  // The directory part is 56 characters, the stem 23 and the tail 21. The name cut at 79
  // characters is thus exactly directory plus stem, and the full one is 100 long.
  const std::string directory = "level-one-directory/level-two-directory/level-three-dir/";
  const std::string stem(23, 'm');
  const std::string path = directory + stem + std::string(21, 'x');
  ASSERT_EQ(path.size(), 100u);
  ASSERT_EQ(path.substr(0, 79), directory + stem);
  tree.Mkdir(directory);
  // The decoy under the shortened name holds five bytes as well, so a cut name would open without
  // error and be caught by its contents.
  tree.Write(directory + stem, "cut!!");
  tree.Write(path, "whole");
  std::string name = path;
  // The library gets the name in DOS form; the log below shows that it reaches the platform with
  // the backslashes still in it.
  std::replace(name.begin(), name.end(), '/', '\\');

  const Handle handle = OpenOk(name);
  EXPECT_EQ(ReadBytes(handle, 5), "whole");
  EXPECT_EQ(dos.LogOf(Kind::kOpen).back(), "Open " + name + " mode 2");
}

TEST_F(HandleTest, NameEndsAtItsFirstNul) {
  tree.Write("ABCD", "four");
  const Handle handle = OpenOk("ABCD\0EFGH"sv);
  EXPECT_EQ(ReadBytes(handle, 4), "four");
  EXPECT_EQ(dos.LogOf(Kind::kOpen).back(), "Open ABCD mode 2");
}

TEST_F(HandleTest, NameBeyondHostLimitIsRefusedUnasked) {
  tree.Write("ABCD", "four");
  // The limit is asked of the platform, so the cases stay right on a host with a different one.
  const std::size_t limit = dos.PathLimit();
  struct Case {
    const char* what;
    std::string name;
    Status status;
    bool asked;
  };
  // Longer than the limit as a string, but with a NUL at index 4 the name is just "ABCD". The
  // length must therefore be judged after the cut.
  std::string long_before_nul = "ABCD" + std::string(limit + 100, 'x');
  long_before_nul[4] = '\0';
  const Case cases[] = {
      {"one byte too long", std::string(limit + 1, 'x'), 3, false},
      {"far too long", std::string(limit + 1000, 'x'), 3, false},
      {"at the limit: the host's own refusal", std::string(limit, 'x'), 3, true},
      {"long, but a NUL at the fifth byte", long_before_nul, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::size_t opens = dos.LogOf(Kind::kOpen).size();
    const std::size_t creates = dos.LogOf(Kind::kCreate).size();
    Handle handle = 99;
    Status status = 99;
    dosfile::FOpen(Str(c.name), 0, 0, handle, status);
    EXPECT_EQ(status, c.status);
    // `asked` separates the two refusals with status 3: over the limit no request is made, while
    // at the limit one request goes out and the host says no.
    EXPECT_EQ(dos.LogOf(Kind::kOpen).size(), opens + (c.asked ? 1 : 0));
    if (status == 0) {
      EXPECT_EQ(ReadBytes(handle, 4), "four");
      dosfile::FClose(handle);
    } else {
      EXPECT_EQ(handle, 0);
    }
    if (c.status == 0) {
      continue;  // FCreate would cut ABCD
    }
    handle = 99;
    status = 99;
    // FCreate has to treat the same names in the same way, with a request count of its own.
    dosfile::FCreate(Str(c.name), 0, handle, status);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(handle, 0);
    EXPECT_EQ(dos.LogOf(Kind::kCreate).size(), creates + (c.asked ? 1 : 0));
    if (c.asked) {
      EXPECT_EQ(dos.LogOf(Kind::kCreate).back(), "Create " + c.name + " attr 0");
    }
  }
  EXPECT_EQ(tree.Read("ABCD"), "four");
}

// The handle table ------------------------------------------------------------------

TEST_F(HandleTest, TableHoldsFifteenFiles) {
  tree.Write("file", "file bytes");
  // A set, so that a handle given out twice would leave fewer than fifteen entries.
  std::set<Handle> handles;
  for (int i = 0; i < 15; ++i) {
    const Handle handle = OpenOk("file", 0);
    EXPECT_GE(handle, 5);
    EXPECT_LT(handle, 20);
    handles.insert(handle);
  }
  EXPECT_EQ(handles.size(), 15u);

  Handle handle = 99;
  Status status = 99;
  // The sixteenth open finds the table full: status 4, and handle 0 in place of 99.
  dosfile::FOpen(Str("file"sv), 0, 0, handle, status);
  EXPECT_EQ(status, 4);
  EXPECT_EQ(handle, 0);
  handle = 99;
  dosfile::FCreate(Str("new"sv), 0, handle, status);
  EXPECT_EQ(status, 4);
  EXPECT_EQ(handle, 0);
  EXPECT_FALSE(std::filesystem::exists("new"));  // a full table creates nothing

  // Frees one entry in the middle of the full table. The next open has no other place to go, so it
  // must return 9.
  dosfile::FClose(Handle{9});
  EXPECT_EQ(OpenOk("file", 0), 9);
}

TEST_F(HandleTest, HandleNotOpenGivesSix) {
  tree.Write("file", "file bytes");
  Handle closed = OpenOk("file");
  dosfile::FClose(closed);
  // Numbers below the first file handle, a free entry in the table, numbers past its end, a
  // negative one, and one that was open a moment ago.
  const Handle handles[] = {3, 4, 19, 20, 255, -1, 0x7FFF, closed};
  for (const Handle handle : handles) {
    SCOPED_TRACE(::testing::Message() << "handle " << handle);
    dosfile::String& buffer = Str("#####"sv);
    std::int16_t count = 77;
    Status status = 99;
    dosfile::FRead(handle, buffer, count, status);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(status, 6);
    // A refused read leaves the caller's buffer untouched, though it sets the count to 0.
    EXPECT_EQ(buffer.View(), "#####");
    count = 77;
    status = 99;
    dosfile::FWrite(handle, buffer, count, status);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(status, 6);
    status = 99;
    dosfile::FTruncate(handle, 0, status);
    EXPECT_EQ(status, 6);
    dosfile::FClose(handle);  // goes unnoticed
  }
  EXPECT_EQ(tree.Read("file"), "file bytes");
}

#ifndef _WIN32
// A closed handle's number keeps pointing nowhere even when the host gives its
// descriptor to another file.
TEST_F(HandleTest, ClosedHandleNeverReachesReusedDescriptor) {
  tree.Write("old", "old bytes");
  tree.Write("other", "other bytes");
  const int fd = LowestFreeDescriptor();
  const Handle handle = OpenOk("old");
  dosfile::FClose(handle);
  // Opened directly on the host, outside the handle table. It takes the lowest free number, and
  // the assertion makes sure this is the one the closed handle had used; otherwise the test would
  // prove nothing.
  const int reused = ::open("other", O_RDWR | O_CLOEXEC);
  ASSERT_EQ(reused, fd);

  dosfile::String& buffer = Str("#####"sv);
  std::int16_t count = 77;
  Status status = 99;
  dosfile::FRead(handle, buffer, count, status);
  EXPECT_EQ(status, 6);
  EXPECT_EQ(buffer.View(), "#####");
  dosfile::FWrite(handle, Str("XXXXX"sv), count, status);
  EXPECT_EQ(status, 6);
  dosfile::FTruncate(handle, 2, status);
  EXPECT_EQ(status, 6);
  // FSeek and FClose return no status, so their effect is looked for on the descriptor itself
  // below.
  dosfile::FSeek(handle, 4);
  dosfile::FClose(handle);

  // Still at offset 0: neither a seek nor a transfer has reached the other file.
  EXPECT_EQ(::lseek(reused, 0, SEEK_CUR), 0);
  EXPECT_NE(::fcntl(reused, F_GETFD), -1);  // still open
  ::close(reused);
  EXPECT_EQ(tree.Read("other"), "other bytes");
  EXPECT_EQ(tree.Read("old"), "old bytes");
}
#endif

// Reading and writing ---------------------------------------------------------------

TEST_F(HandleTest, ShortReadKeepsRestOfBuffer) {
  const std::string content = Pattern(100);
  tree.Write("short", content);
  const Handle handle = OpenOk("short");
  // Filled with '#' so that untouched bytes can be told from file bytes. The request is for 190
  // and the file has 100.
  dosfile::String& buffer = Str(190, '#');
  std::int16_t count = 77;
  Status status = 99;
  dosfile::FRead(handle, buffer, count, status);
  EXPECT_EQ(count, 100);
  // Status -1 marks a transfer shorter than asked, which is not an error code; the count tells how
  // much came.
  EXPECT_EQ(status, -1);
  EXPECT_EQ(buffer.Length(), 190);
  EXPECT_EQ(buffer.View(), content + std::string(90, '#'));

  // At the end of the file: nothing more, and the buffer as it was.
  dosfile::FRead(handle, buffer, count, status);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(status, -1);
  EXPECT_EQ(buffer.View(), content + std::string(90, '#'));
}

TEST_F(HandleTest, FullReadGivesStatusZero) {
  const std::string content = Message(0x20, 0x01, 1000);
  tree.Write("1.MSG", content);
  const Handle handle = OpenOk("1.MSG");
  dosfile::String& buffer = Str(190, '#');
  std::int16_t count = 77;
  Status status = 99;
  dosfile::FRead(handle, buffer, count, status);
  EXPECT_EQ(count, 190);
  // The status depends on whether the buffer was filled, not on whether the file has ended: 810
  // bytes are still unread here.
  EXPECT_EQ(status, 0);
  EXPECT_EQ(buffer.View(), content.substr(0, 190));
}

TEST_F(HandleTest, EmptyBufferTransfersNothing) {
  const std::string content = Pattern(100);
  tree.Write("file", content);
  const Handle handle = OpenOk("file");
  // Position 51 is offset 50, well inside the file, so a cut or a moved position would be visible.
  dosfile::FSeek(handle, 51);
  dosfile::String& empty = Str("");
  std::int16_t count = 77;
  Status status = 99;
  dosfile::FRead(handle, empty, count, status);
  // Count and status keep their start values: an empty buffer ends the call before it sets either.
  EXPECT_EQ(count, 77);
  EXPECT_EQ(status, 99);
  dosfile::FWrite(handle, empty, count, status);  // would cut the file at 50
  EXPECT_EQ(count, 77);
  EXPECT_EQ(status, 99);
  EXPECT_TRUE(dos.LogOf(Kind::kRead).empty());
  EXPECT_TRUE(dos.LogOf(Kind::kWrite).empty());
  EXPECT_EQ(Tell(handle), 51);
  dosfile::FClose(handle);
  EXPECT_EQ(tree.Read("file"), content);
}

TEST_F(HandleTest, WriteReplacesBytesInPlace) {
  const std::string content = Pattern(1000);
  tree.Write("file", content);
  const Handle handle = OpenOk("file");
  // Position 11 is offset 10. Ten bytes written there end at offset 20, which FTell reports as 21.
  dosfile::FSeek(handle, 11);
  WriteBytes(handle, "0123456789");
  EXPECT_EQ(Tell(handle), 21);
  dosfile::FClose(handle);
  std::string expected = content;
  expected.replace(10, 10, "0123456789");
  EXPECT_EQ(tree.Read("file"), expected);
}

TEST_F(HandleTest, WriteBeyondEndLengthensFile) {
  tree.Write("file", Pattern(1000));
  const Handle handle = OpenOk("file");
  // Offset 1100, a hundred bytes past the end. Four bytes written there make the size 1104; the
  // contents of the gap are not compared.
  dosfile::FSeek(handle, 1101);
  WriteBytes(handle, "tail");
  EXPECT_EQ(Size(handle), 1104);
  dosfile::FClose(handle);
  const std::string after = tree.Read("file");
  ASSERT_EQ(after.size(), 1104u);
  EXPECT_EQ(after.substr(0, 1000), Pattern(1000));
  EXPECT_EQ(after.substr(1100), "tail");
}

TEST_F(HandleTest, ShortWriteGivesMinusOneAndItsPrefix) {
  tree.Write("file", std::string(300, 'o'));
  // The first write request moves 95 bytes of the 190 asked for, as on a full disk.
  dos.FailRequestOf(Kind::kWrite, 1, {Fault::Type::kShort, 95});
  const Handle handle = OpenOk("file");
  std::int16_t count = 77;
  Status status = 99;
  dosfile::FWrite(handle, Str(190, 'N'), count, status);
  EXPECT_EQ(count, 95);
  EXPECT_EQ(status, -1);
  // The position follows the bytes that were really written: 95 plus 1.
  EXPECT_EQ(Tell(handle), 96);
  dosfile::FClose(handle);
  EXPECT_EQ(tree.Read("file"), std::string(95, 'N') + std::string(205, 'o'));
}

// Two handles on one file, each with its own access and its own position.
TEST_F(HandleTest, AccessOfHandleIsKept) {
  tree.Write("file", "file bytes");
  const Handle reading = OpenOk("file", 0);
  const Handle writing = OpenOk("file", 1);
  std::int16_t count = 77;
  Status status = 99;
  dosfile::FWrite(reading, Str("XXXX"sv), count, status);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(status, 5);
  dosfile::FTruncate(reading, 4, status);
  EXPECT_EQ(status, 5);
  dosfile::String& buffer = Str("####"sv);
  count = 77;
  dosfile::FRead(writing, buffer, count, status);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(status, 5);
  EXPECT_EQ(buffer.View(), "####");
  EXPECT_EQ(tree.Read("file"), "file bytes");

  // The refused read has not moved this handle, so the four bytes land at the start of the file.
  WriteBytes(writing, "FILE");
  dosfile::FSeek(reading, 1);  // the refused FTruncate still moved it
  EXPECT_EQ(ReadBytes(reading, 10), "FILE bytes");
}

// Positions --------------------------------------------------------------------------

class SeekTest : public HandleTest {
 protected:
  // Opens a file of 1000 bytes for reading and writing. The handle is at position 1 when each test
  // begins.
  void SetUp() override {
    tree.Write("data", content);
    handle = OpenOk("data");
  }

  // The byte at the position, or nothing at the end of the file.
  std::string Next() { return ReadBytes(handle, 1); }
  // Takes an offset from 0, while the library counts from 1: the byte at position p is At(p - 1).
  std::string At(std::size_t offset) const { return content.substr(offset, 1); }

  const std::string content = Pattern(1000);
  Handle handle = 0;
};

TEST_F(SeekTest, TellCountsFromOne) {
  EXPECT_EQ(Tell(handle), 1);
  EXPECT_EQ(ReadBytes(handle, 190), content.substr(0, 190));
  EXPECT_EQ(Tell(handle), 191);
}

TEST_F(SeekTest, SeekCountsFromOne) {
  dosfile::FSeek(handle, 191);
  EXPECT_EQ(Tell(handle), 191);
  EXPECT_EQ(Next(), At(190));
  dosfile::FSeek(handle, 1);
  EXPECT_EQ(Tell(handle), 1);
  EXPECT_EQ(Next(), At(0));
  // The last byte of the file; reading it leaves the position at 1001.
  dosfile::FSeek(handle, 1000);
  EXPECT_EQ(Next(), At(999));
  EXPECT_EQ(Next(), "");  // the end of the file
}

TEST_F(SeekTest, SeekRelMovesFromCurrentPosition) {
  const struct {
    std::int32_t offset;
    // The position expected from 101: -100 reaches the first byte, 900 the end of the file, and
    // 5000 goes beyond the end, which is allowed.
    std::int32_t position;
  } cases[] = {{-10, 91}, {10, 111}, {0, 101}, {-100, 1}, {900, 1001}, {5000, 5101}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "offset " << c.offset);
    // Set again in every round, because the previous one moved the position, both by FSeekRel and
    // by the read in Next().
    dosfile::FSeek(handle, 101);
    dosfile::FSeekRel(handle, c.offset);
    EXPECT_EQ(Tell(handle), c.position);
    if (c.position <= 1000) {
      EXPECT_EQ(Next(), At(static_cast<std::size_t>(c.position - 1)));
    }
  }
}

TEST_F(SeekTest, SeekEndGoesPastLastByte) {
  dosfile::FSeekEnd(handle);
  // One past the last byte, the place where an appended byte would go.
  EXPECT_EQ(Tell(handle), 1001);
  dosfile::String& buffer = Str(10, '#');
  std::int16_t count = 77;
  Status status = 99;
  dosfile::FRead(handle, buffer, count, status);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(status, -1);
}

// Record length and record number are unsigned 16-bit, record 0 standing for 65536; the
// product is a full 32-bit offset, which FTell reports as a signed 32-bit position.
TEST_F(SeekTest, SeekRecArithmetic) {
  // The position is (record - 1) * length + 1, with the record number lowered in 16 bits. Record 3
  // of length 190 gives 2 * 190 + 1 = 381; record 0 wraps to 65535.
  const struct {
    std::int16_t length;
    std::int16_t record;
    std::int32_t position;
  } cases[] = {
      {190, 3, 381},
      {190, 1, 1},
      {190, 2, 191},
      {190, 0, 65535 * 190 + 1},
      {-1, 2, 65536},                  // length 65535
      {-32768, 0, 65535 * 32768 + 1},  // 0x7FFF8000: still below 2^31
      {-1, -32766, -2147450880},       // 32769 * 65535 = 0x8000FFFF
      {-1, 0, -131070},                // 65535 * 65535 = 0xFFFE0001
      {0, 7, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "length " << c.length << " record " << c.record);
    dosfile::FSeekRec(handle, c.length, c.record);
    EXPECT_EQ(Tell(handle), c.position);
  }
  // The rows above compare positions alone. This one also reads a byte, to show that the
  // platform's position agrees with the reported one.
  dosfile::FSeekRec(handle, 190, 3);
  EXPECT_EQ(Next(), At(380));
}

TEST_F(SeekTest, PositionsWrapAt32Bits) {
  dosfile::FSeekRec(handle, -1, 0);  // 0xFFFE0001
  EXPECT_EQ(Size(handle), 1000);
  EXPECT_EQ(Tell(handle), -131070);  // FSize put it back
  dosfile::FSeekRel(handle, 0x20000);
  EXPECT_EQ(Tell(handle), 2);  // 0x1'0000'0001 wraps to 1
  // The read proves that the platform's own position wrapped, and not just the number FTell
  // returns.
  EXPECT_EQ(Next(), At(1));
}

TEST_F(SeekTest, SizeKeepsPosition) {
  dosfile::FSeek(handle, 101);
  EXPECT_EQ(Size(handle), 1000);
  EXPECT_EQ(Tell(handle), 101);
  EXPECT_EQ(Next(), At(100));
  // A position past the end must be kept too, not drawn back to the size of 1000.
  dosfile::FSeek(handle, 2001);
  EXPECT_EQ(Size(handle), 1000);
  EXPECT_EQ(Tell(handle), 2001);
}

TEST_F(HandleTest, TruncateCutsAndLengthens) {
  const std::string content = Pattern(1000);
  for (const std::int32_t length : {0, 1, 500, 1000, 1500}) {
    SCOPED_TRACE(::testing::Message() << "length " << length);
    // Written afresh for each length, since the previous round changed the file.
    tree.Write("data", content);
    const Handle handle = OpenOk("data");
    dosfile::FSeek(handle, 300);
    Status status = 99;
    dosfile::FTruncate(handle, length, status);
    EXPECT_EQ(status, 0);
    // The cut moves the handle from 300 to the new end, whether the file got shorter or longer:
    // length 500 gives position 501.
    EXPECT_EQ(Tell(handle), length + 1);
    EXPECT_EQ(Size(handle), length);
    dosfile::FClose(handle);
    const std::string after = tree.Read("data");
    ASSERT_EQ(after.size(), static_cast<std::size_t>(length));
    // The part that both versions share. For 1500 this is the original 1000 bytes; the added 500
    // are checked by size alone.
    const std::size_t kept = std::min<std::size_t>(after.size(), content.size());
    EXPECT_EQ(after.substr(0, kept), content.substr(0, kept));
  }
}

// Creating ---------------------------------------------------------------------------

TEST_F(HandleTest, CreateMakesEmptyFileOpenForBoth) {
  const Handle handle = CreateOk("new");
  EXPECT_GE(handle, 5);
  // The file exists, and is empty, while the handle is still open.
  EXPECT_EQ(tree.Read("new"), "");
  WriteBytes(handle, "hello");
  dosfile::FSeek(handle, 1);
  EXPECT_EQ(ReadBytes(handle, 5), "hello");
  dosfile::FClose(handle);
  EXPECT_EQ(tree.Read("new"), "hello");
  EXPECT_EQ(dos.LogOf(Kind::kCreate).back(), "Create new attr 0");
}

TEST_F(HandleTest, CreateCutsExistingFile) {
  tree.Write("old", Pattern(1000));
  const Handle handle = CreateOk("old");
  // The old 1000 bytes go at the create, before anything is written.
  EXPECT_EQ(Size(handle), 0);
  WriteBytes(handle, "fresh");
  dosfile::FClose(handle);
  EXPECT_EQ(tree.Read("old"), "fresh");
}

// The read-only attribute applies to later opens. The handle that FCreate returns still reads and
// writes.
TEST_F(HandleTest, CreateReadOnlyKeepsHandleWritable) {
  const Handle handle = CreateOk("ro", 1);
  WriteBytes(handle, "written");
  dosfile::FSeek(handle, 1);
  EXPECT_EQ(ReadBytes(handle, 7), "written");
  dosfile::FClose(handle);
  EXPECT_EQ(ModeOf(tree.At("ro")) & S_IWUSR, 0u);
  EXPECT_EQ(tree.Read("ro"), "written");

  Handle again = 99;
  Status status = 99;
  dosfile::FOpen(Str("ro"sv), 2, 0, again, status);
  EXPECT_EQ(status, 5);
}

TEST_F(HandleTest, CreateAcceptsHiddenSystemArchive) {
  // 0x26 is 2, 4 and 32 together. Every round creates over the file of the round before, which
  // would fail with status 5 if an attribute had made it read-only.
  for (const std::int16_t attribute : {2, 4, 32, 0x26}) {
    SCOPED_TRACE(::testing::Message() << "attribute " << attribute);
    const Handle handle = CreateOk("plain", attribute);
    WriteBytes(handle, "bytes");
    dosfile::FClose(handle);
    EXPECT_NE(ModeOf(tree.At("plain")) & S_IWUSR, 0u);
    EXPECT_EQ(tree.Read("plain"), "bytes");
  }
}

#ifndef _WIN32  // FIFOs, sockets, links: Windows has its own table
// `status` is the refusal expected from FCreate; the table has no successful case, and the test
// relies on that.
struct CreateCase {
  const char* name;
  std::string_view path;
  std::int16_t attribute;
  Status status;
};

void PrintTo(const CreateCase& c, std::ostream* out) {
  *out << "FCreate " << c.path << " attribute " << c.attribute;
}

// The bits 8 and 16 are refused even with others set: 9 is 8 plus 1, and 0x30 is 16 plus 32. What
// exists but may not be replaced gives 5, and a path or name that cannot be used gives 3.
const CreateCase kCreateCases[] = {
    {"VolumeLabel", "new", 8, 5},
    {"Directory", "new", 16, 5},
    {"VolumeLabelReadOnly", "new", 9, 5},
    {"DirectoryArchive", "new", 0x30, 5},
    {"OverReadOnlyFile", "ro", 0, 5},
    {"OverDirectory", "dir", 0, 5},
    {"OverLinkToFile", "link", 0, 5},
    {"OverDanglingLink", "dangle", 0, 5},
    {"OverFifo", "fifo", 0, 5},
    {"OverSocket", "sock", 0, 5},
    {"MissingDirectory", "nodir\\new", 0, 3},
    {"FileUsedAsDirectory", "file\\new", 0, 3},
    {"LinkLoopUpThePath", "loop\\new", 0, 3},
    {"Wildcard", "ne?", 0, 3},
    {"DriveLetter", "C:new", 0, 3},
};

class CreateTest : public HandleTest, public ::testing::WithParamInterface<CreateCase> {
 protected:
  // "new" is left out on purpose, so that a create that slips through adds an entry. "dangle"
  // points at "missing", which must not come into being either.
  void SetUp() override {
    tree.Write("file", "file bytes");
    tree.Write("ro", "read-only bytes", 0444);
    tree.Mkdir("dir");
    tree.Fifo("fifo");
    MakeSocket(tree.At("sock"));
    tree.Symlink("file", "link");
    tree.Symlink("missing", "dangle");
    tree.Symlink("loop", "loop");
    ::alarm(60);
  }
  // Stops the clock that SetUp started, so that it cannot end a later test.
  void TearDown() override { ::alarm(0); }
};

TEST_P(CreateTest, RefusesWithoutTouchingAnything) {
  const CreateCase& c = GetParam();
  const auto before = Listing(tree);
  const int free_fd = LowestFreeDescriptor();
  Handle handle = 99;
  Status status = 99;
  dosfile::FCreate(Str(c.path), c.attribute, handle, status);
  EXPECT_EQ(status, c.status);
  EXPECT_EQ(handle, 0);
  // No entry in the handle table and, by the next check, no host descriptor may outlive the
  // refusal.
  EXPECT_EQ(dos.open_handles(), 0);
  EXPECT_EQ(LowestFreeDescriptor(), free_fd);
  // The listing includes file contents, so it also shows a file that was emptied before the create
  // was refused, such as "ro" or the target of "link".
  EXPECT_EQ(Listing(tree), before);
  EXPECT_EQ(::access("new", F_OK), -1);
  EXPECT_EQ(::access("missing", F_OK), -1);
}

INSTANTIATE_TEST_SUITE_P(Names, CreateTest, ::testing::ValuesIn(kCreateCases), CaseName());
#endif

}  // namespace
}  // namespace testsupport
