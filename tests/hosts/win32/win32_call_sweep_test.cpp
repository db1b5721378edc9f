// Every Win32 call of a clean run, failed in turn with every error a Windows file system or
// redirector gives at that call, and with short reads and writes: the Win32 host's own error
// paths, from the call up through the file services and the trap. Each faulted run must
// end, print what the clean run prints except for what the fault explains, change no byte
// but the attribute of an eligible message, leave no handle open, and leave work that a
// clean run afterwards finishes exactly. Then the device goes away at each call (every
// later call on a file or folder fails the same way, as a share that drops or a disk that
// is pulled), and the run must never end as if all was well with its work undone.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "dosfile/dosfile.h"
#include "hosts/win32/win32_calls.h"
#include "hosts/win32/win32_dos.h"
#include "support/case_name.h"
#include "support/faulty_dos.h"
#include "support/sweep_invariants.h"
#include "support/temp_tree.h"
#include "support/win32_call_table.h"
#include "sweep/sweep.h"

namespace testsupport {
namespace {

using testsupport::PrintTo;

// The entries of the table.
enum class Entry : std::uint8_t {
  kCreateFile,
  kReadFile,
  kWriteFile,
  kSetFilePointer,
  kSetEndOfFile,
  kCloseHandle,
  kGetFileType,
  kGetFileInformation,
  kGetFileSize,
  kGetFileAttributes,
  kFindFirst,
  kFindNext,
  kFindClose,
  kGetStdHandle,
  kGetConsoleMode,
  kSetConsoleMode,
  kFlushConsoleInput,
  kReadConsoleInput,
  kSetConsoleCtrlHandler,
  kGetErrorMode,
  kSetErrorMode,
};

const char* EntryName(Entry entry) {
  static const char* const kNames[] = {"CreateFileW",
                                       "ReadFile",
                                       "WriteFile",
                                       "SetFilePointerEx",
                                       "SetEndOfFile",
                                       "CloseHandle",
                                       "GetFileType",
                                       "GetFileInformationByHandle",
                                       "GetFileSizeEx",
                                       "GetFileAttributesW",
                                       "FindFirstFileExW",
                                       "FindNextFileW",
                                       "FindClose",
                                       "GetStdHandle",
                                       "GetConsoleMode",
                                       "SetConsoleMode",
                                       "FlushConsoleInputBuffer",
                                       "ReadConsoleInputW",
                                       "SetConsoleCtrlHandler",
                                       "GetErrorMode",
                                       "SetErrorMode"};
  return kNames[static_cast<int>(entry)];
}

// What a call was for: the start is the host's own, before the run.
enum class Purpose : std::uint8_t { kConfig, kDirectory, kMessage, kConsole, kStart, kOther };

const char* PurposeName(Purpose purpose) {
  static const char* const kNames[] = {"configuration", "directory", "message",
                                       "console",       "start",     "other"};
  return kNames[static_cast<int>(purpose)];
}

// A call on a file or a folder, which a device that has gone fails: not the console's, not
// the start's.
bool OnTheDisk(Purpose purpose) {
  return purpose == Purpose::kConfig || purpose == Purpose::kDirectory ||
         purpose == Purpose::kMessage;
}

// A call that goes on with a listing already begun, which a redirector serves from the
// entries it fetched in one go (FIND_FIRST_EX_LARGE_FETCH), as the POSIX host reads a
// whole directory at once.
bool GoesOnListing(Entry entry) { return entry == Entry::kFindNext || entry == Entry::kFindClose; }

struct Call {
  Call(Entry e, Purpose p, std::string s, std::string b = {}, bool r = false, bool w = false)
      : entry(e), purpose(p), subject(std::move(s)), bytes(std::move(b)), refusal(r), rewrite(w) {}

  Entry entry;
  Purpose purpose;
  std::string subject;  // the file or folder, "net/1.MSG", "net/"
  std::string bytes;    // a console write's bytes
  bool refusal;         // the close of a file refused right after its status query
  bool rewrite;         // the close of a file written since its open
  DWORD moved = 0;      // the bytes a read or write moved
  int found = 0;        // the entries the search had found before the call
};

// How the call to fail fails. kFail: with `err`. kTorn, for a read or write: `moved` bytes
// really go and the next transfer on the same file meets `err`, as a disk filling up in
// mid-write does. kNothing: it succeeds and moves no byte. With `gone`, every later call on
// a file or folder fails with `err` as well.
struct Injection {
  enum class Kind : std::uint8_t { kFail, kTorn, kNothing };
  Kind kind = Kind::kFail;
  DWORD err = 0;
  DWORD moved = 0;
  bool gone = false;
};

// The state of the recording entries for one run.
struct Recorder {
  std::size_t fail_at = ~std::size_t{0};  // the index of the call to fail
  Injection injection;
  bool recording = true;
  bool started = false;  // the host's start is over
  int found = 0;         // entries the search has found so far

