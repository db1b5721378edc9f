// The Win32 host through its call table, where the sweep's run does not go: the error mode
// it sets at the start, a close that fails late, a status query that fails after the open,
// the length a seek from the end needs, the end of a file set, a folder looked at after a
// file not found, and the console's mode, key wait and break setting.
// SPDX-License-Identifier: MIT
#include "hosts/win32/win32_calls.h"

#include <gtest/gtest.h>

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/win32/win32_dos.h"
#include "support/temp_tree.h"
#include "support/win32_call_table.h"

namespace platform {
namespace {

using testsupport::Failing;
using testsupport::Win32CallTable;

const std::uint8_t* Name(const char* text) { return reinterpret_cast<const std::uint8_t*>(text); }

std::span<const std::uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// What the replaced entries answer and what they saw.
struct Script {
  DWORD err = 0;                     // the error the failing entry gives
  UINT starter_mode = 0;             // what GetErrorMode answers
  std::vector<UINT> modes_set;       // every SetErrorMode
  std::vector<HANDLE> opened;        // every file CreateFileW opened
  std::vector<HANDLE> closed;        // every handle CloseHandle closed
  std::vector<DWORD> console_modes;  // every SetConsoleMode
  std::vector<INPUT_RECORD> keys;    // what ReadConsoleInputW reads, in order
  std::size_t keys_read = 0;
  int flushes = 0;
  std::vector<BOOL> handlers;  // every SetConsoleCtrlHandler's `add`
};
Script g_script;

UINT WINAPI StarterMode() { return g_script.starter_mode; }
UINT WINAPI RecordMode(UINT mode) {
  g_script.modes_set.push_back(mode);
  return 0;
}
HANDLE WINAPI RecordOpen(LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                         DWORD disposition, DWORD flags, HANDLE model) {
  const HANDLE h =
      RealCalls().CreateFileW(name, access, share, security, disposition, flags, model);
  if (h != INVALID_HANDLE_VALUE) {
    g_script.opened.push_back(h);
  }
  return h;
}
BOOL WINAPI RecordClose(HANDLE h) {
  g_script.closed.push_back(h);
  return RealCalls().CloseHandle(h);
}
// The handle is gone, and the close reports a failure: a write lost at the close.
BOOL WINAPI CloseFailsLate(HANDLE h) {
  RecordClose(h);
  return Failing(g_script.err, FALSE);
}
DWORD WINAPI TypeFails(HANDLE) { return Failing(g_script.err, DWORD{FILE_TYPE_UNKNOWN}); }
DWORD WINAPI TypeUnknown(HANDLE) { return Failing(DWORD{ERROR_SUCCESS}, DWORD{FILE_TYPE_UNKNOWN}); }
BOOL WINAPI InformationFails(HANDLE, LPBY_HANDLE_FILE_INFORMATION) {
  return Failing(g_script.err, FALSE);
}
BOOL WINAPI SizeFails(HANDLE, PLARGE_INTEGER) { return Failing(g_script.err, FALSE); }
BOOL WINAPI EndFails(HANDLE) { return Failing(g_script.err, FALSE); }
BOOL WINAPI PointerFails(HANDLE, LARGE_INTEGER, PLARGE_INTEGER, DWORD) {
  return Failing(g_script.err, FALSE);
}
DWORD WINAPI AttributesFail(LPCWSTR) { return Failing(g_script.err, INVALID_FILE_ATTRIBUTES); }
HANDLE WINAPI OpenFindsNothing(LPCWSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE) {
  return Failing(DWORD{ERROR_FILE_NOT_FOUND}, INVALID_HANDLE_VALUE);
}
// A console for standard input and output, whatever the process has.
HANDLE WINAPI ConsoleHandle(DWORD which) {
  return reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(0x7001 + 2 * (-10 - int(which))));
}
BOOL WINAPI ConsoleMode(HANDLE, LPDWORD mode) {
  *mode = ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT | ENABLE_MOUSE_INPUT;
  return TRUE;
}
BOOL WINAPI NoConsole(HANDLE, LPDWORD) { return Failing(DWORD{ERROR_INVALID_HANDLE}, FALSE); }
BOOL WINAPI RecordConsoleMode(HANDLE, DWORD mode) {
  g_script.console_modes.push_back(mode);
  return TRUE;
}
BOOL WINAPI RecordFlush(HANDLE) {
  ++g_script.flushes;
  return TRUE;
}
BOOL WINAPI TypedKeys(HANDLE, PINPUT_RECORD events, DWORD, LPDWORD read) {
  if (g_script.keys_read == g_script.keys.size()) {
    return Failing(DWORD{ERROR_INVALID_HANDLE}, FALSE);
  }
  events[0] = g_script.keys[g_script.keys_read++];
  *read = 1;
  return TRUE;
}
BOOL WINAPI RecordHandler(PHANDLER_ROUTINE, BOOL add) {
  g_script.handlers.push_back(add);
  return TRUE;
}

class Win32CallsTest : public testing::Test {
 protected:
  Win32CallsTest() { g_script = Script{}; }

