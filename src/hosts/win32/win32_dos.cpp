// The Win32 host of the DOS services.
//
// Paths are native: drive letters, backslashes, names without regard to case. The bytes
// of a name are OEM code page characters, as a DOS program on this machine sees them,
// and a name must convert to wide characters and back unchanged: no best-fit mapping,
// so a look-alike name can never open another file. Wide-character calls throughout.
//
// What is this host's own: the folder listing (FindFirstFileExW, the 8.3 filter and the
// record's fields from DosSearch), the handles (HandleTable over Win32 handles), the
// console and the key wait, and the error mode: set at the start to fail critical errors
// (a drive not ready, a lost network drive) back to the call instead of putting up a
// dialog that would hold an unattended run. Every file, folder, console and error-mode
// call goes through the table (win32_calls.h), which tests replace entry by entry; every
// Win32 error rule is in win32_errors.cpp, each a table its test covers row by row.
// SPDX-License-Identifier: MIT
#include "hosts/win32/win32_dos.h"

#include <cstring>
#include <string>
#include <string_view>

#include "hosts/win32/win32_calls.h"
#include "hosts/win32/win32_errors.h"
#include "platform/dos_codes.h"
#include "platform/limits.h"

namespace platform {
namespace {

using win32::DosErrorCode;
using win32::FailureReply;

static_assert(kPathLimit == MAX_PATH - 1);

const Win32Calls kReal = {
    ::CreateFileW,
    ::ReadFile,
    ::WriteFile,
    ::SetFilePointerEx,
    ::SetEndOfFile,
    ::CloseHandle,
    ::GetFileType,
    ::GetFileInformationByHandle,
    ::GetFileSizeEx,
    ::GetFileAttributesW,
    ::FindFirstFileExW,
    ::FindNextFileW,
    ::FindClose,
    ::GetStdHandle,
    ::GetConsoleMode,
    ::SetConsoleMode,
    ::FlushConsoleInputBuffer,
    ::ReadConsoleInputW,
    ::SetConsoleCtrlHandler,
    ::GetErrorMode,
    ::SetErrorMode,
};
Win32Calls g_calls = kReal;

constexpr DWORD kDosAttributes = kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrDirectory |
                                 kAttrArchive;  // the same bits in FILE_ATTRIBUTE_*

constexpr DWORD kShareBoth = FILE_SHARE_READ | FILE_SHARE_WRITE;

// Name conversion --------------------------------------------------------------------

bool Widen(UINT page, std::string_view bytes, std::wstring& wide) {
  wide.clear();
  if (bytes.empty()) {
    return true;
  }
  const int size = static_cast<int>(bytes.size());
  const int n = ::MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
  if (n <= 0) {
    return false;
  }
  wide.resize(static_cast<std::size_t>(n));
  return ::MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, bytes.data(), size, wide.data(), n) == n;
}

// Without best fit: a character the code page lacks fails instead of becoming a
// look-alike ("ā" as "a"). UTF-8 takes neither the flag nor the default-character test.
bool Narrow(UINT page, std::wstring_view wide, std::string& bytes) {
  bytes.clear();
  if (wide.empty()) {
    return true;
  }
  const bool utf8 = page == CP_UTF8;
  const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
  BOOL used_default = FALSE;
  BOOL* const used = utf8 ? nullptr : &used_default;
  const int size = static_cast<int>(wide.size());
  const int n = ::WideCharToMultiByte(page, flags, wide.data(), size, nullptr, 0, nullptr, used);
  if (n <= 0 || used_default) {
    return false;
  }
  bytes.resize(static_cast<std::size_t>(n));
  return ::WideCharToMultiByte(page, flags, wide.data(), size, bytes.data(), n, nullptr, used) ==
             n &&
         !used_default;
}

// The wide characters of a name given in OEM bytes, when they convert back unchanged.
bool NameToWide(std::string_view bytes, std::wstring& wide) {
  const UINT page = ::GetOEMCP();
  std::string back;
  return Widen(page, bytes, wide) && Narrow(page, wide, back) && back == bytes;
}

// The OEM bytes of a host name, when they convert back to the same wide characters.
bool NameFromWide(std::wstring_view wide, std::string& bytes) {
  const UINT page = ::GetOEMCP();
  std::wstring back;
  return Narrow(page, wide, bytes) && Widen(page, bytes, back) && back == wide;
}

// The wide path for a DOS name, or false for one that does not convert, or whose full
// path would pass MAX_PATH - 1 characters: Windows would refuse it, and Wine would take it.
bool HostPath(const std::uint8_t* asciiz, std::wstring& path) {
  if (!NameToWide(reinterpret_cast<const char*>(asciiz), path)) {
    return false;
  }
  const DWORD full = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);  // with its NUL
  return full != 0 && full <= MAX_PATH;
}