  std::vector<Call> calls;
  std::string console;
  struct Open {
    Purpose purpose = Purpose::kOther;
    std::string subject;
    bool refusable = false;  // opened and queried, nothing else yet
    bool written = false;    // a write was made on it
  };
  std::map<HANDLE, Open> files;  // every file the host has open
  std::set<HANDLE> finds;        // every find handle the host has open
  std::string directory;         // the folder being listed
  HANDLE pending = nullptr;      // the file whose torn transfer meets the error next
};

Recorder* g_recorder = nullptr;

const platform::Win32Calls& Real() { return platform::RealCalls(); }

bool Recording() { return g_recorder != nullptr && g_recorder->recording; }

// Records the call; true when it is to fail. Once the device has gone, every call on the
// disk fails but those of the listing under way, unless the listing was where it went.
bool Due(Call call) {
  Recorder& r = *g_recorder;
  call.found = r.found;
  const bool disk = OnTheDisk(call.purpose);
  const bool listed = GoesOnListing(call.entry);
  r.calls.push_back(std::move(call));
  const std::size_t k = r.calls.size() - 1;
  if (k == r.fail_at) {
    return true;
  }
  return r.injection.gone && disk && k > r.fail_at &&
         (!listed || GoesOnListing(r.calls[r.fail_at].entry));
}

template <typename Result>
Result Fail(Result failure) {
  return Failing(g_recorder->injection.err, failure);
}

// The three standard handles stand for themselves: values no real handle has (odd).
HANDLE StandardHandle(DWORD which) {
  return reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(0x7001 + 2 * (-10 - int(which))));
}

// A path as the tree names it: ASCII, '/' for '\'.
std::string Subject(LPCWSTR wide) {
  std::string name;
  for (; *wide != 0; ++wide) {
    name.push_back(*wide == L'\\' ? '/' : static_cast<char>(*wide));
  }
  return name;
}

Recorder::Open FileOf(HANDLE h) {
  const auto it = g_recorder->files.find(h);
  return it == g_recorder->files.end() ? Recorder::Open{Purpose::kOther, "a handle"} : it->second;
}

// The file's call other than its status query: it is no longer only opened and queried.
void Used(HANDLE h, bool write) {
  const auto it = g_recorder->files.find(h);
  if (it != g_recorder->files.end()) {
    it->second.refusable = false;
    it->second.written = it->second.written || write;
  }
}

HANDLE WINAPI OnCreateFile(LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                           DWORD disposition, DWORD flags, HANDLE model) {
  if (!Recording()) {
    return Real().CreateFileW(name, access, share, security, disposition, flags, model);
  }
  const std::string subject = Subject(name);
  const Purpose purpose = subject == "MSGSWEEP.CFG" ? Purpose::kConfig : Purpose::kMessage;
  if (Due(Call(Entry::kCreateFile, purpose, subject))) {
    return Fail(INVALID_HANDLE_VALUE);
  }
  const HANDLE h = Real().CreateFileW(name, access, share, security, disposition, flags, model);
  if (h != INVALID_HANDLE_VALUE) {
    g_recorder->files[h] = {purpose, subject};
  }
  return h;
}

// A read or write of a file through `transfer` (the real ReadFile or WriteFile). An
// injection that tears it lets `moved` bytes go, and the next transfer on the file fails.
template <typename Buffer, typename Transfer>
BOOL Transferred(Entry entry, Transfer transfer, HANDLE h, Buffer buffer, DWORD count, LPDWORD done,
                 LPOVERLAPPED at) {
  Recorder& r = *g_recorder;
  const Recorder::Open file = FileOf(h);
  Used(h, entry == Entry::kWriteFile);
  if (Due(Call(entry, file.purpose, file.subject))) {
    const Injection& injection = r.injection;
    if (injection.kind == Injection::Kind::kNothing) {
      *done = 0;
      return TRUE;
    }
    if (injection.kind == Injection::Kind::kFail || injection.moved >= count) {
      return Fail(FALSE);
    }
    const BOOL ok = transfer(h, buffer, injection.moved, done, at);
    r.pending = ok != 0 && *done > 0 ? h : nullptr;  // at the end of the file nothing is torn
    return ok;
  }
  if (r.pending == h) {
    r.pending = nullptr;
    return Fail(FALSE);
  }
  const BOOL ok = transfer(h, buffer, count, done, at);
  r.calls.back().moved = ok != 0 ? *done : 0;
  return ok;
}

BOOL WINAPI OnReadFile(HANDLE h, LPVOID into, DWORD count, LPDWORD done, LPOVERLAPPED at) {
  if (!Recording()) {
    return Real().ReadFile(h, into, count, done, at);
  }
  return Transferred(Entry::kReadFile, Real().ReadFile, h, into, count, done, at);
}

// Standard output is the captured console: every byte taken at once.
BOOL WINAPI OnWriteFile(HANDLE h, LPCVOID from, DWORD count, LPDWORD done, LPOVERLAPPED at) {
  if (!Recording()) {
    return Real().WriteFile(h, from, count, done, at);
  }
  if (h != StandardHandle(STD_OUTPUT_HANDLE)) {
    return Transferred(Entry::kWriteFile, Real().WriteFile, h, from, count, done, at);
  }
  Recorder& r = *g_recorder;
  const std::string bytes(static_cast<const char*>(from), count);
  if (Due(Call(Entry::kWriteFile, Purpose::kConsole, "standard output", bytes))) {
    if (r.injection.kind == Injection::Kind::kFail) {
      return Fail(FALSE);
    }
    const DWORD moved = r.injection.kind == Injection::Kind::kTorn ? r.injection.moved : 0;
    r.console += bytes.substr(0, moved);
    *done = moved;
    return TRUE;
  }
  r.console += bytes;
  *done = count;
  return TRUE;
}

BOOL WINAPI OnCloseHandle(HANDLE h) {
  if (g_recorder == nullptr) {
    return Real().CloseHandle(h);
  }
  const Recorder::Open file = FileOf(h);
  g_recorder->files.erase(h);
  if (!g_recorder->recording) {
    return Real().CloseHandle(h);
  }
  const bool due =
      Due(Call(Entry::kCloseHandle, file.purpose, file.subject, "", file.refusable, file.written));
  const BOOL closed = Real().CloseHandle(h);  // the handle is gone whatever the close reports
  return due ? Fail(FALSE) : closed;
}

DWORD WINAPI OnGetFileType(HANDLE h) {
  if (!Recording()) {
    return Real().GetFileType(h);
  }
  const Recorder::Open file = FileOf(h);
  if (Due(Call(Entry::kGetFileType, file.purpose, file.subject))) {
    return Fail(DWORD{FILE_TYPE_UNKNOWN});
  }
  return Real().GetFileType(h);
}

BOOL WINAPI OnGetFileInformation(HANDLE h, LPBY_HANDLE_FILE_INFORMATION info) {
  if (!Recording()) {
    return Real().GetFileInformationByHandle(h, info);
  }
  const Recorder::Open file = FileOf(h);
  if (Due(Call(Entry::kGetFileInformation, file.purpose, file.subject))) {
    return Fail(FALSE);
  }
  const auto it = g_recorder->files.find(h);
  if (it != g_recorder->files.end()) {
    it->second.refusable = true;
  }
  return Real().GetFileInformationByHandle(h, info);
}

BOOL WINAPI OnSetFilePointer(HANDLE h, LARGE_INTEGER distance, PLARGE_INTEGER at, DWORD method) {
  if (Recording()) {
    const Recorder::Open file = FileOf(h);
    if (Due(Call(Entry::kSetFilePointer, file.purpose, file.subject))) {
      return Fail(FALSE);
    }
  }
  return Real().SetFilePointerEx(h, distance, at, method);
}

BOOL WINAPI OnSetEndOfFile(HANDLE h) {
  if (Recording()) {
    const Recorder::Open file = FileOf(h);
    Used(h, true);
    if (Due(Call(Entry::kSetEndOfFile, file.purpose, file.subject))) {
      return Fail(FALSE);
    }
  }
  return Real().SetEndOfFile(h);
}

BOOL WINAPI OnGetFileSize(HANDLE h, PLARGE_INTEGER size) {
  if (Recording()) {
    const Recorder::Open file = FileOf(h);
    if (Due(Call(Entry::kGetFileSize, file.purpose, file.subject))) {
      return Fail(FALSE);
    }
  }
  return Real().GetFileSizeEx(h, size);
}

DWORD WINAPI OnGetFileAttributes(LPCWSTR name) {
  if (Recording() && Due(Call(Entry::kGetFileAttributes, Purpose::kDirectory, Subject(name)))) {
    return Fail(INVALID_FILE_ATTRIBUTES);
  }
  return Real().GetFileAttributesW(name);
}

HANDLE WINAPI OnFindFirst(LPCWSTR spec, FINDEX_INFO_LEVELS level, LPVOID data,
                          FINDEX_SEARCH_OPS search, LPVOID filter, DWORD flags) {
  if (!Recording()) {
    return Real().FindFirstFileExW(spec, level, data, search, filter, flags);
  }
  std::string folder = Subject(spec);
  folder.pop_back();  // the "*" that lists it whole
  g_recorder->directory = folder;
  if (Due(Call(Entry::kFindFirst, Purpose::kDirectory, folder))) {
    return Fail(INVALID_HANDLE_VALUE);
  }
  const HANDLE find = Real().FindFirstFileExW(spec, level, data, search, filter, flags);
  if (find != INVALID_HANDLE_VALUE) {
    g_recorder->finds.insert(find);
  }
  return find;
}

BOOL WINAPI OnFindNext(HANDLE find, LPWIN32_FIND_DATAW data) {
  if (Recording() && Due(Call(Entry::kFindNext, Purpose::kDirectory, g_recorder->directory))) {
    return Fail(FALSE);
  }
  return Real().FindNextFileW(find, data);
}

BOOL WINAPI OnFindClose(HANDLE find) {
  if (g_recorder == nullptr) {
    return Real().FindClose(find);
  }
  g_recorder->finds.erase(find);
  const bool due =
      Recording() && Due(Call(Entry::kFindClose, Purpose::kDirectory, g_recorder->directory));
  const BOOL closed = Real().FindClose(find);
  return due ? Fail(FALSE) : closed;
}

HANDLE WINAPI OnGetStdHandle(DWORD which) {
  if (!Recording()) {
    return Real().GetStdHandle(which);
  }
  const Purpose purpose = g_recorder->started ? Purpose::kConsole : Purpose::kStart;
  if (Due(Call(Entry::kGetStdHandle, purpose, "standard handle"))) {
    return Fail(INVALID_HANDLE_VALUE);
  }
  return StandardHandle(which);
}

// The calls of the console's mode, the key wait and the break setting: none comes in a
// run that ends normally, but should one come, the sweep counts it as a call it has no
// errors for.
BOOL WINAPI OnGetConsoleMode(HANDLE console, LPDWORD mode) {
  if (Recording() && Due(Call(Entry::kGetConsoleMode, Purpose::kConsole, "console"))) {
    return Fail(FALSE);
  }
  return Real().GetConsoleMode(console, mode);
}

BOOL WINAPI OnSetConsoleMode(HANDLE console, DWORD mode) {
  if (Recording() && Due(Call(Entry::kSetConsoleMode, Purpose::kConsole, "console"))) {
    return Fail(FALSE);
  }
  return Real().SetConsoleMode(console, mode);
}

BOOL WINAPI OnFlushConsoleInput(HANDLE console) {
  if (Recording() && Due(Call(Entry::kFlushConsoleInput, Purpose::kConsole, "console"))) {
    return Fail(FALSE);
  }
  return Real().FlushConsoleInputBuffer(console);
}

BOOL WINAPI OnReadConsoleInput(HANDLE console, PINPUT_RECORD events, DWORD count, LPDWORD read) {
  if (Recording() && Due(Call(Entry::kReadConsoleInput, Purpose::kConsole, "console"))) {
    return Fail(FALSE);
  }
  return Real().ReadConsoleInputW(console, events, count, read);
}

BOOL WINAPI OnSetConsoleCtrlHandler(PHANDLER_ROUTINE handler, BOOL add) {
  if (Recording() && Due(Call(Entry::kSetConsoleCtrlHandler, Purpose::kConsole, "console"))) {
    return Fail(FALSE);
  }
  return Real().SetConsoleCtrlHandler(handler, add);
}

// The error mode's calls have no failure to report: they are recorded, never failed.
UINT WINAPI OnGetErrorMode() {
  if (Recording()) {
    g_recorder->calls.emplace_back(Entry::kGetErrorMode, Purpose::kStart, "error mode");
  }
  return Real().GetErrorMode();
}

UINT WINAPI OnSetErrorMode(UINT mode) {
  if (Recording()) {
    g_recorder->calls.emplace_back(Entry::kSetErrorMode, Purpose::kStart, "error mode");
  }
  return Real().SetErrorMode(mode);
}

// The file services over the host, counting the entries the search finds.
class CountingDos final : public FaultyDos {
 public:
  using FaultyDos::FaultyDos;

