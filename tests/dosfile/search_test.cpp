// FindFirst, FindNext and the Found* accessors over the POSIX platform on real temporary
// directories, through the recording double where the requests matter.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#ifndef _WIN32
#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dosfile/dosfile.h"
#include "hosts/host.h"
#include "support/case_name.h"
#include "support/faulty_dos.h"
#include "support/strings.h"
#ifndef _WIN32
#include "support/syscall_table.h"
#endif
#include "support/temp_tree.h"

namespace dosfile {
namespace {

using testsupport::PrintTo;
using testsupport::Str;

using namespace std::string_view_literals;
using testsupport::FaultyDos;
using testsupport::Kind;
using testsupport::Repeat;
using Names = std::vector<std::string>;

// The name of the entry found, as FoundName gives it.
std::string CurrentName() {
  // Twelve bytes hold the longest 8.3 name: eight, the dot and three. FoundName writes into the
  // string in place and gives the length, so the blanks behind a shorter name are cut off by the
  // substr below.
  dosfile::String& name = Str(12, ' ');
  std::int16_t length = 0;
  FoundName(name, length);
  // Cast to size_t, -1 would become a huge count that substr clamps to the whole string, so a
  // failure would pass as a name of twelve blanks.
  if (length < 0) {
    ADD_FAILURE() << "FoundName into 12 bytes gave " << length;
    return "";
  }
  return std::string(name.View().substr(0, static_cast<std::size_t>(length)));
}

// What one complete search gave. When FindFirst itself fails, first and last are the same status
// and names is empty. The names are sorted because a host directory has no order to rely on.
struct WalkResult {
  Status first = 0;
  Names names;  // sorted
  Status last = 0;
};

// FindFirst, then FindNext until the status is not 0.
WalkResult Walk(const String& spec, std::int16_t mask = 0) {
  WalkResult walk;
  Status status = 0;
  FindFirst(spec, mask, status);
  walk.first = status;
  // The cap stops a search that never ends. The walk then leaves with status 0 in last, which
  // fails the callers' check for 18.
  while (status == 0 && walk.names.size() < 100000) {
    walk.names.push_back(CurrentName());
    FindNext(status);
  }
  walk.last = status;
  std::sort(walk.names.begin(), walk.names.end());
  return walk;
}

// Takes its argument by value, so callers may pass constant lists. Expected and found names go
// through the same byte order, which matters for names such as "\xFF.MSG".
Names Sorted(Names names) {
  std::sort(names.begin(), names.end());
  return names;
}

#ifndef _WIN32
// The count includes the descriptor the iterator itself holds on /proc/self/fd, so only the
// difference between two calls means anything.
int OpenDescriptors() {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    ++count;
  }
  return count;
}
#endif

// Fixture with an empty directory tree that is also the current directory, which is why tests use
// bare names. The free functions under test go through the platform set here, so requests pass the
// recording double before they reach the host.
class SearchTest : public testing::Test {
 protected:
  SearchTest() : dos(real) { UsePlatform(dos); }

#ifndef _WIN32
  // A regular file of `size` bytes, sparse.
  void Sized(const std::string& name, off_t size) const {
    tree.Write(name, "");
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_EQ(::truncate(name.c_str(), size), 0) << name;
  }
#endif

