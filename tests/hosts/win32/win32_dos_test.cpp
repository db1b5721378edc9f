// The Win32 host where only Windows shows it: drive letters, hidden and system files, the
// read-only attribute, share modes and locked ranges, names through the OEM code page,
// the search's own 8.3 matching, time stamps and the console handle.
// SPDX-License-Identifier: MIT
#include "hosts/win32/win32_dos.h"

#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/temp_tree.h"

namespace platform {
namespace {

using namespace std::string_view_literals;
using Names = std::vector<std::string>;

const std::uint8_t* Name(const std::string& text) {
  return reinterpret_cast<const std::uint8_t*>(text.c_str());
}

std::span<const std::uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::uint16_t Word(const std::uint8_t* at) {
  return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}

void WriteFileW(const std::wstring& name, std::string_view bytes) {
  const HANDLE h = ::CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE) << "cannot create a test file";
  DWORD n = 0;
  ::WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr);
  ::CloseHandle(h);
  ASSERT_EQ(n, bytes.size());
}

// Sets `attributes` on `name` and reports whether the file system keeps them: Wine keeps
// hidden and system bits in an extended attribute, which not every file system has.
bool SetAttributes(const std::wstring& name, DWORD attributes) {
  if (::SetFileAttributesW(name.c_str(), attributes) == 0) {
    return false;
  }
  const DWORD now = ::GetFileAttributesW(name.c_str());
  return now != INVALID_FILE_ATTRIBUTES && (now & attributes) == attributes;
}