bool IsDriveLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

// Where the folder part of a search path ends: after its last separator, or after a
// drive's colon ("C:*.MSG" searches drive C's current folder).
std::size_t FolderLength(std::wstring_view spec) {
  const std::size_t slash = spec.find_last_of(L"\\/");
  if (slash != spec.npos) {
    return slash + 1;
  }
  if (spec.size() >= 2 && spec[1] == L':' && IsDriveLetter(spec[0])) {
    return 2;
  }
  return 0;
}

// Wine reports a name on a missing drive as a missing file: tells a missing file (2)
// from a missing folder (3) as Windows and DOS do.
std::uint16_t NotFound(const std::wstring& path) {
  const std::size_t folder_length = FolderLength(path);
  if (folder_length == 0) {
    return kNotFound;
  }
  const DWORD attributes = Calls().GetFileAttributesW(path.substr(0, folder_length).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0
             ? kNotFound
             : kPathNotFound;
}

// The reply for a failed open or create (`request`) of `path`.
Reply OpenFailure(DWORD err, const std::wstring& path, Request request) {
  if (const std::uint8_t number = win32::DeviceFailureNumber(err, request); number != 0) {
    return DeviceFailure(number);
  }
  return ErrorCode(win32::NeedsFolderLook(err) ? NotFound(path) : DosErrorCode(err));
}

// Entries ----------------------------------------------------------------------------

// The local time in force at that moment (summer time included), as localtime gives it.
PackedTime PackTime(const FILETIME& when) {
  SYSTEMTIME utc{};
  SYSTEMTIME local{};
  if (::FileTimeToSystemTime(&when, &utc) == 0) {  // fails only past 30827
    return DosSearch::Pack(30827, 12, 31, 23, 59, 59);
  }
  if (::SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local) == 0) {
    local = utc;
  }
  return DosSearch::Pack(local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute,
                         local.wSecond);
}

// Files ------------------------------------------------------------------------------

bool IsUsable(HANDLE h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }

// The status query right after an open decides whether the file may be used: a regular
// file on disk, never a directory, a link, a junction, a device or a pipe (links are
// opened as themselves, FILE_FLAG_OPEN_REPARSE_POINT, so a link is refused here rather
// than followed); and with `refuse_read_only`, not one with the read-only attribute,
// which refuses write access even where the process could write the file anyway (Wine
// run as root). A failed query is a device failure or no memory (8), never a refusal.
// `file` is closed unless it is accepted.
Reply AcceptOpened(HANDLE file, bool refuse_read_only) {
  ::SetLastError(ERROR_SUCCESS);  // FILE_TYPE_UNKNOWN is a failure only with an error
  const DWORD type = Calls().GetFileType(file);
  DWORD err = type == FILE_TYPE_UNKNOWN ? ::GetLastError() : ERROR_SUCCESS;
  BY_HANDLE_FILE_INFORMATION info{};
  if (err == ERROR_SUCCESS && type == FILE_TYPE_DISK &&
      Calls().GetFileInformationByHandle(file, &info) == 0) {
    err = ::GetLastError();
  }
  if (err != ERROR_SUCCESS) [[unlikely]] {
    Calls().CloseHandle(file);
    return win32::OpenQueryFailure(err);
  }
  const DWORD attributes = info.dwFileAttributes;
  constexpr DWORD kNotRegular =
      FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;
  if (type != FILE_TYPE_DISK || (attributes & kNotRegular) != 0 ||
      (refuse_read_only && (attributes & FILE_ATTRIBUTE_READONLY) != 0)) {
    Calls().CloseHandle(file);
    return ErrorCode(kAccessDenied);
  }
  return {};
}

HANDLE OpenExisting(const std::wstring& path, DWORD access, DWORD share) {
  return Calls().CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

OVERLAPPED At(std::uint64_t position) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(position);
  at.OffsetHigh = static_cast<DWORD>(position >> 32);
  return at;
}