  // A file of `bytes` opened for reading and writing by the host.
  std::uint16_t Opened(Win32Dos& dos, const char* name, const std::string& bytes = "message") {
    tree.Write(name, bytes);
    const Reply opened = dos.Open(Name(name), 2);
    EXPECT_EQ(opened.error, 0);
    return static_cast<std::uint16_t>(opened.value);
  }

  testsupport::TempTree tree;
  Win32CallTable calls;
};

// The error mode at the start: a critical error and a failed open come back as errors,
// never as a dialog that would hold an unattended run; what the starter set stays, and the
// host puts the mode it found back when it goes.
TEST_F(Win32CallsTest, ErrorModeFailsCriticalErrorsAndKeepsTheStartersBits) {
  const UINT before = ::GetErrorMode();
  ::SetErrorMode(SEM_NOGPFAULTERRORBOX);
  {
    Win32Dos dos;
    EXPECT_EQ(::GetErrorMode(),
              UINT{SEM_NOGPFAULTERRORBOX | SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX});
  }
  EXPECT_EQ(::GetErrorMode(), UINT{SEM_NOGPFAULTERRORBOX});
  ::SetErrorMode(before);

  // Through the table: the mode the starter set is asked for, never guessed.
  calls.table().GetErrorMode = StarterMode;
  calls.table().SetErrorMode = RecordMode;
  g_script.starter_mode = SEM_NOALIGNMENTFAULTEXCEPT;
  { Win32Dos dos; }
  EXPECT_EQ(g_script.modes_set,
            (std::vector<UINT>{
                SEM_NOALIGNMENTFAULTEXCEPT | SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX,
                SEM_NOALIGNMENTFAULTEXCEPT}));
}

// A close that fails after a write has lost that write (a redirector reports it only at
// the close): its device failure, else 57. After no write only a device failure counts.
TEST_F(Win32CallsTest, FailedCloseAfterAWriteIsADeviceFailure) {
  struct Case {
    DWORD err;
    bool wrote;
    std::uint8_t device;
  };
  const Case kCases[] = {
      {ERROR_NETNAME_DELETED, true, 57},  {ERROR_DISK_FULL, true, 57},
      {ERROR_ACCESS_DENIED, true, 57},    {ERROR_NOT_READY, true, 71},
      {ERROR_WRITE_FAULT, true, 25},      {ERROR_BAD_NETPATH, true, 68},
      {ERROR_NETNAME_DELETED, false, 57}, {ERROR_DISK_FULL, false, 0},
      {ERROR_ACCESS_DENIED, false, 0},    {ERROR_NOT_READY, false, 71},
  };
  Win32Dos dos;
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "error " << c.err << (c.wrote ? " after a write" : ""));
    const std::uint16_t handle = Opened(dos, "1.MSG");
    if (c.wrote) {
      EXPECT_EQ(dos.Write(handle, Bytes("new")).value, 3u);
    } else {
      std::array<std::uint8_t, 4> bytes{};
      EXPECT_EQ(dos.Read(handle, bytes).value, 4u);
    }
    g_script.err = c.err;
    calls.table().CloseHandle = CloseFailsLate;
    const Reply closed = dos.Close(handle);
    calls.table().CloseHandle = RealCalls().CloseHandle;
    EXPECT_EQ(closed.device, c.device);
    EXPECT_EQ(closed.error, 0);
    EXPECT_EQ(dos.Close(handle).error, 6);  // the handle is gone all the same
  }
  // A zero-byte write (the end of the file set) is a write too.
  const std::uint16_t handle = Opened(dos, "2.MSG");
  EXPECT_TRUE(dos.Write(handle, {}).Ok());
  g_script.err = ERROR_ACCESS_DENIED;
  calls.table().CloseHandle = CloseFailsLate;
  EXPECT_EQ(dos.Close(handle).device, 57);
}