HANDLE OpenElsewhere(const std::wstring& name, DWORD access, DWORD share) {
  return ::CreateFileW(name.c_str(), access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

// The name of the current directory in the bytes the program sees; ASCII in every test.
std::string CurrentDirectory() {
  std::array<wchar_t, MAX_PATH> buffer{};
  const DWORD n = ::GetCurrentDirectoryW(MAX_PATH, buffer.data());
  std::string bytes;
  for (DWORD i = 0; i < n; ++i) {
    bytes.push_back(static_cast<char>(buffer[i]));
  }
  return bytes;
}

class Win32DosTest : public ::testing::Test {
 protected:
  Win32DosTest() { dos.SetTransferArea(record.data()); }

  // FindFirst, then FindNext until the status is not 0; the names found, sorted.
  Names Walk(const std::string& spec, std::uint16_t mask = 0,
             std::uint16_t* first_status = nullptr) {
    Names names;
    std::uint16_t status = dos.FindFirst(Name(spec), mask).error;
    if (first_status != nullptr) {
      *first_status = status;
    }
    if (status != 0) {
      return names;
    }
    while (status == 0 && names.size() < 1000) {
      names.emplace_back(reinterpret_cast<const char*>(record.data() + kRecordName));
      status = dos.FindNext().error;
    }
    EXPECT_EQ(status, 18);
    std::sort(names.begin(), names.end());
    return names;
  }

  // The attribute byte of `name` as the search reports it with every mask bit set.
  std::optional<std::uint8_t> FoundAttribute(const std::string& name) {
    for (std::uint16_t status = dos.FindFirst(Name(name), 0x16).error; status == 0;
         status = dos.FindNext().error) {
      return record[kRecordAttr];
    }
    return std::nullopt;
  }

  testsupport::TempTree tree;
  Win32Dos dos;
  std::array<std::uint8_t, 128> record{};
};

// Windows matches "*.MSG" against the short names it makes up too (12.msgx is 12A1B2~1.MSG
// or the like): the search lists the folder whole and matches only the long names.
TEST_F(Win32DosTest, SearchMatchesOnlyLongNamesOfShortForm) {
  for (const char* name : {"12.MSG", "7.msg", "12.msgx", "12.msg~", "123456789.MSG",
                           "LONGNAME.MSGS", "1 2.MSG", "12..MSG", "12.MS", "12"}) {
    tree.Write(name, testsupport::Message(0x20));
  }
  EXPECT_EQ(Walk("*.MSG"), (Names{"12.MSG", "7.msg"}));
  EXPECT_EQ(Walk("*.msg"), (Names{"12.MSG", "7.msg"}));
  EXPECT_EQ(Walk("12.MS?"), (Names{"12.MS", "12.MSG"}));
}

TEST_F(Win32DosTest, HiddenSystemAndDirectoriesOnlyWhenTheMaskAdmitsThem) {
  tree.Write("1.MSG", "plain");
  tree.Write("2.MSG", "hidden");
  tree.Write("3.MSG", "system");
  tree.Write("4.MSG", "hidden and system");
  tree.Write("6.MSG", "read-only");
  tree.Mkdir("5.MSG");
  if (!SetAttributes(L"2.MSG", FILE_ATTRIBUTE_HIDDEN) ||
      !SetAttributes(L"3.MSG", FILE_ATTRIBUTE_SYSTEM) ||
      !SetAttributes(L"4.MSG", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM) ||
      !SetAttributes(L"6.MSG", FILE_ATTRIBUTE_READONLY)) {
    GTEST_SKIP() << "this file system keeps no hidden or system attribute";
  }
  struct Case {
    std::uint16_t mask;
    Names found;
  };
  const Case kCases[] = {
      {0x00, {"1.MSG", "6.MSG"}},
      {0x01, {"1.MSG", "6.MSG"}},
      {0x20, {"1.MSG", "6.MSG"}},
      {0x02, {"1.MSG", "2.MSG", "6.MSG"}},
      {0x04, {"1.MSG", "3.MSG", "6.MSG"}},
      {0x06, {"1.MSG", "2.MSG", "3.MSG", "4.MSG", "6.MSG"}},
      {0x10, {"1.MSG", "5.MSG", "6.MSG"}},
      {0x16, {"1.MSG", "2.MSG", "3.MSG", "4.MSG", "5.MSG", "6.MSG"}},
      {0x0100, {"1.MSG", "6.MSG"}},  // only the low byte counts
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "mask " << c.mask);
    EXPECT_EQ(Walk("*.MSG", c.mask), c.found);
  }
  // The attribute byte comes from the file system.
  constexpr std::uint8_t kSpecial = 0x01 | 0x02 | 0x04 | 0x08 | 0x10;
  EXPECT_EQ(FoundAttribute("1.MSG").value_or(0xFF) & kSpecial, 0);
  EXPECT_EQ(FoundAttribute("2.MSG").value_or(0) & kSpecial, 0x02);
  EXPECT_EQ(FoundAttribute("3.MSG").value_or(0) & kSpecial, 0x04);
  EXPECT_EQ(FoundAttribute("4.MSG").value_or(0) & kSpecial, 0x06);
  EXPECT_EQ(FoundAttribute("5.MSG").value_or(0) & kSpecial, 0x10);
  EXPECT_EQ(FoundAttribute("6.MSG").value_or(0) & kSpecial, 0x01);
}

TEST_F(Win32DosTest, VolumeLabelSearchFindsNothing) {
  tree.Write("1.MSG", "plain");
  std::uint16_t status = 0;
  EXPECT_EQ(Walk("*.*", 0x08, &status), Names{});
  EXPECT_EQ(status, 18);
}

// A link or junction in the folder is never found and never opened, so it cannot lead a
// run to some other file.
TEST_F(Win32DosTest, LinksAreNeverFoundNorOpened) {
  const std::string message = testsupport::Message(0x20);
  tree.Write("1.MSG", message);
  // Wine answers success and makes nothing.
  if (::CreateSymbolicLinkW(L"10.MSG", L"1.MSG", SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) ==
          0 ||
      ::GetFileAttributesW(L"10.MSG") == INVALID_FILE_ATTRIBUTES) {
    GTEST_SKIP() << "no symbolic links here";
  }
  EXPECT_EQ(Walk("*.MSG"), Names{"1.MSG"});
  EXPECT_EQ(dos.Open(Name("10.MSG"), 2).error, 5);
  EXPECT_EQ(tree.Read("1.MSG"), message);
}

TEST_F(Win32DosTest, DriveLettersAreNative) {
  tree.Write("12.MSG", "message");
  const std::string here = CurrentDirectory();
  ASSERT_GE(here.size(), 3u);
  ASSERT_EQ(here[1], ':');
  const std::string drive = here.substr(0, 2);

  EXPECT_EQ(Walk(here + "\\*.MSG"), Names{"12.MSG"});
  EXPECT_EQ(Walk(here + "/*.MSG"), Names{"12.MSG"});
  // "C:" alone is drive C's current folder.
  EXPECT_EQ(Walk(drive + "*.MSG"), Names{"12.MSG"});
  const Reply opened = dos.Open(Name(drive + "12.MSG"), 0);
  ASSERT_EQ(opened.error, 0);
  dos.Close(static_cast<std::uint16_t>(opened.value));

  const DWORD drives = ::GetLogicalDrives();
  char missing = 0;
  for (char letter = 'Z'; letter >= 'D'; --letter) {
    if ((drives & (1u << (letter - 'A'))) == 0) {
      missing = letter;
      break;
    }
  }
  ASSERT_NE(missing, 0) << "every drive letter is taken";
  const std::string none = std::string(1, missing) + ":";
  std::uint16_t status = 0;
  Walk(none + "\\*.MSG", 0, &status);
  EXPECT_EQ(status, 3);
  Walk(none + "*.MSG", 0, &status);
  EXPECT_EQ(status, 3);
  EXPECT_EQ(dos.Open(Name(none + "\\12.MSG"), 0).error, 3);
  EXPECT_EQ(dos.Create(Name(none + "\\13.MSG"), 0).error, 3);
}

TEST_F(Win32DosTest, MissingFolderAndWildcardFolderGiveThree) {
  tree.Write("12.MSG", "message");
  const char* kSpecs[] = {"NOFOLDER\\*.MSG", "12.MSG\\*.MSG", "*\\*.MSG", "1.M.G"};
  for (const char* spec : kSpecs) {
    SCOPED_TRACE(spec);
    std::uint16_t status = 0;
    Walk(spec, 0, &status);
    EXPECT_EQ(status, 3);
  }
}

// A name the OEM code page holds is found as its OEM bytes and opens by them. A name with
// a character it lacks is never found: without best fit it has no bytes, and with best
// fit "1ā.MSG" would be reported as "1a.MSG", another file's name.
TEST_F(Win32DosTest, NamesCrossAsOemBytesWithoutBestFit) {
  if (::GetOEMCP() != 437) {
    GTEST_SKIP() << "the cases are written for OEM code page 437, not " << ::GetOEMCP();
  }
  WriteFileW(L"7\u00E9.MSG", "e acute");   // é is byte 82h in code page 437
  WriteFileW(L"1\u0101.MSG", "a macron");  // ā is not in code page 437
  WriteFileW(L"2\u2126.MSG", "ohm sign");  // best fit would make it 2Ω (EAh)
  EXPECT_EQ(Walk("*.MSG"), Names{"7\x82.MSG"});

  const Reply opened = dos.Open(Name("7\x82.MSG"), 0);
  ASSERT_EQ(opened.error, 0);
  std::array<std::uint8_t, 16> bytes{};
  const Reply read = dos.Read(static_cast<std::uint16_t>(opened.value), bytes);
  EXPECT_EQ(read.value, 7u);
  EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(bytes.data()), read.value), "e acute"sv);
  dos.Close(static_cast<std::uint16_t>(opened.value));

  EXPECT_EQ(dos.Open(Name("1a.MSG"), 0).error, 2);
  EXPECT_EQ(dos.Open(Name("2\xEA.MSG"), 0).error, 2);
}