DWORD Chunk(std::size_t left) {
  return left > 0x40000000 ? DWORD{0x40000000} : static_cast<DWORD>(left);
}

// Between SetBreak(false) and SetBreak(true), Ctrl-C and Ctrl-Break do nothing; closing
// the console window, logging off and shutting down go on to the default handler.
BOOL WINAPI SwallowBreak(DWORD event) {
  return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? TRUE : FALSE;
}

bool IsModifierKey(WORD key) {
  switch (key) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL:
    case VK_LWIN:
    case VK_RWIN:
      return true;
    default:
      return false;
  }
}

}  // namespace

Win32Calls& Calls() { return g_calls; }
const Win32Calls& RealCalls() { return kReal; }

static_assert(sizeof(WIN32_FIND_DATAW) <= 600, "the room for the find data in win32_dos.h");

// A critical error (a drive not ready, a removed disk, a lost network drive) comes back to
// the call as its error instead of putting up a dialog that would hold an unattended run,
// as the DOS program answers INT 24h itself; a file not found at an open puts up none
// either. The other bits the starter set stay.
Win32Dos::Win32Dos() {
  error_mode_before_ = Calls().GetErrorMode();
  Calls().SetErrorMode(error_mode_before_ | SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  static constexpr DWORD kStandard[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  for (std::uint16_t h = 0; h <= 2; ++h) {
    handles_.InstallStandard(h, Calls().GetStdHandle(kStandard[h]));
  }
}

Win32Dos::~Win32Dos() {
  EndSearch();
  handles_.CloseAll([](void* file) { Calls().CloseHandle(file); });
  if (!break_on_) {
    SetBreak(true);
  }
  Calls().SetErrorMode(error_mode_before_);
}

// Console ----------------------------------------------------------------------------

// WriteFile, not the C runtime: its text mode would turn CR LF into CR CR LF.
Reply Win32Dos::ConsoleOut(std::span<const std::uint8_t> bytes) {
  const HANDLE out = Calls().GetStdHandle(STD_OUTPUT_HANDLE);
  if (!IsUsable(out)) {
    return {};
  }
  std::size_t done = 0;
  while (done < bytes.size()) {
    DWORD n = 0;
    if (Calls().WriteFile(out, bytes.data() + done, Chunk(bytes.size() - done), &n, nullptr) == 0 ||
        n == 0) {
      break;  // a closed pipe or a failed device: the console reports nothing
    }
    done += n;
  }
  return {};
}

// Directory search -------------------------------------------------------------------

std::uint8_t* Win32Dos::GetTransferArea() { return transfer_area_; }

void Win32Dos::SetTransferArea(std::uint8_t* area) { transfer_area_ = area; }

void Win32Dos::EndSearch() {
  search_.End();
  if (find_ != nullptr) {
    Calls().FindClose(find_);
    find_ = nullptr;
  }
  have_data_ = false;
}

// The folder is listed whole ("*") and each long name is put to the program's own 8.3
// test and pattern match: Windows would also match "*.MSG" against the short names it
// makes up, and so find 12.msgx and 12.msg~.
Reply Win32Dos::FindFirst(const std::uint8_t* spec, std::uint16_t attribute) {
  EndSearch();  // a new search abandons the one in progress
  std::wstring path;
  if (!HostPath(spec, path)) {
    return ErrorCode(kPathNotFound);
  }
  const std::size_t folder_length = FolderLength(path);
  const std::wstring folder = path.substr(0, folder_length);
  std::string name_part;
  const bool named = !HasWildcard(std::wstring_view(folder)) &&
                     NameFromWide(std::wstring_view(path).substr(folder_length), name_part);
  // A volume-label search answers first: the label is no entry of a folder.
  if (const std::uint16_t error = search_.Begin(name_part, attribute); error != 0) {
    return ErrorCode(error);
  }
  if (!named) {
    search_.End();
    return ErrorCode(kPathNotFound);
  }
  auto* data = reinterpret_cast<WIN32_FIND_DATAW*>(find_data_);
  const std::wstring everything = folder + L"*";
  const HANDLE find =
      Calls().FindFirstFileExW(everything.c_str(), FindExInfoBasic, data, FindExSearchNameMatch,
                               nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (find == INVALID_HANDLE_VALUE) {
    search_.End();
    return win32::SearchOpenFailure(::GetLastError());
  }
  find_ = find;
  have_data_ = true;
  return Scan(transfer_area_);
}

Reply Win32Dos::FindNext() {
  return search_.Next(transfer_area_, [this](std::uint8_t* record) { return Scan(record); });
}

// Takes entries until one passes the name conversion, the 8.3 test, the pattern and the
// mask, and fills the record from the find data at once.
Reply Win32Dos::Scan(std::uint8_t* record) {
  auto* data = reinterpret_cast<WIN32_FIND_DATAW*>(find_data_);
  for (;;) {
    if (!have_data_ && Calls().FindNextFileW(find_, data) == 0) {
      const DWORD err = ::GetLastError();
      EndSearch();
      return win32::ListingEnd(err);
    }
    have_data_ = false;
    const DWORD attributes = data->dwFileAttributes;
    if ((attributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) != 0) {
      continue;  // links and junctions are never found
    }
    std::string name;
    if (!NameFromWide(data->cFileName, name) || !search_.MatchesName(name)) {
      continue;
    }
    Candidate candidate;
    candidate.directory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    candidate.regular = !candidate.directory;
    candidate.hidden = (attributes & FILE_ATTRIBUTE_HIDDEN) != 0;
    candidate.system = (attributes & FILE_ATTRIBUTE_SYSTEM) != 0;
    if (!search_.Admits(candidate)) {
      continue;
    }
    const std::uint32_t size =
        candidate.directory
            ? 0
            : DosSearch::ClampSize((static_cast<std::uint64_t>(data->nFileSizeHigh) << 32) |
                                   data->nFileSizeLow);
    search_.Fill(record, name, static_cast<std::uint8_t>(attributes & kDosAttributes),
                 PackTime(data->ftLastWriteTime), size);
    return {};
  }
}

void Win32Dos::CompleteEntry(std::uint8_t*) {}

// Version, break, process ------------------------------------------------------------

Version Win32Dos::GetVersion() { return Version{5, 0}; }

std::size_t Win32Dos::PathLimit() const { return kPathLimit; }

bool Win32Dos::GetBreak() { return break_on_; }

void Win32Dos::SetBreak(bool on) {
  if (on == break_on_) {
    return;
  }
  Calls().SetConsoleCtrlHandler(SwallowBreak, on ? FALSE : TRUE);
  break_on_ = on;
}

bool Win32Dos::ConsoleIsInteractive() {
  DWORD mode = 0;
  return Calls().GetConsoleMode(Calls().GetStdHandle(STD_INPUT_HANDLE), &mode) != 0 &&
         Calls().GetConsoleMode(Calls().GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

// Raw console input: no line editing, no echo, and Ctrl-C is a key like any other.
void Win32Dos::WaitForKey() {
  ::Sleep(250);
  const HANDLE in = Calls().GetStdHandle(STD_INPUT_HANDLE);
  DWORD saved = 0;
  if (Calls().GetConsoleMode(in, &saved) == 0) {
    return;
  }
  Calls().SetConsoleMode(in, saved & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
                                                         ENABLE_PROCESSED_INPUT));
  Calls().FlushConsoleInputBuffer(in);  // keys typed before the prompt do not count
  for (;;) {
    INPUT_RECORD event{};
    DWORD n = 0;
    if (Calls().ReadConsoleInputW(in, &event, 1, &n) == 0) {
      break;
    }
    if (n == 1 && event.EventType == KEY_EVENT && event.Event.KeyEvent.bKeyDown &&
        !IsModifierKey(event.Event.KeyEvent.wVirtualKeyCode)) {
      break;
    }
  }
  Calls().SetConsoleMode(in, saved);
}

void Win32Dos::EndProcess(std::uint8_t code) { ::ExitProcess(code); }

// Handles ----------------------------------------------------------------------------

// What an open and a create share: the host path for `name` and a free handle.
Reply Win32Dos::PrepareOpen(const std::uint8_t* name, std::wstring& path, std::uint16_t& handle) {
  if (!HostPath(name, path) || HasWildcard(std::wstring_view(path))) {
    return ErrorCode(kPathNotFound);
  }
  return handles_.Reserve(handle);
}

Reply Win32Dos::Open(const std::uint8_t* name, std::uint8_t mode) {
  const std::uint8_t access = mode & 3;
  const std::uint8_t share = (mode >> 4) & 7;
  if (access == 3) {
    return ErrorCode(kInvalidAccess);
  }
  std::wstring path;
  std::uint16_t handle = 0;
  if (const Reply prepared = PrepareOpen(name, path, handle); prepared.error != 0) {
    return prepared;
  }
  static constexpr DWORD kAccess[] = {GENERIC_READ, GENERIC_WRITE, GENERIC_READ | GENERIC_WRITE};
  // Compatibility, deny both, deny write, deny read, deny none; 5-7, which DOS defines
  // no meaning for, as compatibility, so that they open as on the POSIX host.
  static constexpr DWORD kShare[] = {kShareBoth, 0,          FILE_SHARE_READ, FILE_SHARE_WRITE,
                                     kShareBoth, kShareBoth, kShareBoth,      kShareBoth};
  bool write_protected = false;
  HANDLE file = OpenExisting(path, kAccess[access], kShare[share]);
  if (file == INVALID_HANDLE_VALUE && access != 0 && win32::WriteProtected(::GetLastError())) {
    // DOS opens a write-protected medium and faults at the first write: so do we.
    file = OpenExisting(path, GENERIC_READ, kShare[share]);
    write_protected = file != INVALID_HANDLE_VALUE;
  }
  if (file == INVALID_HANDLE_VALUE) {
    return OpenFailure(::GetLastError(), path, Request::kOpen);
  }
  if (const Reply accepted = AcceptOpened(file, access != 0); !accepted.Ok()) {
    return accepted;
  }
  return handles_.Install(handle, file, access, write_protected);
}

Reply Win32Dos::Create(const std::uint8_t* name, std::uint16_t attribute) {
  if ((attribute & (kAttrVolume | kAttrDirectory)) != 0) {
    return ErrorCode(kAccessDenied);
  }
  std::wstring path;
  std::uint16_t handle = 0;
  if (const Reply prepared = PrepareOpen(name, path, handle); prepared.error != 0) {
    return prepared;
  }
  const DWORD both = GENERIC_READ | GENERIC_WRITE;
  const DWORD wanted = attribute & (kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrArchive);
  // A new file with the read-only attribute still comes back open for writing.
  HANDLE file = Calls().CreateFileW(
      path.c_str(), both, kShareBoth, nullptr, CREATE_NEW,
      (wanted != 0 ? wanted : FILE_ATTRIBUTE_NORMAL) | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD err = ::GetLastError();
    if (!win32::NameTaken(err)) {
      return OpenFailure(err, path, Request::kCreate);  // a write-protected medium: 70
    }
    // An existing file is cut only after it has been seen to be a writable regular file.
    file = OpenExisting(path, both, kShareBoth);
    if (file == INVALID_HANDLE_VALUE) {
      return OpenFailure(::GetLastError(), path, Request::kCreate);
    }
    if (const Reply accepted = AcceptOpened(file, true); !accepted.Ok()) {
      return accepted;
    }
    if (Calls().SetEndOfFile(file) == 0) {  // a fresh handle stands at position 0
      const DWORD cut = ::GetLastError();
      Calls().CloseHandle(file);
      return FailureReply(cut, Request::kWrite);
    }
  } else if (const Reply accepted = AcceptOpened(file, false); !accepted.Ok()) {
    return accepted;  // a device name such as NUL or CON
  }
  return handles_.Install(handle, file, 2);
}

Reply Win32Dos::Close(std::uint16_t handle) {
  Table::Slot slot;
  if (const Reply released = handles_.Release(handle, slot); released.error != 0) {
    return released;
  }
  if (slot.standard) {
    return {};  // the standard handles stay open underneath
  }
  if (Calls().CloseHandle(slot.native) == 0) [[unlikely]] {
    if (const std::uint8_t number = win32::CloseFailureNumber(::GetLastError(), slot.written);
        number != 0) {
      return DeviceFailure(number);  // a write lost at the close
    }
  }
  return {};
}

// A file's position belongs to its DOS handle: the table keeps it and every transfer
// names it (an OVERLAPPED offset on a synchronous handle), so a move of the pointer
// costs no request of its own. The standard handles keep the host's position.
Reply Win32Dos::Read(std::uint16_t handle, std::span<std::uint8_t> into) {
  Table::Slot* slot = nullptr;
  if (const Reply checked = handles_.ForRead(handle, slot); checked.error != 0) {
    return checked;
  }
  if (slot->standard && !IsUsable(slot->native)) {
    return {};  // no standard input at all: an empty one
  }
  return Table::Transfer(*slot, into.size(), false, [&](std::size_t done) {
    DWORD n = 0;
    BOOL ok;
    if (slot->standard) {
      ok = Calls().ReadFile(slot->native, into.data() + done, Chunk(into.size() - done), &n,
                            nullptr);
    } else {
      OVERLAPPED at = At(slot->position + done);
      ok = Calls().ReadFile(slot->native, into.data() + done, Chunk(into.size() - done), &n, &at);
    }
    if (ok == 0) {
      const DWORD err = ::GetLastError();
      if (win32::EndsRead(err)) {
        return Step{Step::Outcome::kEnd, 0, {}};  // the end of the file, or of a pipe
      }
      return Step{Step::Outcome::kFailed, 0, FailureReply(err, Request::kRead)};  // a lock: 70
    }
    if (n == 0) {
      return Step{Step::Outcome::kEnd, 0, {}};
    }
    return Step{Step::Outcome::kMoved, n, {}};
  });
}

Reply Win32Dos::Write(std::uint16_t handle, std::span<const std::uint8_t> from) {
  Table::Slot* slot = nullptr;
  if (const Reply checked = handles_.ForWrite(handle, slot); !checked.Ok()) {
    return checked;
  }
  slot->written = true;  // a failed close after it may have lost it
  if (slot->standard && !IsUsable(slot->native)) {
    return Reply{0, 0, static_cast<std::uint32_t>(from.size())};  // no standard output: dropped
  }
  if (from.empty()) {
    // A zero-byte write sets the end of the file at the current position.
    if (slot->standard) {
      return {};
    }
    LARGE_INTEGER at{};
    at.QuadPart = static_cast<LONGLONG>(slot->position);
    if (Calls().SetFilePointerEx(slot->native, at, nullptr, FILE_BEGIN) == 0 ||
        Calls().SetEndOfFile(slot->native) == 0) {
      return win32::EndOfFileFailure(::GetLastError());
    }
    return {};
  }
  return Table::Transfer(*slot, from.size(), true, [&](std::size_t done) {
    DWORD n = 0;
    BOOL ok;
    if (slot->standard) {
      ok = Calls().WriteFile(slot->native, from.data() + done, Chunk(from.size() - done), &n,
                             nullptr);
    } else {
      OVERLAPPED at = At(slot->position + done);
      ok = Calls().WriteFile(slot->native, from.data() + done, Chunk(from.size() - done), &n, &at);
    }
    if (ok != 0 && n > 0) {
      return Step{Step::Outcome::kMoved, n, {}};
    }
    const DWORD err = win32::WriteError(ok != 0, ::GetLastError());
    if (win32::EndsWriteShort(err)) {
      return Step{Step::Outcome::kEnd, 0, {}};  // the disk is full: a short count
    }
    return Step{Step::Outcome::kFailed, 0, FailureReply(err, Request::kWrite)};  // a lock: 70
  });
}

Reply Win32Dos::Seek(std::uint16_t handle, Origin origin, std::int32_t offset) {
  Table::Slot* slot = handles_.Find(handle);
  if (slot == nullptr) {
    return ErrorCode(kInvalidHandle);
  }
  if (slot->standard) {
    static constexpr DWORD kMethod[] = {FILE_BEGIN, FILE_CURRENT, FILE_END};
    LARGE_INTEGER distance{};
    distance.QuadPart = origin == Origin::kStart
                            ? static_cast<LONGLONG>(static_cast<std::uint32_t>(offset))
                            : offset;
    LARGE_INTEGER at{};
    if (!IsUsable(slot->native) ||
        Calls().SetFilePointerEx(slot->native, distance, &at, kMethod[static_cast<int>(origin)]) ==
            0) {
      return {};  // a pipe or a console has no position
    }
    return Reply{0, 0, static_cast<std::uint32_t>(at.QuadPart)};
  }
  std::uint32_t end = 0;
  if (origin == Origin::kEnd) {
    LARGE_INTEGER size{};
    if (Calls().GetFileSizeEx(slot->native, &size) == 0) {
      return win32::HardFailure(::GetLastError(), Request::kSeek);
    }
    end = static_cast<std::uint32_t>(size.QuadPart);
  }
  return Table::Seek(*slot, origin, offset, end);
}

}  // namespace platform