// The status query after an open decides whether the file may be used; when it fails the
// open is out of memory (8) or the device failure it is, never a refusal that would skip
// the message without a word; the file is closed either way.
TEST_F(Win32CallsTest, FailedStatusQueryAfterTheOpenIsNeverASkip) {
  struct Case {
    bool type_fails;  // else the information query fails
    DWORD err;
    std::uint16_t error;
    std::uint8_t device;
  };
  const Case kCases[] = {
      {true, ERROR_NOT_ENOUGH_MEMORY, 8, 0}, {false, ERROR_OUTOFMEMORY, 8, 0},
      {true, ERROR_NETNAME_DELETED, 0, 57},  {false, ERROR_NOT_READY, 0, 71},
      {false, ERROR_ACCESS_DENIED, 0, 57},   {false, ERROR_INVALID_FUNCTION, 0, 57},
      {true, ERROR_INVALID_HANDLE, 0, 57},   {false, ERROR_DEV_NOT_EXIST, 0, 68},
  };
  tree.Write("1.MSG", "message");
  Win32Dos dos;
  calls.table().CreateFileW = RecordOpen;
  calls.table().CloseHandle = RecordClose;
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "error " << c.err << (c.type_fails ? " of the type" : ""));
    g_script = Script{};
    g_script.err = c.err;
    calls.table().GetFileType = c.type_fails ? TypeFails : RealCalls().GetFileType;
    calls.table().GetFileInformationByHandle =
        c.type_fails ? RealCalls().GetFileInformationByHandle : InformationFails;
    for (const bool create : {false, true}) {
      const Reply reply = create ? dos.Create(Name("1.MSG"), 0) : dos.Open(Name("1.MSG"), 2);
      EXPECT_EQ(reply.error, c.error) << (create ? "create" : "open");
      EXPECT_EQ(reply.device, c.device) << (create ? "create" : "open");
    }
    EXPECT_EQ(g_script.closed, g_script.opened);
  }
  // A type the system does not know, without an error, is a file refused.
  calls.table().GetFileType = TypeUnknown;
  EXPECT_EQ(dos.Open(Name("1.MSG"), 0).error, 5);
  EXPECT_EQ(tree.Read("1.MSG"), "message");
}

// A seek from the end needs the file's length: a failure to get it can only be a device
// failure, 57 where the error has none.
TEST_F(Win32CallsTest, FailedLengthAtASeekFromTheEndIsADeviceFailure) {
  struct Case {
    DWORD err;
    std::uint8_t device;
  };
  const Case kCases[] = {{ERROR_NETNAME_DELETED, 57}, {ERROR_NOT_READY, 71},
                         {ERROR_ACCESS_DENIED, 57},   {ERROR_LOCK_VIOLATION, 70},
                         {ERROR_INVALID_HANDLE, 57},  {ERROR_DEV_NOT_EXIST, 68}};
  Win32Dos dos;
  const std::uint16_t handle = Opened(dos, "1.MSG", "twelve bytes");
  EXPECT_EQ(dos.Seek(handle, Origin::kEnd, -2).value, 10u);
  calls.table().GetFileSizeEx = SizeFails;
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "error " << c.err);
    g_script.err = c.err;
    EXPECT_EQ(dos.Seek(handle, Origin::kEnd, 0).device, c.device);
    EXPECT_EQ(dos.Seek(handle, Origin::kCurrent, 0).value, 10u);  // the position stays
  }
  dos.Close(handle);
}

// The zero-byte write sets the end of the file: a full disk there is 39, not a short
// count; a device failure is one; any other failure its DOS code. The same for a create
// that cuts an existing file, but for the full disk, which is no DOS code of a create.
TEST_F(Win32CallsTest, FailedEndOfFile) {
  struct Case {
    DWORD err;
    bool pointer;  // the move to the position fails, else setting the end
    std::uint16_t error;
    std::uint8_t device;
    std::uint16_t create_error;
  };
  const Case kCases[] = {
      {ERROR_DISK_FULL, false, 39, 0, 5},     {ERROR_HANDLE_DISK_FULL, false, 39, 0, 5},
      {ERROR_WRITE_PROTECT, false, 0, 70, 0}, {ERROR_LOCK_VIOLATION, false, 0, 70, 0},
      {ERROR_ACCESS_DENIED, false, 5, 0, 5},  {ERROR_NETNAME_DELETED, true, 0, 57, 0},
      {ERROR_INVALID_HANDLE, true, 6, 0, 6},  {ERROR_NOT_READY, false, 0, 71, 0},
  };
  Win32Dos dos;
  const std::uint16_t handle = Opened(dos, "1.MSG", "twelve bytes");
  tree.Write("2.MSG", "another");
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "error " << c.err);
    g_script.err = c.err;
    calls.table().SetEndOfFile = c.pointer ? RealCalls().SetEndOfFile : EndFails;
    calls.table().SetFilePointerEx = c.pointer ? PointerFails : RealCalls().SetFilePointerEx;
    dos.Seek(handle, Origin::kStart, 6);
    const Reply cut = dos.Write(handle, {});
    EXPECT_EQ(cut.error, c.error);
    EXPECT_EQ(cut.device, c.device);
    if (!c.pointer) {
      const Reply created = dos.Create(Name("2.MSG"), 0);
      EXPECT_EQ(created.error, c.create_error);
      EXPECT_EQ(created.device, c.device);
    }
  }
  calls.table() = RealCalls();
  dos.Close(handle);
  EXPECT_EQ(tree.Read("1.MSG"), "twelve bytes");
  EXPECT_EQ(tree.Read("2.MSG"), "another");
}