TEST_F(Win32DosTest, SearchFillsTheEntryAtOnce) {
  tree.Write("1.MSG", std::string(70000, 'x'));
  ASSERT_EQ(dos.FindFirst(Name("*.MSG"), 0).error, 0);
  EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(record.data() + kRecordName)),
            "1.MSG"sv);
  EXPECT_EQ(Word(record.data() + kRecordSize), 70000 & 0xFFFF);
  EXPECT_EQ(Word(record.data() + kRecordSize + 2), 70000 >> 16);
  EXPECT_EQ(record[kRecordAttr] & 0x1F, 0);
  EXPECT_NE(Word(record.data() + kRecordDate), 0);
}

// The time of last write in local time, DOS-packed, clamped to 1980-01-01 00:00:00 ..
// 2107-12-31 23:59:58.
TEST_F(Win32DosTest, TimesArePackedLocalAndClamped) {
  struct Case {
    SYSTEMTIME local;  // year, month, day of week, day, hour, minute, second, ms
    std::uint16_t time;
    std::uint16_t date;
  };
  const Case kCases[] = {
      {{2001, 2, 0, 3, 4, 5, 7, 0}, (4 << 11) | (5 << 5) | 3, (21 << 9) | (2 << 5) | 3},
      {{1980, 1, 0, 1, 0, 0, 0, 0}, 0, (1 << 5) | 1},
      {{1980, 6, 0, 15, 10, 20, 30, 0}, (10 << 11) | (20 << 5) | 15, (6 << 5) | 15},
      {{1979, 12, 0, 31, 23, 59, 59, 0}, 0, (1 << 5) | 1},
      {{1970, 6, 0, 15, 12, 0, 0, 0}, 0, (1 << 5) | 1},
      {{2107, 12, 0, 31, 23, 59, 59, 0}, (23 << 11) | (59 << 5) | 29, (127 << 9) | (12 << 5) | 31},
      {{2107, 3, 0, 4, 5, 6, 8, 0}, (5 << 11) | (6 << 5) | 4, (127 << 9) | (3 << 5) | 4},
      {{2108, 1, 0, 1, 0, 0, 0, 0}, (23 << 11) | (59 << 5) | 29, (127 << 9) | (12 << 5) | 31},
      {{2200, 7, 0, 4, 10, 0, 0, 0}, (23 << 11) | (59 << 5) | 29, (127 << 9) | (12 << 5) | 31},
  };
  tree.Write("1.MSG", "dated");
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message()
                 << c.local.wYear << "-" << c.local.wMonth << "-" << c.local.wDay);
    SYSTEMTIME utc{};
    FILETIME when{};
    ASSERT_NE(::TzSpecificLocalTimeToSystemTime(nullptr, &c.local, &utc), 0);
    ASSERT_NE(::SystemTimeToFileTime(&utc, &when), 0);
    const HANDLE h = OpenElsewhere(L"1.MSG", FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    const BOOL set = ::SetFileTime(h, nullptr, nullptr, &when);
    ::CloseHandle(h);
    ASSERT_NE(set, 0);
    ASSERT_EQ(dos.FindFirst(Name("1.MSG"), 0).error, 0);
    EXPECT_EQ(Word(record.data() + kRecordTime), c.time);
    EXPECT_EQ(Word(record.data() + kRecordDate), c.date);
  }
}