  platform::Reply FindFirst(const std::uint8_t* spec, std::uint16_t attribute) override {
    return Counted(FaultyDos::FindFirst(spec, attribute));
  }
  platform::Reply FindNext() override { return Counted(FaultyDos::FindNext()); }

 private:
  static platform::Reply Counted(const platform::Reply& reply) {
    if (reply.Ok() && g_recorder != nullptr) {
      ++g_recorder->found;
    }
    return reply;
  }
};

struct Outcome {
  std::vector<Call> calls;
  std::string console;
  bool ended = false;
  int exit_code = -1;
  std::size_t handles_left = 0;  // files and find handles open after the host has gone
};

// One whole run in the current directory over the Win32 host, every call through
// `recorder`.
Outcome RunSweep(Recorder& recorder) {
  Outcome outcome;
  g_recorder = &recorder;
  {
    Win32CallTable guard;
    platform::Win32Calls& table = guard.table();
    table.CreateFileW = OnCreateFile;
    table.ReadFile = OnReadFile;
    table.WriteFile = OnWriteFile;
    table.SetFilePointerEx = OnSetFilePointer;
    table.SetEndOfFile = OnSetEndOfFile;
    table.CloseHandle = OnCloseHandle;
    table.GetFileType = OnGetFileType;
    table.GetFileInformationByHandle = OnGetFileInformation;
    table.GetFileSizeEx = OnGetFileSize;
    table.GetFileAttributesW = OnGetFileAttributes;
    table.FindFirstFileExW = OnFindFirst;
    table.FindNextFileW = OnFindNext;
    table.FindClose = OnFindClose;
    table.GetStdHandle = OnGetStdHandle;
    table.GetConsoleMode = OnGetConsoleMode;
    table.SetConsoleMode = OnSetConsoleMode;
    table.FlushConsoleInputBuffer = OnFlushConsoleInput;
    table.ReadConsoleInputW = OnReadConsoleInput;
    table.SetConsoleCtrlHandler = OnSetConsoleCtrlHandler;
    table.GetErrorMode = OnGetErrorMode;
    table.SetErrorMode = OnSetErrorMode;
    {
      platform::Win32Dos host;
      recorder.started = true;
      CountingDos dos(host);  // passes every request on; ends the run without ending the process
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
  outcome.handles_left = recorder.files.size() + recorder.finds.size();
  return outcome;
}

using K = Effect::Kind;
using IK = Injection::Kind;

struct Case {
  Injection injection;
  Effect effect;
};

Case As(DWORD err, Effect::Kind kind, std::uint8_t number = 0) {
  return {{IK::kFail, err, 0, false}, {kind, number, 0}};
}
Case Device(DWORD err, std::uint8_t number, std::uint16_t line) {
  return {{IK::kFail, err, 0, false}, {K::kDevice, number, line}};
}
Case Torn(DWORD err, DWORD moved, Effect effect) {
  return {{IK::kTorn, err, moved, false}, effect};
}
Case Nothing(Effect::Kind kind) { return {{IK::kNothing, 0, 0, false}, {kind, 0, 0}}; }

// The errors a Windows file system or a redirector gives, every one at every call.
constexpr DWORD kErrors[] = {
    ERROR_ACCESS_DENIED,
    ERROR_SHARING_VIOLATION,
    ERROR_LOCK_VIOLATION,
    ERROR_DISK_FULL,
    ERROR_HANDLE_DISK_FULL,
    ERROR_NOT_READY,
    ERROR_CRC,
    ERROR_SECTOR_NOT_FOUND,
    ERROR_GEN_FAILURE,
    ERROR_WRITE_PROTECT,
    ERROR_WRITE_FAULT,
    ERROR_READ_FAULT,
    ERROR_NETNAME_DELETED,
    ERROR_UNEXP_NET_ERR,
    ERROR_BAD_NETPATH,
    ERROR_DEV_NOT_EXIST,
    ERROR_INVALID_HANDLE,
    ERROR_NOT_ENOUGH_MEMORY,
    ERROR_OUTOFMEMORY,
    ERROR_TOO_MANY_OPEN_FILES,
    ERROR_FILE_NOT_FOUND,
    ERROR_PATH_NOT_FOUND,
    ERROR_NO_MORE_FILES,
    ERROR_BAD_NET_NAME,
    ERROR_NETWORK_UNREACHABLE,
    ERROR_SEM_TIMEOUT,
};

// The errors of a device that has gone for good: a drive no longer ready, a share that
// dropped, a server that cannot be reached.
constexpr DWORD kGone[] = {ERROR_NOT_READY,   ERROR_NETNAME_DELETED,     ERROR_UNEXP_NET_ERR,
                           ERROR_BAD_NETPATH, ERROR_NETWORK_UNREACHABLE, ERROR_DEV_NOT_EXIST,
                           ERROR_SEM_TIMEOUT};

// The device failure each error is, as the manual's table of reports gives it on Windows;
// 0 for an ordinary failure. A sharing or lock violation is one only on a file already
// open: at an open it is the file held elsewhere.
std::uint8_t DeviceOf(DWORD err, bool open_file) {
  switch (err) {
    case ERROR_NOT_READY:
      return 71;
    case ERROR_WRITE_PROTECT:
      return 70;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return open_file ? 70 : 0;
    case ERROR_WRITE_FAULT:
      return 25;
    case ERROR_DEV_NOT_EXIST:
    case ERROR_BAD_NETPATH:  // a share that dropped, a server gone
    case ERROR_BAD_NET_NAME:
    case ERROR_NETWORK_UNREACHABLE:
      return 68;
    case ERROR_CRC:
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_GEN_FAILURE:
    case ERROR_READ_FAULT:
    case ERROR_NETNAME_DELETED:
    case ERROR_UNEXP_NET_ERR:
    case ERROR_SEM_TIMEOUT:
      return 57;
    default:
      return 0;
  }
}

// Where a failure can only be a device failure: its own, else 57.
std::uint8_t DeviceElse57(DWORD err, bool open_file) {
  const std::uint8_t number = DeviceOf(err, open_file);
  return number != 0 ? number : 57;
}

bool NoMemory(DWORD err) { return err == ERROR_NOT_ENOUGH_MEMORY || err == ERROR_OUTOFMEMORY; }

// The open of MSGSWEEP.CFG, for reading: a device failure; else what its DOS code makes of
// it: not found, no handle free (and the odd codes an open never means) the current
// directory; a path not found 76; a sharing or lock violation 70; any other refusal 75.
Case ConfigOpen(DWORD err) {
  if (const std::uint8_t number = DeviceOf(err, false); number != 0) {
    return Device(err, number, 2);
  }
  switch (err) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_TOO_MANY_OPEN_FILES:
    case ERROR_INVALID_HANDLE:
    case ERROR_NO_MORE_FILES:
      return As(err, K::kNoConfig);
    case ERROR_PATH_NOT_FOUND:
      return As(err, K::kConfigError, 76);
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return As(err, K::kConfigError, 70);
    default:
      return As(err, K::kConfigError, 75);
  }
}

// No memory (7) or no handle free (67) at a message's open or at the search: the run ends.
std::optional<Case> OutOfResources(DWORD err) {
  if (NoMemory(err)) {
    return Device(err, 7, 2);
  }
  if (err == ERROR_TOO_MANY_OPEN_FILES) {
    return Device(err, 67, 2);
  }
  return std::nullopt;
}

// The open of a message, for reading and writing.
Case MessageOpen(DWORD err) {
  if (err == ERROR_WRITE_PROTECT) {
    return As(err, K::kWriteProtect);
  }
  if (const std::uint8_t number = DeviceOf(err, false); number != 0) {
    return Device(err, number, 2);
  }
  return OutOfResources(err).value_or(As(err, K::kSkip));  // gone, held elsewhere, refused
}

// Every error and short transfer the call meets, and what each must become.
std::vector<Case> CasesOf(const Call& call) {
  using E = Entry;
  using P = Purpose;
  const E e = call.entry;
  const P p = call.purpose;
  std::vector<Case> cases;
  const auto each = [&](auto rule) {
    for (const DWORD err : kErrors) {
      cases.push_back(rule(err));
    }
  };
  const auto device_or = [](std::uint16_t line, Effect::Kind otherwise, std::uint8_t number = 0) {
    return [=](DWORD err) {
      const std::uint8_t device = DeviceOf(err, true);
      return device != 0 ? Device(err, device, line) : As(err, otherwise, number);
    };
  };
  const bool query = e == E::kGetFileType || e == E::kGetFileInformation;
  if (e == E::kGetErrorMode || e == E::kSetErrorMode) {
    return cases;  // no failure to report
  }
  if (p == P::kConfig && e == E::kCreateFile) {
    each(ConfigOpen);
  } else if (p == P::kConfig && query) {
    each([](DWORD err) {
      return NoMemory(err) ? As(err, K::kConfigError, 75) : Device(err, DeviceElse57(err, true), 2);
    });
  } else if (p == P::kConfig && e == E::kReadFile) {
    each(device_or(2, K::kConfigError, 75));
  } else if (e == E::kCloseHandle && call.rewrite) {
    // A close that fails after a rewrite has lost that write, whatever the error: a device
    // failure of the close, reported after the message's line.
    each([](DWORD err) { return Device(err, DeviceElse57(err, true), 2); });
  } else if (e == E::kCloseHandle && (p == P::kConfig || p == P::kMessage) && !call.refusal) {
    each(device_or(2, K::kSame));  // nothing written, nothing lost: only a device failure
  } else if (e == E::kCloseHandle) {
    each([](DWORD err) { return As(err, K::kSame); });  // a file refused at its open
  } else if (p == P::kMessage && e == E::kCreateFile) {
    each(MessageOpen);
  } else if (p == P::kMessage && query) {
    // Never a refusal: a failed query is no memory (7) or a device failure.
    each([](DWORD err) {
      return NoMemory(err) ? Device(err, 7, 2) : Device(err, DeviceElse57(err, true), 2);
    });
  } else if (p == P::kMessage && e == E::kReadFile) {
    each(device_or(1090, K::kSkip));
    cases.push_back(As(ERROR_HANDLE_EOF, K::kSkip));  // the file ends early
    cases.push_back(As(ERROR_BROKEN_PIPE, K::kSkip));
    cases.push_back(Nothing(K::kSkip));
    if (call.moved > 95) {  // torn reads: a part comes, then the rest fails
      cases.push_back(Torn(ERROR_CRC, 95, {K::kDevice, 57, 1090}));
      cases.push_back(Torn(ERROR_NETNAME_DELETED, 95, {K::kDevice, 57, 1090}));
      cases.push_back(Torn(ERROR_HANDLE_EOF, 95, {K::kSkip, 0, 0}));
      cases.push_back(Torn(ERROR_ACCESS_DENIED, 95, {K::kSkip, 0, 0}));
    }
  } else if (p == P::kMessage && e == E::kWriteFile) {
    each(device_or(1090, K::kWriteFailed));
    cases.push_back(As(ERROR_BROKEN_PIPE, K::kWriteFailed));
    cases.push_back(As(ERROR_NO_DATA, K::kWriteFailed));
    cases.push_back(Nothing(K::kWriteFailed));  // a write of no byte: the disk is full
    // Torn writes: a part goes, then the disk is full, or the device fails.
    for (const DWORD moved : {1, 95, 186, 187, 189}) {
      cases.push_back(Torn(ERROR_DISK_FULL, moved, {K::kWriteFailed, 0, 0}));
      cases.push_back(Torn(ERROR_HANDLE_DISK_FULL, moved, {K::kWriteFailed, 0, 0}));
      cases.push_back(Torn(ERROR_WRITE_FAULT, moved, {K::kDevice, 25, 1090}));
    }
  } else if (e == E::kFindFirst) {
    // A folder on a network path or share that cannot be found is a folder not found. No
    // handle free or no memory ends the run with 67 or 7, as at a message's open.
    each([](DWORD err) {
      const bool missing = err == ERROR_BAD_NETPATH || err == ERROR_BAD_NET_NAME;
      const std::uint8_t device = missing ? 0 : DeviceOf(err, false);
      if (device != 0) {
        return Device(err, device, 2);
      }
      return OutOfResources(err).value_or(As(err, K::kFindsNothing));
    });
  } else if (e == E::kFindNext) {
    // A listing that ends early: no more files is its end; no handle free or no memory 67
    // or 7, as at its start; any other failure is the device's, 57 where it has none.
    each([](DWORD err) {
      if (err == ERROR_NO_MORE_FILES) {
        return As(err, K::kSearchEnds);
      }
      return OutOfResources(err).value_or(Device(err, DeviceElse57(err, false), 2));
    });
  } else if (e == E::kFindClose) {
    each([](DWORD err) { return As(err, K::kSame); });
  } else if (p == P::kConsole && (e == E::kWriteFile || e == E::kGetStdHandle)) {
    // A console line that cannot be written is dropped; the run goes on.
    each([](DWORD err) { return As(err, K::kLineLost); });
    cases.push_back(As(ERROR_BROKEN_PIPE, K::kLineLost));
    cases.push_back(As(ERROR_NO_DATA, K::kLineLost));
    if (e == E::kWriteFile) {
      cases.push_back(Nothing(K::kLineLost));
      if (call.bytes.size() > 5) {
        cases.push_back(Torn(ERROR_SUCCESS, 5, {K::kSame, 0, 0}));  // the rest follows
      }
    }
  } else if (p == P::kStart && e == E::kGetStdHandle) {
    each([](DWORD err) { return As(err, K::kSame); });  // the run uses no standard handle
  }
  return cases;
}

std::string ErrorName(DWORD err) {
  switch (err) {
#define MSGSWEEP_ERROR(name) \
  case name:                 \
    return #name;
    MSGSWEEP_ERROR(ERROR_SUCCESS)
    MSGSWEEP_ERROR(ERROR_ACCESS_DENIED)
    MSGSWEEP_ERROR(ERROR_SHARING_VIOLATION)
    MSGSWEEP_ERROR(ERROR_LOCK_VIOLATION)
    MSGSWEEP_ERROR(ERROR_DISK_FULL)
    MSGSWEEP_ERROR(ERROR_HANDLE_DISK_FULL)
    MSGSWEEP_ERROR(ERROR_NOT_READY)
    MSGSWEEP_ERROR(ERROR_CRC)
    MSGSWEEP_ERROR(ERROR_SECTOR_NOT_FOUND)
    MSGSWEEP_ERROR(ERROR_GEN_FAILURE)
    MSGSWEEP_ERROR(ERROR_WRITE_PROTECT)
    MSGSWEEP_ERROR(ERROR_WRITE_FAULT)
    MSGSWEEP_ERROR(ERROR_READ_FAULT)
    MSGSWEEP_ERROR(ERROR_NETNAME_DELETED)
    MSGSWEEP_ERROR(ERROR_UNEXP_NET_ERR)
    MSGSWEEP_ERROR(ERROR_BAD_NETPATH)
    MSGSWEEP_ERROR(ERROR_DEV_NOT_EXIST)
    MSGSWEEP_ERROR(ERROR_INVALID_HANDLE)
    MSGSWEEP_ERROR(ERROR_NOT_ENOUGH_MEMORY)
    MSGSWEEP_ERROR(ERROR_OUTOFMEMORY)
    MSGSWEEP_ERROR(ERROR_TOO_MANY_OPEN_FILES)
    MSGSWEEP_ERROR(ERROR_FILE_NOT_FOUND)
    MSGSWEEP_ERROR(ERROR_PATH_NOT_FOUND)
    MSGSWEEP_ERROR(ERROR_NO_MORE_FILES)
    MSGSWEEP_ERROR(ERROR_HANDLE_EOF)
    MSGSWEEP_ERROR(ERROR_BROKEN_PIPE)
    MSGSWEEP_ERROR(ERROR_NO_DATA)
    MSGSWEEP_ERROR(ERROR_BAD_NET_NAME)
    MSGSWEEP_ERROR(ERROR_NETWORK_UNREACHABLE)
    MSGSWEEP_ERROR(ERROR_SEM_TIMEOUT)
#undef MSGSWEEP_ERROR
    default:
      return std::to_string(err);
  }
}

std::string Describe(std::size_t k, const Call& call) {
  return "call " + std::to_string(k) + " " + EntryName(call.entry) + " (" +
         PurposeName(call.purpose) + " " + call.subject + (call.refusal ? ", refused" : "") +
         (call.rewrite ? ", after a rewrite" : "") + ")";
}

std::string DescribeInjection(const Injection& injection) {
  switch (injection.kind) {
    case IK::kFail:
      return (injection.gone ? " gone with " : " failing with ") + ErrorName(injection.err);
    case IK::kTorn:
      return " moving " + std::to_string(injection.moved) + " bytes, then " +
             ErrorName(injection.err);
    case IK::kNothing:
      return " moving nothing";
  }
  return "";
}

// The tree and console that the clean run's log says a faulted run leaves.
class Oracle final : public SweepOracle<Call> {
 public:
  using SweepOracle::SweepOracle;

 private:
  bool WritesConsole(const Call& call) const override {
    return call.purpose == Purpose::kConsole && call.entry == Entry::kWriteFile;
  }

  bool Rewrites(const Call& call) const override {
    return call.entry == Entry::kWriteFile && call.purpose == Purpose::kMessage;
  }

  // Before the first entry found, the search's start itself fails: nothing found.
  bool FoundNothing(std::size_t k) const override { return clean_[k].found == 0; }
};

// The reference with a directory named like a message as well.
void BuildTree(const TempTree& tree) {
  BuildReference(tree);
  tree.Mkdir("net/D.MSG");
}

// Puts back every file that differs from `reference`.
void Restore(const TempTree& tree, const Tree& reference) {
  for (const auto& [name, bytes] : tree.Snapshot()) {
    if (bytes != reference.at(name)) {
      tree.Write(name, reference.at(name));
    }
  }
}

// The calls each instance of the sweep fails; together, every call of a run.
enum class Group : std::uint8_t {
  kStart,
  kConsole,
  kConfig,
  kListing,
  kOpens,
  kQueries,
  kReads,
  kWrites,
  kCloses,
};

Group GroupOf(const Call& call) {
  switch (call.purpose) {
    case Purpose::kConfig:
      return Group::kConfig;
    case Purpose::kDirectory:
      return Group::kListing;
    case Purpose::kConsole:
      return Group::kConsole;
    case Purpose::kStart:
    case Purpose::kOther:
      return Group::kStart;
    case Purpose::kMessage:
      break;
  }
  switch (call.entry) {
    case Entry::kCreateFile:
      return Group::kOpens;
    case Entry::kReadFile:
      return Group::kReads;
    case Entry::kWriteFile:
      return Group::kWrites;
    case Entry::kCloseHandle:
      return Group::kCloses;
    default:
      return Group::kQueries;
  }
}

struct SweepCase {
  const char* name;
  Group group;
  bool gone;  // the device goes away at the call, for good
};

class Win32CallSweep : public testing::TestWithParam<SweepCase> {
 protected:
  // Returns the number of faults injected.
  int Run() {
    const SweepCase& param = GetParam();
    TempTree tree;
    BuildTree(tree);
    const Tree reference = tree.Snapshot();
    Recorder clean_recorder;
    const Outcome clean = RunSweep(clean_recorder);
    const Tree swept = tree.Snapshot();
    EXPECT_NE(reference, swept);
    EXPECT_TRUE(clean.console.ends_with(kEndOfScan)) << clean.console;
    EXPECT_EQ(clean.handles_left, 0u);
    const Oracle oracle(clean.calls, reference, swept);
    const std::size_t listing = oracle.IndexOf(Entry::kFindFirst, "net/");

    int faults = 0;
    for (std::size_t k = 0; k < clean.calls.size(); ++k) {
      const Call& call = clean.calls[k];
      std::vector<Case> cases = CasesOf(call);
      const bool cannot_fail =
          call.entry == Entry::kGetErrorMode || call.entry == Entry::kSetErrorMode;
      if (cases.empty() && !cannot_fail) {
        Violation("a call this sweep has no errors for", Describe(k, call));
      }
      if (GroupOf(call) != param.group) {
        continue;
      }
      if (param.gone) {
        if (!OnTheDisk(call.purpose)) {
          continue;
        }
        std::vector<Case> gone;
        for (const DWORD err : kGone) {
          for (const Case& c : cases) {
            if (c.injection.kind == IK::kFail && c.injection.err == err) {
              gone.push_back(c);
              gone.back().injection.gone = true;
            }
          }
        }
        cases = gone;
      }
      for (const Case& c : cases) {
        ++faults;
        const std::string context = Describe(k, call) + DescribeInjection(c.injection);
        Restore(tree, reference);
        Recorder recorder;
        recorder.fail_at = k;
        recorder.injection = c.injection;
        const Outcome run = RunSweep(recorder);
        const Tree after = tree.Snapshot();
        Check(run, after, clean, reference, k, context);
        const Oracle::Expected expected = oracle.For(k, c.effect, c.injection.moved);
        if (!param.gone) {
          CheckExpected(run, after, expected, context);
        } else {
          CheckNeverAllWell(run, after, swept, expected, c, k <= listing, context);
        }
        Recorder afterwards;
        RunSweep(afterwards);
        if (tree.Snapshot() != swept) {
          Violation("a clean run afterwards does not leave the swept tree", context);
        }
      }
    }
    std::printf("%s: %zu calls, %d faults, %d violations\n", param.name, clean.calls.size(), faults,
                violations_);
    return faults;
  }

  int violations_ = 0;

 private:
  void Violation(const std::string& what, const std::string& context) {
    ++violations_;
    ADD_FAILURE() << context << ": " << what;
  }

  // What every faulted run keeps to.
  void Check(const Outcome& run, const Tree& after, const Outcome& clean, const Tree& reference,
             std::size_t k, const std::string& context) {
    if (run.calls.size() <= k || run.calls[k].entry != clean.calls[k].entry ||
        run.calls[k].subject != clean.calls[k].subject) {
      Violation("the run took another course before the fault", context);
      return;
    }
    if (!run.ended || run.exit_code != 0) {
      Violation("the run did not end with code 0", context);
    }
    if (run.handles_left != 0) {
      Violation(std::to_string(run.handles_left) + " handles left open", context);
    }
    for (const std::string& broken : BrokenInvariants(reference, after, run.console)) {
      Violation(broken, context);
    }
  }

  // A single fault: the console and the tree exactly as the fault explains.
  void CheckExpected(const Outcome& run, const Tree& after, const Oracle::Expected& expected,
                     const std::string& context) {
    if (run.console != expected.console) {
      Violation(ConsoleMismatch(run.console, expected.console), context);
    }
    for (const auto& [name, bytes] : expected.tree) {
      const auto it = after.find(name);
      if (it != after.end() && it->second != bytes) {
        Violation(name + " is not what the fault explains", context);
      }
    }
  }

  // The device gone for good from the call on: a fault that ends the run at once ends it
  // as the single fault does; any other leaves the run to meet the device again, and it
  // must then say so. It may end as if all was well only with all its work done; with
  // "** No Files **" only when the folder itself could not be listed.
  void CheckNeverAllWell(const Outcome& run, const Tree& after, const Tree& swept,
                         const Oracle::Expected& single, const Case& c, bool before_listing,
                         const std::string& context) {
    const K kind = c.effect.kind;
    if (kind == K::kDevice || kind == K::kConfigError || kind == K::kFindsNothing) {
      if (run.console != single.console) {
        Violation(ConsoleMismatch(run.console, single.console), context);
      }
      return;
    }
    const bool said = run.console.find("Unexpected Error") != std::string::npos ||
                      run.console.find("Write failed #") != std::string::npos;
    const bool nothing_listed = run.console.ends_with(kNoFiles) && before_listing;
    if (!said && !nothing_listed && after != swept) {
      Violation("ended as if all was well with its work undone:\n" +
                    ::testing::PrintToString(run.console),
                context);
    }
  }
};

TEST_P(Win32CallSweep, EveryErrorAtEveryCallIsAccountedFor) {
  const int faults = Run();
  EXPECT_GT(faults, 0);
  EXPECT_EQ(violations_, 0);
}

const SweepCase kSweeps[] = {
    {"Start", Group::kStart, false},          {"Console", Group::kConsole, false},
    {"Configuration", Group::kConfig, false}, {"Listing", Group::kListing, false},
    {"Opens", Group::kOpens, false},          {"Queries", Group::kQueries, false},
    {"Reads", Group::kReads, false},          {"Writes", Group::kWrites, false},
    {"Closes", Group::kCloses, false},        {"ConfigurationGone", Group::kConfig, true},
    {"ListingGone", Group::kListing, true},   {"OpensGone", Group::kOpens, true},
    {"QueriesGone", Group::kQueries, true},   {"ReadsGone", Group::kReads, true},
    {"WritesGone", Group::kWrites, true},     {"ClosesGone", Group::kCloses, true},
};

INSTANTIATE_TEST_SUITE_P(Calls, Win32CallSweep, testing::ValuesIn(kSweeps), CaseName{});

}  // namespace
}  // namespace testsupport