  testsupport::TempTree tree;
  // Must stay declared before dos: members are constructed in declaration order, and dos is
  // constructed from this object.
  platform::HostDos real;
  FaultyDos dos;
};

#ifndef _WIN32  // names Windows cannot hold, or holds once in any case; FIFOs, sockets
// Only host names of valid 8.3 form are ever found, spelled as the host spells them.
TEST_F(SearchTest, FindsOnlyShortNames) {
  // All of these match *.MSG whatever their letter case, and come back spelled as written here:
  // "12.MSG" and "12.msg" are two entries. Bytes from 80h up are valid in a name.
  const Names kFound = {
      "12.MSG",       "12.msg",       "7.Msg",        "12345678.MSG",
      "!#$%&'().MSG", "-@^_`{}~.MSG", "\x80\xE5.MSG", "\xFF.MSG",
  };
  // Nearly every name breaks an 8.3 rule: a part too long or empty, a second dot, a blank, a
  // control byte or a forbidden sign. The last two are valid names that the pattern does not
  // match. The literal with \x01 is split because a hex escape takes every hex digit after it, so
  // "\x012" would be a single escape.
  const Names kHidden = {
      "12.MSG~",
      "12.MSGX",
      "12..MSG",
      ".MSG",
      "123456789.MSG",
      "1 2.MSG",
      "12 .MSG",
      " 12.MSG",
      "12.MSG ",
      "1\\2.MSG",
      "1\x01"
      "2.MSG",
      "\t.MSG",
      "1\x7F.MSG",
      "1+2.MSG",
      "1,2.MSG",
      "1;2.MSG",
      "1=2.MSG",
      "1[2].MSG",
      "1\"2.MSG",
      "12.MSG.BAK",
      "A.B.MSG",
      ".12.MSG",
      "12.MS",
      "12",
  };
  for (const std::string& name : kFound) {
    tree.Write(name, "x");
  }
  for (const std::string& name : kHidden) {
    tree.Write(name, "x");
  }

  const WalkResult walk = Walk(Str("*.MSG"));
  // Statuses are DOS error codes: 0 for an entry found, 18 for no more files, 3 for path not
  // found, 5 for access denied.
  EXPECT_EQ(walk.first, 0);
  EXPECT_EQ(walk.names, Sorted(kFound));
  EXPECT_EQ(walk.last, 18);
}

TEST_F(SearchTest, MatchesPatternsLikeDos) {
  const Names kHost = {"1.MSG", "12.MSG", "12.msg", "123.MSG",  "12.MS",        "12",
                       "12.M",  "A.MSG",  "B.MSG",  "AXYZ.MSG", "12345678.MSG", "12.TXT"};
  for (const std::string& name : kHost) {
    tree.Write(name, "x");
  }
  struct Case {
    const char* spec;
    Names found;
  };
  // Matching works as if both parts were padded with blanks to eight and three. A ? also matches
  // padding, so "1?.MSG" finds 1.MSG. Whatever follows a * within its part is ignored, so
  // "A*B.MSG" finds AXYZ.MSG. Parts too long are cut, so "123456789.MSG" finds 12345678.MSG. "*"
  // has an empty extension and finds only "12".
  const Case kCases[] = {
      {"*.MSG",
       {"1.MSG", "12.MSG", "12.msg", "123.MSG", "A.MSG", "B.MSG", "AXYZ.MSG", "12345678.MSG"}},
      {"*.msg",
       {"1.MSG", "12.MSG", "12.msg", "123.MSG", "A.MSG", "B.MSG", "AXYZ.MSG", "12345678.MSG"}},
      {"12.msg", {"12.MSG", "12.msg"}},
      {"1?.MSG", {"1.MSG", "12.MSG", "12.msg"}},
      {"?2?.MSG", {"12.MSG", "12.msg", "123.MSG"}},
      {"12.MS?", {"12.MS", "12.MSG", "12.msg"}},
      {"12.*", {"12", "12.M", "12.MS", "12.MSG", "12.msg", "12.TXT"}},
      {"*", {"12"}},
      {"A*B.MSG", {"A.MSG", "AXYZ.MSG"}},
      {"123456789.MSG", {"12345678.MSG"}},
      {"12.MSGX", {"12.MSG", "12.msg"}},
      {"*.XYZ", {}},
      {"NONE.MSG", {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.spec);
    const WalkResult walk = Walk(Str(c.spec));
    EXPECT_EQ(walk.names, Sorted(c.found));
    // With nothing to find, FindFirst reports 18 at once; otherwise it gives 0 and the 18 comes
    // from the last FindNext.
    EXPECT_EQ(walk.first, c.found.empty() ? 18 : 0);
    EXPECT_EQ(walk.last, 18);
  }
}

// Links of every kind, FIFOs, sockets and (without bit 16) directories are never found;
// nothing in the directory is opened, so the FIFO without a writer cannot hold the search
// up. Made in the current directory.
void ExpectRegularFilesOnly(const testsupport::TempTree& tree) {
  // The one regular file that matches *.MSG. T.TXT does not match and serves as a link target: a
  // search that followed links would report L.MSG and A.MSG because of it.
  tree.Write("12.MSG", "x");
  tree.Write("T.TXT", "x");
  tree.Mkdir("DIR");
  tree.Mkdir("D.MSG");
  tree.Fifo("F.MSG");
  tree.Symlink("T.TXT", "L.MSG");
  tree.Symlink("12.MSG", "LM.MSG");
  tree.Symlink("DIR", "LD.MSG");
  tree.Symlink("F.MSG", "LF.MSG");
  tree.Symlink("L.MSG", "LL.MSG");  // a link to a link
  // Points to itself, so following it can never reach a file; the next link names a target that
  // does not exist.
  tree.Symlink("LOOP.MSG", "LOOP.MSG");
  tree.Symlink("NOWHERE", "X.MSG");
  tree.Symlink(tree.path() + "/T.TXT", "A.MSG");
  // Binding a Unix socket creates its directory entry. The relative name keeps the address within
  // the small fixed size of sun_path, which a full temporary path might exceed.
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, "S.MSG");
  ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  tree.Symlink("S.MSG", "LS.MSG");

  struct Case {
    std::int16_t mask;
    Names found;
  };
  // Bit 10h adds directories to the regular files and does not replace them. 37h is that bit with
  // 20h, 04h, 02h and 01h. LD.MSG, a link to a directory, stays out even then, and DIR does not
  // match the pattern.
  const Case kCases[] = {
      {0, {"12.MSG"}},
      {0x06, {"12.MSG"}},  // hidden and system admit nothing on this host
      {0x10, {"12.MSG", "D.MSG"}},
      {0x37, {"12.MSG", "D.MSG"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.mask);
    const WalkResult walk = Walk(Str("*.MSG"), c.mask);
    // The expected lists are written in sorted order already, as Walk returns its names sorted.
    EXPECT_EQ(walk.names, c.found);
    EXPECT_EQ(walk.last, 18);
  }
  ::close(sock);
}

TEST_F(SearchTest, FindsRegularFilesOnly) { ExpectRegularFilesOnly(tree); }

// Where the file system reports no entry types, the search looks each entry up itself:
// the same entries, and no others, are found.
TEST_F(SearchTest, FindsRegularFilesOnlyWithoutEntryTypes) {
  testsupport::SyscallTable syscalls;
  // The lookup has to examine the link itself: following L.MSG would reach the regular file T.TXT
  // and add a name the expected lists do not hold.
  syscalls.table().getdents64 = testsupport::ReadDirectoryWithoutTypes;
  ExpectRegularFilesOnly(tree);
}
#endif

// Only the mask's low byte counts; 08h alone (give or take read-only, archive and 40h)
// asks for the volume label, which this host does not have.
TEST_F(SearchTest, MaskBits) {
  tree.Write("12.MSG", "x");
  tree.Mkdir("SUB");
  struct Case {
    std::int16_t mask;
    Status first;
    Names found;
  };
  // The label search needs 08h without 10h, 02h or 04h: 18h and 0Ch are ordinary searches, while
  // 69h, which is 40h + 20h + 08h + 01h, finds nothing. The high byte drops out: 0110h acts as
  // 10h, 1000h as 0, and -1 as FFh.
  const Case kCases[] = {
      {0x00, 0, {"12.MSG"}},
      {0x01, 0, {"12.MSG"}},
      {0x20, 0, {"12.MSG"}},
      {0x10, 0, {"12.MSG", "SUB"}},
      {0x18, 0, {"12.MSG", "SUB"}},
      {0x0C, 0, {"12.MSG"}},
      {0x0110, 0, {"12.MSG", "SUB"}},
      {0x1000, 0, {"12.MSG"}},
      {-1, 0, {"12.MSG", "SUB"}},
      {0x08, 18, {}},
      {0x09, 18, {}},
      {0x28, 18, {}},
      {0x48, 18, {}},
      {0x69, 18, {}},
      {0x0108, 18, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.mask);
    // This pattern also matches SUB, which has no extension. The lists hold as well that "." and
    // ".." are not reported when directories are asked for.
    const WalkResult walk = Walk(Str("*.*"), c.mask);
    EXPECT_EQ(walk.first, c.first);
    EXPECT_EQ(walk.names, c.found);
  }
  // The whole 16-bit mask reaches the platform.
  const std::vector<std::string> asked = dos.LogOf(Kind::kFindFirst);
  // The log shows the mask as an unsigned number: 272 is 0110h and 65535 is the -1 case.
  EXPECT_NE(std::find(asked.begin(), asked.end(), "FindFirst *.* attr 272"), asked.end());
  EXPECT_NE(std::find(asked.begin(), asked.end(), "FindFirst *.* attr 65535"), asked.end());
}

TEST_F(SearchTest, Attributes) {
  tree.Write("12.MSG", "x", 0644);
  tree.Write("RO.MSG", "x", 0444);
  tree.Write("R.MSG", "x", 0400);
  tree.Write("W.MSG", "x", 0200);
  tree.Mkdir("SUB.MSG");
  // 32 is archive, 1 read-only and 16 directory. Read-only follows the write permission alone:
  // mode 0200 gives 32 although the file cannot be read, while 0444 and 0400 give 33.
  const std::map<std::string, std::int16_t> kExpected = {
      {"12.MSG", 32}, {"RO.MSG", 33}, {"R.MSG", 33}, {"W.MSG", 32}, {"SUB.MSG", 16}};

  std::map<std::string, std::int16_t> found;
  Status status = 0;
  FindFirst(Str("*.MSG"), 0x10, status);
  while (status == 0) {
    // No expected result is -99, so an accessor that leaves its output alone is noticed. The other
    // tests preset their outputs for the same reason.
    std::int16_t attribute = -99;
    FoundAttr(attribute);
    found[CurrentName()] = attribute;
    FindNext(status);
  }
  EXPECT_EQ(status, 18);
  EXPECT_EQ(found, kExpected);
}

#ifndef _WIN32  // drive letters, letter case, mode bits of the POSIX host
TEST_F(SearchTest, Statuses) {
  tree.Write("12.MSG", "x");
  tree.Write("FILE.TXT", "x");
  tree.Mkdir("SUB");
  tree.Write("SUB/12.MSG", "x");
  tree.Mkdir("1:");
  tree.Write("1:/12.MSG", "x");
  tree.Symlink("SUB", "LINK");
  // Directories whose host names hold the wildcards themselves.
  for (const std::string wild : {"S*", "SU?", "*"}) {
    tree.Mkdir(wild);
    tree.Write(wild + "/12.MSG", "x");
  }
  struct Case {
    std::string spec;
    Status status;
  };
  // 18 means the directory was reached but held no match; 3 means the path itself was no good. A
  // drive letter, a file used as a directory and a pattern with two dots, such as "1.2.MSG", all
  // give 3.
  const Case kCases[] = {
      {"SUB\\*.MSG", 0},
      {"SUB/*.MSG", 0},
      {"SUB\\12.MSG", 0},
      {".\\SUB\\..\\SUB\\*.MSG", 0},
      {"LINK\\*.MSG", 0},  // directories along the path may be links
      {tree.path() + "\\SUB\\*.MSG", 0},
      {"1:\\*.MSG", 0},  // no drive letter: an ordinary directory name
      {"*.XYZ", 18},
      {"SUB\\*.XYZ", 18},
      {"NONE\\*.MSG", 3},
      {"SUB\\NONE\\*.MSG", 3},
      {"sub\\*.MSG", 3},  // no fallback to another letter case
      {"FILE.TXT\\*.MSG", 3},
      {"12.MSG\\*.MSG", 3},
      {"S*\\*.MSG", 3},
      {"SU?\\*.MSG", 3},
      {"*\\12.MSG", 3},
      {"C:\\MAIL\\*.MSG", 3},
      {"c:*.MSG", 3},
      {"z:12.MSG", 3},
      {"C:", 3},
      {"1.2.MSG", 3},
      {"SUB\\1.2.*", 3},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.spec);
    Status status = -99;
    FindFirst(Str(c.spec), 0, status);
    EXPECT_EQ(status, c.status);
    if (status == 0) {
      // In each directory searched with success, 12.MSG is the only match, so the name is certain
      // whatever the host's order.
      EXPECT_EQ(CurrentName(), "12.MSG");
    }
  }
}

// The directory's open refused by the kernel, through the system-call table so that it
// is refused to root too (root reads every directory): the status tells why.
template <int kErrno>
int RefuseDirectory(const char* path, int flags, mode_t mode) {
  // Only opens that ask for a directory are refused; all others go on to the real call.
  if ((flags & O_DIRECTORY) != 0) {
    errno = kErrno;
    return -1;
  }
  return platform::RealSyscalls().open(path, flags, mode);
}

// The replacement is a plain function pointer and cannot carry state, so the errno to report is a
// template argument and every refusal has a function of its own.
struct RefusalCase {
  const char* name;
  int (*open)(const char*, int, mode_t);
  Status status;
};

const RefusalCase kRefusals[] = {
    {"UnreadableIsAccessDenied", RefuseDirectory<EACCES>, 5},
    {"NotPermittedIsAccessDenied", RefuseDirectory<EPERM>, 5},
    {"GoneIsPathNotFound", RefuseDirectory<ENOENT>, 3},
};

// Joins the fixture's tree and platform with a parameter, so that TEST_P can use both.
class SearchRefusalTest : public SearchTest, public testing::WithParamInterface<RefusalCase> {};

TEST_P(SearchRefusalTest, DirectoryOpenRefused) {
  // The directory exists and holds a match, so a status other than 0 can come only from the
  // refused open.
  tree.Mkdir("SUB");
  tree.Write("SUB/12.MSG", "x");
  testsupport::SyscallTable syscalls;
  syscalls.table().open = GetParam().open;
  Status status = -99;
  FindFirst(Str("SUB\\*.MSG"), 0, status);
  EXPECT_EQ(status, GetParam().status);
  // A refusal is an ordinary status and must not also be held as a device failure for the caller.
  EXPECT_EQ(TakeDeviceFailure(), 0);
}

INSTANTIATE_TEST_SUITE_P(Refusals, SearchRefusalTest, testing::ValuesIn(kRefusals),
                         testsupport::CaseName());
#endif

// A walk reads the directory a little at a time: every entry once, however many.
TEST_F(SearchTest, WalksALargeDirectory) {
  Names expected;
  // The .TXT files put as many entries to skip among those to find. Numbers up to 3000 stay within
  // eight characters, so every name is valid. Comparing sorted lists and not sets shows an entry
  // found twice as well as one missed.
  for (int i = 1; i <= 3000; ++i) {
    const std::string number = std::to_string(i);
    tree.Write(number + ".MSG", "");
    tree.Write(number + ".TXT", "");
    expected.push_back(number + ".MSG");
  }
  const WalkResult walk = Walk(Str("*.MSG"));
  EXPECT_EQ(walk.names, Sorted(expected));
  EXPECT_EQ(walk.last, 18);
}

TEST_F(SearchTest, EmptySearchPathKeepsTheSearch) {
  tree.Write("1.MSG", "x");
  // The two sizes, 1 and 5, show which entry's record is still in place after the empty search
  // path.
  tree.Write("2.MSG", "yyyyy");
  Status status = -99;
  FindFirst(Str("*.MSG"), 0, status);
  ASSERT_EQ(status, 0);
  const std::string first = CurrentName();

  // An empty search path gives -1 without a request, and both the record and the position in the
  // directory stay as they were. The next FindNext therefore delivers the other file.
  FindFirst(Str(""), 0, status);
  EXPECT_EQ(status, -1);
  EXPECT_EQ(dos.LogOf(Kind::kFindFirst).size(), 1U) << "no request for an empty search path";
  EXPECT_EQ(CurrentName(), first);
  std::int32_t size = -99;
  FoundSizeLong(size);
  EXPECT_EQ(size, first == "1.MSG" ? 1 : 5);

  FindNext(status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(Sorted({first, CurrentName()}), (Names{"1.MSG", "2.MSG"}));
  FindNext(status);
  EXPECT_EQ(status, 18);
}

// With no earlier search to keep, the empty path still gives -1, and FindNext has nothing to
// continue.
TEST_F(SearchTest, EmptySearchPathBeforeAnySearch) {
  tree.Write("1.MSG", "x");
  Status status = -99;
  FindFirst(Str(""), 0, status);
  EXPECT_EQ(status, -1);
  FindNext(status);
  EXPECT_EQ(status, 18);
  EXPECT_TRUE(dos.LogOf(Kind::kFindFirst).empty());
}

TEST_F(SearchTest, FindNextBeforeAnyFindFirst) {
  tree.Write("1.MSG", "x");
  Status status = -99;
  FindNext(status);
  EXPECT_EQ(status, 18);
}

// The end is lasting: FindNext goes on giving 18 and does not start over.
TEST_F(SearchTest, FindNextAfterTheEnd) {
  tree.Write("1.MSG", "x");
  Status status = -99;
  FindFirst(Str("*.MSG"), 0, status);
  ASSERT_EQ(status, 0);
  FindNext(status);
  EXPECT_EQ(status, 18);
  FindNext(status);
  EXPECT_EQ(status, 18);

  // A failed FindFirst leaves nothing to continue either.
  FindFirst(Str("*.MSG"), 0, status);
  ASSERT_EQ(status, 0);
  FindFirst(Str("*.XYZ"), 0, status);
  EXPECT_EQ(status, 18);
  FindNext(status);
  EXPECT_EQ(status, 18);
}

#ifndef _WIN32  // PATH_MAX; Windows takes MAX_PATH - 1
// The cut at the first NUL comes first; what remains may be at most 4095 bytes and is
// refused, never cut, beyond that.
TEST_F(SearchTest, SearchPathLength) {
  tree.Write("12.MSG", "x");
  tree.Write("12345.MSG", "x");
  // 4095 bytes naming 12.MSG here, and one byte more.
  const std::string longest = Repeat("./", 2044) + "/12.MSG";
  // 2044 times "./" is 4088 bytes. With the 7 of "/12.MSG" that makes 4095, the longest path
  // accepted; the 8 of "//12.MSG" make 4096. The host would take both for the same file, so only
  // the length decides.
  const std::string too_long = Repeat("./", 2044) + "//12.MSG";
  struct Case {
    const char* name;
    std::string spec;
    std::string asked;  // what reaches the platform; empty: no request
    Status status;
    const char* found;
  };
  // The sv suffix keeps bytes after a NUL, which a string built from a plain literal would lose.
  // In TenthByteNul the path ends after nine bytes, so 12345.MSG is found and not 12.MSG.
  // NulAtTheLimit leaves 4095 bytes and passes; NulAfterTheLimit leaves 4096 and is refused.
  const Case kCases[] = {
      {"Longest", longest, longest, 0, "12.MSG"},
      {"OneTooLong", too_long, "", 3, ""},
      {"FarTooLong", Repeat("A", 5000), "", 3, ""},
      {"LongestString", Repeat("\\", 0xFFFF), "", 3, ""},
      {"TenthByteNul",
       std::string("12345.MSG\0"
                   "12.MSG"sv),
       "12345.MSG", 0, "12345.MSG"},
      {"NulBeforeTheLimit", std::string("12.MSG\0"sv) + Repeat("A", 5000), "12.MSG", 0, "12.MSG"},
      {"NulAtTheLimit", longest + std::string("\0X"sv), longest, 0, "12.MSG"},
      {"NulAfterTheLimit", too_long + std::string("\0X"sv), "", 3, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // The log grows over all the cases, so each one compares with the count taken just before its
    // own call.
    const std::size_t requests = dos.LogOf(Kind::kFindFirst).size();
    Status status = -99;
    FindFirst(Str(c.spec), 0, status);
    EXPECT_EQ(status, c.status);
    const std::vector<std::string> asked = dos.LogOf(Kind::kFindFirst);
    if (c.asked.empty()) {
      EXPECT_EQ(asked.size(), requests) << "no request may reach the platform";
    } else {
      ASSERT_EQ(asked.size(), requests + 1);
      // Compared inside EXPECT_TRUE, so a mismatch prints the length and not two strings of some 4
      // KB.
      EXPECT_TRUE(asked.back() == "FindFirst " + c.asked + " attr 0") << asked.back().size();
    }
    if (status == 0) {
      EXPECT_EQ(CurrentName(), c.found);
    }
  }
}
#endif

// A refused search path is a FindFirst all the same: the search it abandons cannot be
// continued.
TEST_F(SearchTest, RefusedSearchPathEndsTheSearch) {
  tree.Write("1.MSG", "x");
  // A second match has to be left over; otherwise FindNext would give 18 even if the search were
  // still alive.
  tree.Write("2.MSG", "x");
  Status status = -99;
  FindFirst(Str("*.MSG"), 0, status);
  ASSERT_EQ(status, 0);
  FindFirst(Str(Repeat("A", 4096)), 0, status);
  EXPECT_EQ(status, 3);
  FindNext(status);
  EXPECT_EQ(status, 18);
}

TEST_F(SearchTest, FoundNameIntoTwelveBlanks) {
  tree.Write("123.MSG", "x");
  Status status = -99;
  FindFirst(Str("*.MSG"), 0, status);
  ASSERT_EQ(status, 0);
  dosfile::String& name = Str(12, ' ');
  std::int16_t length = -99;
  FoundName(name, length);
  EXPECT_EQ(length, 7);
  // Only the seven bytes of the name are written, with no NUL or other end mark after them.
  EXPECT_EQ(name.View(), "123.MSG     "sv);
}

TEST_F(SearchTest, FoundNameIntoShortString) {
  tree.Write("123.MSG", "x");
  Status status = -99;
  FindFirst(Str("*.MSG"), 0, status);
  ASSERT_EQ(status, 0);
  // Twelve bytes are required whatever the name needs: "123.MSG" takes 7 and would fit into the 11
  // of the first string, yet the length is -1 and the string stays unchanged.
  for (const std::string_view text : {"ABCDEFGHIJK"sv, ""sv, "A"sv}) {
    SCOPED_TRACE(text.size());
    dosfile::String& name = Str(text);
    std::int16_t length = -99;
    FoundName(name, length);
    EXPECT_EQ(length, -1);
    EXPECT_EQ(name.View(), text);
  }
}

TEST_F(SearchTest, FoundNameKeepsTheBytesAfterIt) {
  tree.Write("12345678.MSG", "x");
  Status status = -99;
  FindFirst(Str("*.MSG"), 0, status);
  ASSERT_EQ(status, 0);
  dosfile::String& name = Str("abcdefghijklmnopqrst");
  std::int16_t length = -99;
  FoundName(name, length);
  EXPECT_EQ(length, 12);
  EXPECT_EQ(name.View(), "12345678.MSGmnopqrst"sv);
}

// The record is all zero bytes until the first search. Holds in a fresh process only,
// which CTest gives every test.
TEST_F(SearchTest, ZeroRecordBeforeAnySearch) {
  // A zero record holds an empty name: length 0, which differs from the -1 for a short string, and
  // no byte written.
  dosfile::String& name = Str("xxxxxxxxxxxx");
  std::int16_t length = -99;
  FoundName(name, length);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(name.View(), "xxxxxxxxxxxx"sv);
  std::int16_t attribute = -99;
  FoundAttr(attribute);
  EXPECT_EQ(attribute, 0);
  std::int16_t low = -99;
  std::int16_t high = -99;
  FoundSize(low, high);
  EXPECT_EQ(low, 0);
  EXPECT_EQ(high, 0);
  std::int32_t size = -99;
  FoundSizeLong(size);
  EXPECT_EQ(size, 0);
  std::int16_t hour = -99;
  std::int16_t minute = -99;
  std::int16_t second = -99;
  FoundTime(hour, minute, second);
  EXPECT_EQ(hour, 0);
  EXPECT_EQ(minute, 0);
  EXPECT_EQ(second, 0);
  std::int16_t month = -99;
  std::int16_t day = -99;
  std::int16_t year = -99;
  FoundDate(month, day, year);
  EXPECT_EQ(month, 0);
  EXPECT_EQ(day, 0);
  // DOS stores the year as an offset from 1980, so a zero date gives 1980, while month and day
  // come out as 0.
  EXPECT_EQ(year, 1980);
}

#ifndef _WIN32  // sparse files and utimensat; tests/hosts/win32/win32_dos_test.cpp has the times
TEST_F(SearchTest, Sizes) {
  struct Case {
    const char* name;
    off_t bytes;
    std::int16_t low;
    std::int16_t high;
    std::int32_t size;
  };
  // The 32-bit size is split into two signed halves. 70000 is 65536 + 4464, so high is 1 and low
  // 4464; 40000 does not fit a signed half and shows as 40000 - 65536 = -25536. From 2 GB on the
  // whole size turns negative too. The lowest value is written as -0x7FFFFFFF - 1 because its
  // positive counterpart does not fit an int.
  const Case kCases[] = {
      {"0.MSG", 0, 0, 0, 0},
      {"1.MSG", 190, 190, 0, 190},
      {"40000.MSG", 40000, -25536, 0, 40000},
      {"65535.MSG", 65535, -1, 0, 65535},
      {"65536.MSG", 65536, 0, 1, 65536},
      {"70000.MSG", 70000, 4464, 1, 70000},
      {"2GB.MSG", 0x7FFFFFFF, -1, 0x7FFF, 0x7FFFFFFF},
      {"2GBPLUS.MSG", 0x80000000LL, 0, -0x8000, -0x7FFFFFFF - 1},
      {"4GB.MSG", 0xFFFFFFFFLL, -1, -1, -1},
      {"5GB.MSG", 5LL << 30, -1, -1, -1},  // clamped to 0xFFFFFFFF
  };
  for (const Case& c : kCases) {
    Sized(c.name, c.bytes);
  }
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Status status = -99;
    FindFirst(Str(c.name), 0, status);
    ASSERT_EQ(status, 0);
    std::int16_t low = -99;
    std::int16_t high = -99;
    FoundSize(low, high);
    EXPECT_EQ(low, c.low);
    EXPECT_EQ(high, c.high);
    std::int32_t size = -99;
    FoundSizeLong(size);
    EXPECT_EQ(size, c.size);
  }
}

struct Clock {
  int year, month, day, hour, minute, second;
};

// Reads the clock in the machine's own time zone, as the reported times are local, so the expected
// values hold in any zone. tm counts years from 1900 and months from 0.
std::time_t LocalTime(const Clock& clock) {
  std::tm tm{};
  tm.tm_year = clock.year - 1900;
  tm.tm_mon = clock.month - 1;
  tm.tm_mday = clock.day;
  tm.tm_hour = clock.hour;
  tm.tm_min = clock.minute;
  tm.tm_sec = clock.second;
  // Leaves it to mktime whether daylight saving time applies on that date.
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

// The time and date of last write are the file's modification time in local time, within
// what DOS can pack: 1980-01-01 00:00:00 to 2107-12-31 23:59:58.
TEST_F(SearchTest, TimeAndDate) {
  struct Case {
    const char* name;
    Clock written;
    Clock reported;
  };
  // DOS counts seconds in steps of two, so 59 comes back as 58 and 3 as 2. Outside the range, date
  // and time are clamped together: noon on 1970-01-02 becomes midnight on 1980-01-01. L.MSG and
  // M.MSG show that the first and last years are otherwise reported as they are.
  const Case kCases[] = {
      {"A.MSG", {2000, 12, 31, 23, 59, 58}, {2000, 12, 31, 23, 59, 58}},
      {"B.MSG", {2000, 12, 31, 23, 59, 59}, {2000, 12, 31, 23, 59, 58}},
      {"C.MSG", {1995, 6, 15, 8, 7, 6}, {1995, 6, 15, 8, 7, 6}},
      {"D.MSG", {2024, 2, 29, 13, 1, 3}, {2024, 2, 29, 13, 1, 2}},
      {"E.MSG", {1980, 1, 1, 0, 0, 0}, {1980, 1, 1, 0, 0, 0}},
      {"L.MSG", {1980, 6, 15, 10, 20, 30}, {1980, 6, 15, 10, 20, 30}},  // inside the first year
      {"F.MSG", {1979, 12, 31, 23, 59, 59}, {1980, 1, 1, 0, 0, 0}},
      {"G.MSG", {1970, 1, 2, 12, 0, 0}, {1980, 1, 1, 0, 0, 0}},
      {"H.MSG", {1960, 5, 5, 5, 5, 5}, {1980, 1, 1, 0, 0, 0}},
      {"I.MSG", {2107, 12, 31, 23, 59, 59}, {2107, 12, 31, 23, 59, 58}},
      {"M.MSG", {2107, 3, 4, 5, 6, 8}, {2107, 3, 4, 5, 6, 8}},  // inside the last year
      {"J.MSG", {2108, 1, 1, 0, 0, 0}, {2107, 12, 31, 23, 59, 58}},
      {"K.MSG", {2200, 7, 4, 12, 0, 0}, {2107, 12, 31, 23, 59, 58}},
  };
  for (const Case& c : kCases) {
    tree.Write(c.name, "x");
    // The first element is the access time, the second the modification time that the search
    // reports.
    const timespec times[2] = {{LocalTime(c.written), 0}, {LocalTime(c.written), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, c.name, times, 0), 0) << c.name;
  }
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Status status = -99;
    FindFirst(Str(c.name), 0, status);
    ASSERT_EQ(status, 0);
    std::int16_t month = -99;
    std::int16_t day = -99;
    std::int16_t year = -99;
    FoundDate(month, day, year);
    std::int16_t hour = -99;
    std::int16_t minute = -99;
    std::int16_t second = -99;
    FoundTime(hour, minute, second);
    EXPECT_EQ(year, c.reported.year);
    EXPECT_EQ(month, c.reported.month);
    EXPECT_EQ(day, c.reported.day);
    EXPECT_EQ(hour, c.reported.hour);
    EXPECT_EQ(minute, c.reported.minute);
    EXPECT_EQ(second, c.reported.second);
  }
}
#endif

// Every accessor reports the entry just found, not one found before.
TEST_F(SearchTest, AccessorsFollowTheWalk) {
  // Size and attribute both differ between the files, so a value left over from the other entry
  // shows up in either field.
  tree.Write("1.MSG", std::string(100, 'x'), 0444);
  tree.Write("2.MSG", std::string(200, 'x'), 0644);
  std::map<std::string, std::pair<std::int32_t, std::int16_t>> found;
  Status status = 0;
  FindFirst(Str("*.MSG"), 0, status);
  while (status == 0) {
    std::int32_t size = -99;
    FoundSizeLong(size);
    std::int16_t attribute = -99;
    FoundAttr(attribute);
    FoundSizeLong(size);  // asking twice changes nothing
    found[CurrentName()] = {size, attribute};
    FindNext(status);
  }
  const std::map<std::string, std::pair<std::int32_t, std::int16_t>> kExpected = {
      {"1.MSG", {100, 33}}, {"2.MSG", {200, 32}}};
  EXPECT_EQ(found, kExpected);
}

// Records what the transfer area is while the platform serves a search request.
class AreaProbe final : public FaultyDos {
 public:
  using FaultyDos::FaultyDos;
  platform::Reply FindFirst(const std::uint8_t* spec, std::uint16_t attribute) override {
    // Sampled before the call is passed on, which is the moment when the area must already be in
    // place to receive the entry.
    during.push_back(GetTransferArea());
    return FaultyDos::FindFirst(spec, attribute);
  }
  platform::Reply FindNext() override {
    during.push_back(GetTransferArea());
    return FaultyDos::FindNext();
  }
  std::vector<std::uint8_t*> during;
};

TEST(SearchTransferAreaTest, IsTheRecordOnlyDuringEachRequest) {
  testsupport::TempTree tree;
  tree.Write("1.MSG", "x");
  tree.Write("2.MSG", "x");
  platform::HostDos real;
  AreaProbe dos(real);
  UsePlatform(dos);
  // Two areas with different fill bytes stand for the caller's own; a single byte written to
  // either of them breaks the final checks.
  std::array<std::uint8_t, 128> mine;
  mine.fill(0xA5);
  std::array<std::uint8_t, 128> other;
  other.fill(0x5A);
  const auto untouched = [](const std::array<std::uint8_t, 128>& area, std::uint8_t fill) {
    return std::all_of(area.begin(), area.end(), [fill](std::uint8_t b) { return b == fill; });
  };

  dos.SetTransferArea(mine.data());
  Status status = -99;
  FindFirst(Str("*.MSG"), 0, status);
  ASSERT_EQ(status, 0);
  // The caller's area is set again by the time FindFirst returns.
  EXPECT_EQ(dos.GetTransferArea(), mine.data());
  const std::string first = CurrentName();

  // Another user of the transfer area does not disturb the search.
  dos.SetTransferArea(other.data());
  FindFirst(Str(""), 0, status);
  EXPECT_EQ(status, -1);
  EXPECT_EQ(dos.GetTransferArea(), other.data());
  FindNext(status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(dos.GetTransferArea(), other.data());
  // The search went on to the second file although the caller had switched areas in between, so
  // its state does not live in the caller's area.
  EXPECT_NE(CurrentName(), first);
  FindNext(status);
  EXPECT_EQ(status, 18);
  EXPECT_EQ(dos.GetTransferArea(), other.data());

  FindFirst(Str("NONE\\*.MSG"), 0, status);
  EXPECT_EQ(status, 3);
  FindFirst(Str(std::string(5000, 'A')), 0, status);
  EXPECT_EQ(status, 3);
  EXPECT_EQ(dos.GetTransferArea(), other.data());

  // The four are FindFirst for *.MSG, two FindNext, and FindFirst for NONE. The empty and the
  // 5000-byte paths were settled without a request.
  ASSERT_EQ(dos.during.size(), 4U);
  // Every request used the same area, and it was neither of the caller's two.
  for (std::uint8_t* area : dos.during) {
    EXPECT_EQ(area, dos.during.front());
    EXPECT_NE(area, mine.data());
    EXPECT_NE(area, other.data());
  }
  EXPECT_TRUE(untouched(mine, 0xA5));
  EXPECT_TRUE(untouched(other, 0x5A));
}

TEST(SearchTransferAreaTest, IsGivenBackWhenADeviceFailurePasses) {
  testsupport::TempTree tree;
  tree.Write("1.MSG", "x");
  tree.Write("2.MSG", "x");
  platform::HostDos real;
  FaultyDos dos(real);
  UsePlatform(dos);
  // Makes the first FindNext request end in device failure 57; the FindFirst before it is served
  // normally.
  dos.FailRequestOf(Kind::kFindNext, 1, {testsupport::Fault::Type::kDeviceFailure, 57});
  std::array<std::uint8_t, 128> mine{};
  dos.SetTransferArea(mine.data());
  Status status = -99;
  FindFirst(Str("*.MSG"), 0, status);
  ASSERT_EQ(status, 0);
  // A variable of its own, because status already holds 0 and could not show that FindNext wrote
  // nothing.
  Status next = -99;
  FindNext(next);
  EXPECT_EQ(TakeDeviceFailure(), 57) << "the device failure is held for the caller";
  EXPECT_EQ(TakeDeviceFailure(), 0) << "and taken once";
  EXPECT_EQ(next, -99) << "no status for a device failure";
  // The area has to be restored on this path too, although FindNext ends without a status.
  EXPECT_EQ(dos.GetTransferArea(), mine.data());
}

#ifndef _WIN32  // counts descriptors in /proc
// A finished or abandoned search gives its directory stream back.
TEST_F(SearchTest, ReleasesItsStream) {
  for (int i = 1; i <= 3; ++i) {
    tree.Write(std::to_string(i) + ".MSG", "x");
  }
  const int before = OpenDescriptors();
  Status status = -99;
  // Each round abandons the search before it. If the old stream were not closed, 500 descriptors
  // would pile up; only that of the latest search may remain, hence before + 1.
  for (int i = 0; i < 500; ++i) {
    FindFirst(Str("*.MSG"), 0, status);
    ASSERT_EQ(status, 0);
  }
  EXPECT_LE(OpenDescriptors(), before + 1);

  // A path refused for its drive letter also closes the search still open, which brings the count
  // back exactly.
  FindFirst(Str("C:\\*.MSG"), 0, status);
  EXPECT_EQ(status, 3);
  EXPECT_EQ(OpenDescriptors(), before);

  // Every round ends one search by walking to the end and two by failure, so a stream kept on any
  // of these ways would add up a hundredfold.
  for (int i = 0; i < 100; ++i) {
    const WalkResult walk = Walk(Str("*.MSG"));
    ASSERT_EQ(walk.names.size(), 3U);
    FindFirst(Str("*.XYZ"), 0, status);
    FindFirst(Str("NONE\\*.MSG"), 0, status);
  }
  EXPECT_EQ(OpenDescriptors(), before);
}
#endif

}  // namespace
}  // namespace dosfile