// Compatibility and deny-none share reading and writing, deny-write shares reading,
// deny-read shares writing, deny-both shares nothing; 5-7 act as compatibility.
TEST_F(Win32DosTest, ShareValuesMapOntoShareFlags) {
  tree.Write("1.MSG", "message");
  struct Case {
    std::uint8_t share;
    bool others_read;
    bool others_write;
  };
  const Case kCases[] = {
      {0, true, true}, {1, false, false}, {2, true, false}, {3, false, true},
      {4, true, true}, {5, true, true},   {6, true, true},  {7, true, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "share " << int{c.share});
    const Reply opened = dos.Open(Name("1.MSG"), static_cast<std::uint8_t>(c.share << 4));
    ASSERT_EQ(opened.error, 0);
    for (const bool write : {false, true}) {
      const HANDLE other = OpenElsewhere(L"1.MSG", write ? GENERIC_WRITE : GENERIC_READ,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE);
      const bool allowed = other != INVALID_HANDLE_VALUE;
      EXPECT_EQ(allowed, write ? c.others_write : c.others_read) << (write ? "write" : "read");
      if (allowed) {
        ::CloseHandle(other);
      } else {
        EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
      }
    }
    EXPECT_EQ(dos.Close(static_cast<std::uint16_t>(opened.value)).error, 0);
  }
}