// A file not found is told from a folder not found by a look at the folder: a folder that
// cannot be looked at counts as not found.
TEST_F(Win32CallsTest, FolderLookAfterAFileNotFound) {
  tree.Mkdir("SUB");
  Win32Dos dos;
  calls.table().CreateFileW = OpenFindsNothing;
  EXPECT_EQ(dos.Open(Name("SUB\\1.MSG"), 0).error, 2);
  EXPECT_EQ(dos.Open(Name("1.MSG"), 0).error, 2);  // no folder part: the current one
  calls.table().GetFileAttributesW = AttributesFail;
  g_script.err = ERROR_NOT_READY;
  EXPECT_EQ(dos.Open(Name("SUB\\1.MSG"), 0).error, 3);
  EXPECT_EQ(dos.Create(Name("SUB\\1.MSG"), 0).error, 3);
}

INPUT_RECORD Key(WORD virtual_key, bool down) {
  INPUT_RECORD event{};
  event.EventType = KEY_EVENT;
  event.Event.KeyEvent.bKeyDown = down ? TRUE : FALSE;
  event.Event.KeyEvent.wVirtualKeyCode = virtual_key;
  return event;
}

// The key wait through the table: raw input, the keys typed before it discarded, one key
// taken (a modifier alone, a key let go and other events are none), the mode put back.
TEST_F(Win32CallsTest, KeyWaitTakesOneKeyAndPutsTheModeBack) {
  calls.table().GetStdHandle = ConsoleHandle;
  calls.table().GetConsoleMode = ConsoleMode;
  calls.table().SetConsoleMode = RecordConsoleMode;
  calls.table().FlushConsoleInputBuffer = RecordFlush;
  calls.table().ReadConsoleInputW = TypedKeys;
  INPUT_RECORD focus{};
  focus.EventType = FOCUS_EVENT;
  g_script.keys = {focus, Key(VK_SHIFT, true), Key('A', false), Key('A', true), Key('B', true)};
  Win32Dos dos;
  EXPECT_TRUE(dos.ConsoleIsInteractive());
  dos.WaitForKey();
  EXPECT_EQ(g_script.keys_read, 4u);
  EXPECT_EQ(g_script.flushes, 1);
  constexpr DWORD kSaved =
      ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT | ENABLE_MOUSE_INPUT;
  EXPECT_EQ(g_script.console_modes, (std::vector<DWORD>{ENABLE_MOUSE_INPUT, kSaved}));

  // Without a console there is nothing to wait for.
  calls.table().GetConsoleMode = NoConsole;
  g_script = Script{};
  EXPECT_FALSE(dos.ConsoleIsInteractive());
  dos.WaitForKey();
  EXPECT_EQ(g_script.keys_read, 0u);
  EXPECT_TRUE(g_script.console_modes.empty());
}

// The break setting off installs the handler that swallows Ctrl-C; on again, or the host
// gone, removes it.
TEST_F(Win32CallsTest, BreakSettingThroughTheTable) {
  calls.table().SetConsoleCtrlHandler = RecordHandler;
  {
    Win32Dos dos;
    dos.SetBreak(false);
    dos.SetBreak(false);
    dos.SetBreak(true);
    dos.SetBreak(false);
  }
  EXPECT_EQ(g_script.handlers, (std::vector<BOOL>{TRUE, FALSE, TRUE, FALSE}));
}

}  // namespace
}  // namespace platform
