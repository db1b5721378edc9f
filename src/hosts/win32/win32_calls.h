// The Win32 calls the host makes, as one table of function pointers: every file, folder,
// console and error-mode call goes through it, and a test may put its own entry in place
// of any of them to make a call fail as a disk, a redirector or a console would.
// SPDX-License-Identifier: MIT
#pragma once

#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace platform {

struct Win32Calls {
  // Files.
  HANDLE(WINAPI* CreateFileW)
  (LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security, DWORD disposition,
   DWORD flags, HANDLE template_file);
  BOOL(WINAPI* ReadFile)(HANDLE file, LPVOID into, DWORD count, LPDWORD moved, LPOVERLAPPED at);
  BOOL(WINAPI* WriteFile)
  (HANDLE file, LPCVOID from, DWORD count, LPDWORD moved, LPOVERLAPPED at);
  BOOL(WINAPI* SetFilePointerEx)
  (HANDLE file, LARGE_INTEGER distance, PLARGE_INTEGER at, DWORD method);
  BOOL(WINAPI* SetEndOfFile)(HANDLE file);
  BOOL(WINAPI* CloseHandle)(HANDLE object);
  DWORD(WINAPI* GetFileType)(HANDLE file);
  BOOL(WINAPI* GetFileInformationByHandle)(HANDLE file, LPBY_HANDLE_FILE_INFORMATION info);
  BOOL(WINAPI* GetFileSizeEx)(HANDLE file, PLARGE_INTEGER size);
  DWORD(WINAPI* GetFileAttributesW)(LPCWSTR name);
  // Folders.
  HANDLE(WINAPI* FindFirstFileExW)
  (LPCWSTR spec, FINDEX_INFO_LEVELS level, LPVOID data, FINDEX_SEARCH_OPS search, LPVOID filter,
   DWORD flags);
  BOOL(WINAPI* FindNextFileW)(HANDLE find, LPWIN32_FIND_DATAW data);
  BOOL(WINAPI* FindClose)(HANDLE find);
  // The console.
  HANDLE(WINAPI* GetStdHandle)(DWORD which);
  BOOL(WINAPI* GetConsoleMode)(HANDLE console, LPDWORD mode);
  BOOL(WINAPI* SetConsoleMode)(HANDLE console, DWORD mode);
  BOOL(WINAPI* FlushConsoleInputBuffer)(HANDLE console);
  BOOL(WINAPI* ReadConsoleInputW)(HANDLE console, PINPUT_RECORD events, DWORD count, LPDWORD read);
  BOOL(WINAPI* SetConsoleCtrlHandler)(PHANDLER_ROUTINE handler, BOOL add);
  // The process's error mode: whether a critical error puts up a dialog.
  UINT(WINAPI* GetErrorMode)();
  UINT(WINAPI* SetErrorMode)(UINT mode);
};

/// The table the host calls through; the real calls unless a test has replaced some.
Win32Calls& Calls();
/// The real calls, to put back what a test replaced.
const Win32Calls& RealCalls();

}  // namespace platform