// A file another process holds is refused at the open with 32; the sweep leaves it alone.
TEST_F(Win32DosTest, FileHeldElsewhereGivesSharingViolation) {
  tree.Write("1.MSG", "message");
  struct Case {
    DWORD their_access;
    DWORD their_share;
    std::uint8_t our_mode;
    std::uint16_t error;
  };
  const Case kCases[] = {
      {GENERIC_READ, 0, 0x00, 32},
      {GENERIC_READ, 0, 0x02, 32},
      {GENERIC_READ, FILE_SHARE_READ, 0x00, 0},
      {GENERIC_READ, FILE_SHARE_READ, 0x02, 32},
      {GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, 0x02, 0},
      {GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, 0x22, 32},  // we deny writing
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "their access " << c.their_access << " share "
                                    << c.their_share << ", our mode " << int{c.our_mode});
    const HANDLE other = OpenElsewhere(L"1.MSG", c.their_access, c.their_share);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    const Reply opened = dos.Open(Name("1.MSG"), c.our_mode);
    EXPECT_EQ(opened.error, c.error);
    if (opened.error == 0) {
      dos.Close(static_cast<std::uint16_t>(opened.value));
    }
    ::CloseHandle(other);
  }
}

// A range locked by another process is a device failure (70) for a read or write of it.
TEST_F(Win32DosTest, LockedRangeIsDeviceFailureSeventy) {
  const std::string message = testsupport::Message(0x20);
  tree.Write("1.MSG", message);
  const HANDLE other =
      OpenElsewhere(L"1.MSG", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  OVERLAPPED range{};
  ASSERT_NE(
      ::LockFileEx(other, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 190, 0, &range),
      0);
  const HANDLE probe = OpenElsewhere(L"1.MSG", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
  std::array<char, 16> bytes{};
  DWORD n = 0;
  const BOOL probe_read = ::ReadFile(probe, bytes.data(), bytes.size(), &n, nullptr);
  ::CloseHandle(probe);
  if (probe_read != 0) {
    ::CloseHandle(other);
    GTEST_SKIP() << "this host does not enforce locked ranges (Wine)";
  }
  const Reply opened = dos.Open(Name("1.MSG"), 2);
  ASSERT_EQ(opened.error, 0);
  const auto handle = static_cast<std::uint16_t>(opened.value);
  std::array<std::uint8_t, 190> header{};
  EXPECT_EQ(dos.Read(handle, header).device, 70);
  EXPECT_EQ(dos.Write(handle, Bytes("overwrite")).device, 70);
  ::UnlockFileEx(other, 0, 190, 0, &range);
  ::CloseHandle(other);
  dos.Close(handle);
  EXPECT_EQ(tree.Read("1.MSG"), message);
}

// The read-only attribute refuses write access, even where the process could write the
// file anyway (Wine run as root).
TEST_F(Win32DosTest, ReadOnlyAttributeRefusesWriteAccess) {
  const std::string message = testsupport::Message(0x20);
  tree.Write("1.MSG", message);
  ASSERT_TRUE(SetAttributes(L"1.MSG", FILE_ATTRIBUTE_READONLY));
  const Reply reading = dos.Open(Name("1.MSG"), 0);
  EXPECT_EQ(reading.error, 0);
  dos.Close(static_cast<std::uint16_t>(reading.value));
  EXPECT_EQ(dos.Open(Name("1.MSG"), 1).error, 5);
  EXPECT_EQ(dos.Open(Name("1.MSG"), 2).error, 5);
  EXPECT_EQ(dos.Create(Name("1.MSG"), 0).error, 5);
  SetAttributes(L"1.MSG", FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(tree.Read("1.MSG"), message);
}

TEST_F(Win32DosTest, CreateWithReadOnlyAttributeStillWrites) {
  const Reply created = dos.Create(Name("1.MSG"), 0x01);
  ASSERT_EQ(created.error, 0);
  EXPECT_EQ(dos.Write(static_cast<std::uint16_t>(created.value), Bytes("new")).value, 3u);
  dos.Close(static_cast<std::uint16_t>(created.value));
  EXPECT_NE(::GetFileAttributesW(L"1.MSG") & FILE_ATTRIBUTE_READONLY, 0u);
  EXPECT_EQ(dos.Open(Name("1.MSG"), 2).error, 5);
  SetAttributes(L"1.MSG", FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(tree.Read("1.MSG"), "new");
}

// Regular files only: never a directory or a device name.
TEST_F(Win32DosTest, OpensRegularFilesOnly) {
  tree.Mkdir("5.MSG");
  for (const char* name : {"5.MSG", "NUL", "CON", "nul.msg"}) {
    SCOPED_TRACE(name);
    for (const std::uint8_t mode : {0, 2}) {
      const Reply opened = dos.Open(Name(name), mode);
      EXPECT_NE(opened.error, 0) << "mode " << int{mode};
      if (opened.error == 0) {
        dos.Close(static_cast<std::uint16_t>(opened.value));
      }
    }
  }
  EXPECT_EQ(dos.Open(Name("5.MSG"), 2).error, 5);
  EXPECT_EQ(dos.Open(Name("NUL"), 2).error, 5);
  EXPECT_EQ(dos.Create(Name("NUL"), 0).error, 5);
  EXPECT_EQ(dos.Create(Name("5.MSG"), 0).error, 5);
}

// What an open or a create meets on this host, and that a refused one leaves no file.
TEST_F(Win32DosTest, OpenAndCreateStatuses) {
  tree.Write("1.MSG", "message");
  tree.Write("RO.MSG", "read-only", 0444);
  tree.Mkdir("SUB");
  struct Case {
    const char* name;
    std::uint8_t mode;  // 0xFF: a create with attribute `attribute`
    std::uint16_t attribute;
    std::uint16_t error;
  };
  const Case kCases[] = {
      {"1.MSG", 2, 0, 0},
      {"1.msg", 0, 0, 0},
      {"MISSING", 2, 0, 2},
      {"SUB\\MISSING", 0, 0, 2},
      {"NODIR\\1.MSG", 0, 0, 3},
      {"1.MSG\\INNER", 0, 0, 3},  // a file named as a folder
      {"SUB", 0, 0, 5},
      {"SUB", 2, 0, 5},
      {"RO.MSG", 0, 0, 0},
      {"RO.MSG", 1, 0, 5},
      {"RO.MSG", 2, 0, 5},
      {"1?.MSG", 0, 0, 3},
      {"1*", 2, 0, 3},
      {"S?B\\1.MSG", 0, 0, 3},
      {"1.MSG", 3, 0, 12},
      {"1.MSG", 7, 0, 12},
      {"NEW", 0xFF, 8, 5},
      {"NEW", 0xFF, 16, 5},
      {"NEW", 0xFF, 9, 5},
      {"NEW", 0xFF, 0x30, 5},
      {"RO.MSG", 0xFF, 0, 5},
      {"SUB", 0xFF, 0, 5},
      {"NODIR\\NEW", 0xFF, 0, 3},
      {"1.MSG\\NEW", 0xFF, 0, 3},
      {"NE?", 0xFF, 0, 3},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message()
                 << c.name << " mode " << int{c.mode} << " attribute " << c.attribute);
    const Reply reply =
        c.mode == 0xFF ? dos.Create(Name(c.name), c.attribute) : dos.Open(Name(c.name), c.mode);
    EXPECT_EQ(reply.error, c.error);
    if (reply.error == 0) {
      EXPECT_GE(reply.value, 5u);
      EXPECT_LT(reply.value, 20u);
      dos.Close(static_cast<std::uint16_t>(reply.value));
    }
  }
  EXPECT_EQ(::GetFileAttributesW(L"NEW"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(tree.Read("1.MSG"), "message");
  EXPECT_EQ(tree.Read("RO.MSG"), "read-only");
}

// Windows compares names without regard to case: a name opens as the user wrote it.
TEST_F(Win32DosTest, NamesOpenWithoutRegardToCase) {
  tree.Write("12.MSG", "message");
  const Reply opened = dos.Open(Name("12.msg"), 0);
  ASSERT_EQ(opened.error, 0);
  dos.Close(static_cast<std::uint16_t>(opened.value));
}

// The limit holds for the full path a name makes: a short name in a deep folder is
// refused with 3, never cut and never created.
TEST_F(Win32DosTest, PathLimitIsMaxPathLessOne) {
  EXPECT_EQ(dos.PathLimit(), static_cast<std::size_t>(MAX_PATH - 1));
  const std::size_t here = CurrentDirectory().size() + 1;  // and its backslash
  ASSERT_LT(here + 10, static_cast<std::size_t>(MAX_PATH));
  const std::string longest(MAX_PATH - 1 - here, 'L');
  const std::string too_long = longest + "X";
  tree.Write(longest.substr(0, 200), "a cut name");
  EXPECT_EQ(dos.Open(Name(longest), 0).error, 2);
  EXPECT_EQ(dos.Open(Name(too_long), 0).error, 3);
  EXPECT_EQ(dos.Create(Name(too_long), 0).error, 3);
  std::uint16_t status = 0;
  Walk(too_long, 0, &status);
  EXPECT_EQ(status, 3);
  EXPECT_EQ(::GetFileAttributesW(std::wstring(too_long.begin(), too_long.end()).c_str()),
            INVALID_FILE_ATTRIBUTES);
}

// The console bytes go to the standard output handle exactly: no CR added before LF.
TEST_F(Win32DosTest, ConsoleBytesReachStandardOutputExactly) {
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  ASSERT_NE(::CreatePipe(&read_end, &write_end, nullptr, 0), 0);
  const HANDLE saved = ::GetStdHandle(STD_OUTPUT_HANDLE);
  ::SetStdHandle(STD_OUTPUT_HANDLE, write_end);
  dos.ConsoleOut(Bytes("Stripping #1\r\n\x07\n\x00\xFF"sv));
  const bool interactive = dos.ConsoleIsInteractive();
  ::SetStdHandle(STD_OUTPUT_HANDLE, saved);
  ::CloseHandle(write_end);
  std::string got;
  std::array<char, 64> chunk{};
  DWORD n = 0;
  while (::ReadFile(read_end, chunk.data(), chunk.size(), &n, nullptr) != 0 && n > 0) {
    got.append(chunk.data(), n);
  }
  ::CloseHandle(read_end);
  EXPECT_EQ(got, "Stripping #1\r\n\x07\n\x00\xFF"sv);
  EXPECT_FALSE(interactive);
}

// Closing handle 0, 1 or 2 frees the DOS handle; the process's own handle stays open.
TEST_F(Win32DosTest, ClosingStandardHandleKeepsTheHostHandle) {
  const HANDLE error_handle = ::GetStdHandle(STD_ERROR_HANDLE);
  EXPECT_EQ(dos.Close(2).error, 0);
  EXPECT_EQ(dos.Write(2, Bytes("lost")).error, 6);
  EXPECT_EQ(dos.Close(2).error, 6);
  if (error_handle != nullptr && error_handle != INVALID_HANDLE_VALUE) {
    DWORD flags = 0;
    EXPECT_NE(::GetHandleInformation(error_handle, &flags), 0);
  }
}

// The console tests run each case in a child on a console of its own (a hidden one:
// CREATE_NO_WINDOW), since a console event reaches every process on the console. The
// child is this test binary running `test` with MSGSWEEP_CHILD set to `setting`; it
// reports by its exit code.
constexpr wchar_t kChild[] = L"MSGSWEEP_CHILD";

DWORD RunChild(const wchar_t* test, const wchar_t* setting) {
  std::array<wchar_t, MAX_PATH> exe{};
  ::GetModuleFileNameW(nullptr, exe.data(), MAX_PATH);
  std::wstring command =
      L"\"" + std::wstring(exe.data()) + L"\" --gtest_filter=Win32DosTest." + test;
  ::SetEnvironmentVariableW(kChild, setting);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child{};
  const BOOL started = ::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE,
                                        CREATE_NO_WINDOW, nullptr, nullptr, &startup, &child);
  ::SetEnvironmentVariableW(kChild, nullptr);
  if (started == 0) {
    return ~DWORD{0};
  }
  if (::WaitForSingleObject(child.hProcess, 60000) != WAIT_OBJECT_0) {
    ::TerminateProcess(child.hProcess, ~DWORD{0});
  }
  DWORD code = ~DWORD{0};
  ::GetExitCodeProcess(child.hProcess, &code);
  ::CloseHandle(child.hThread);
  ::CloseHandle(child.hProcess);
  return code;
}

// The child's setting, or 0 in the parent.
wchar_t ChildSetting() {
  std::array<wchar_t, 8> setting{};
  return ::GetEnvironmentVariableW(kChild, setting.data(), setting.size()) != 0 ? setting[0] : 0;
}

// With the break setting off, Ctrl-C does not end the process.
TEST_F(Win32DosTest, BreakOffSwallowsCtrlC) {
  constexpr DWORD kLivedOn = 42;
  constexpr DWORD kNotSent = 43;
  if (const wchar_t setting = ChildSetting(); setting != 0) {
    ::SetConsoleCtrlHandler(nullptr, FALSE);  // a child may start with Ctrl-C ignored
    if (setting == L'0') {
      dos.SetBreak(false);
    }
    if (::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0) == 0) {
      ::ExitProcess(kNotSent);
    }
    ::Sleep(500);  // the handler runs on a thread of its own
    ::ExitProcess(kLivedOn);
  }
  const DWORD on = RunChild(L"BreakOffSwallowsCtrlC", L"1");
  if (on == kNotSent) {
    GTEST_SKIP() << "Ctrl-C cannot be sent here";
  }
  EXPECT_NE(on, kLivedOn) << "Ctrl-C did not arrive";  // Windows and Wine differ in the code
  EXPECT_EQ(RunChild(L"BreakOffSwallowsCtrlC", L"0"), kLivedOn);
}

INPUT_RECORD KeyDown(wchar_t key) {
  INPUT_RECORD event{};
  event.EventType = KEY_EVENT;
  event.Event.KeyEvent.bKeyDown = TRUE;
  event.Event.KeyEvent.wRepeatCount = 1;
  event.Event.KeyEvent.wVirtualKeyCode = static_cast<WORD>(key);
  event.Event.KeyEvent.uChar.UnicodeChar = key;
  return event;
}

// On a console, the key wait discards the keys typed before it, takes exactly one key
// (Ctrl-C among them), and gives the console its mode back.
TEST_F(Win32DosTest, KeyWaitTakesOneKeyTypedAfterIt) {
  constexpr DWORD kNotAConsole = 40;
  constexpr DWORD kCannotType = 41;
  constexpr DWORD kModeChanged = 44;
  if (ChildSetting() != 0) {
    const HANDLE in = ::GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    if (!dos.ConsoleIsInteractive() || ::GetConsoleMode(in, &mode) == 0) {
      ::ExitProcess(kNotAConsole);
    }
    DWORD n = 0;
    const INPUT_RECORD early = KeyDown(L'a');
    if (::WriteConsoleInputW(in, &early, 1, &n) == 0) {
      ::ExitProcess(kCannotType);
    }
    // Types Ctrl-C and "c" once the wait has switched the console to raw input (its
    // flush follows at once).
    std::thread typist([in, mode] {
      DWORD now = mode;
      for (int i = 0; i < 1000 && ::GetConsoleMode(in, &now) != 0 && now == mode; ++i) {
        ::Sleep(10);
      }
      ::Sleep(200);
      const INPUT_RECORD late[] = {KeyDown(L'\x03'), KeyDown(L'c')};
      DWORD written = 0;
      ::WriteConsoleInputW(in, late, 2, &written);
    });
    dos.WaitForKey();
    typist.join();
    DWORD after = 0;
    ::GetConsoleMode(in, &after);
    if (after != mode) {
      ::ExitProcess(kModeChanged);
    }
    std::array<INPUT_RECORD, 8> left{};
    DWORD count = 0;
    ::PeekConsoleInputW(in, left.data(), left.size(), &count);
    // What is left: "c" alone, as a number to tell it apart from an exit code above.
    ::ExitProcess(count == 1 ? left[0].Event.KeyEvent.uChar.UnicodeChar : 100 + count);
  }
  const DWORD result = RunChild(L"KeyWaitTakesOneKeyTypedAfterIt", L"1");
  if (result == kNotAConsole || result == kCannotType) {
    GTEST_SKIP() << "no console input to type into here (" << result << ")";
  }
  EXPECT_EQ(result, static_cast<DWORD>(L'c'));
}

}  // namespace
}  // namespace platform
