// msgsweep.exe end to end on Windows: the console bytes through a pipe, missing standard
// handles, a closed pipe, a drive-letter folder, and messages held, hidden or read-only.
// SPDX-License-Identifier: MIT
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <gtest/gtest.h>
#include <windows.h>

#include <array>
#include <string>
#include <string_view>
#include <thread>

#include "support/temp_tree.h"

namespace {

using namespace std::string_view_literals;
using testsupport::CountStripped;
using testsupport::Message;
using testsupport::TempTree;
using testsupport::WriteStuck;

constexpr std::string_view kHeader =
    "MSGSWEEP 1.0 (c) the msgsweep authors\r\n\r\nProcessing  ...\r\n\r\n"sv;

// The binary's path. A cross build names it by the build host's path, which Wine maps
// to a drive of its own.
std::wstring BinaryPath() {
  const std::string path = MSGSWEEP_BINARY;
  if (path.starts_with("/")) {
    using ToDos = WCHAR* (*)(const char*);
    const auto to_dos = reinterpret_cast<ToDos>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_dos_file_name")));
    if (to_dos != nullptr) {
      WCHAR* dos = to_dos(path.c_str());
      if (dos != nullptr) {
        std::wstring result(dos);
        ::HeapFree(::GetProcessHeap(), 0, dos);
        return result;
      }
    }
  }
  return std::wstring(path.begin(), path.end());
}

enum class Stream { kPipe, kNone, kPipeNobodyReads };

struct Options {
  Stream out = Stream::kPipe;
  Stream in_and_err = Stream::kPipe;
};

struct Result {
  std::string out;
  std::string err;
  DWORD code = ~DWORD{0};
};

std::string Drain(HANDLE from) {
  std::string bytes;
  std::array<char, 4096> chunk{};
  DWORD n = 0;
  while (::ReadFile(from, chunk.data(), chunk.size(), &n, nullptr) != 0 && n > 0) {
    bytes.append(chunk.data(), n);
  }
  ::CloseHandle(from);
  return bytes;
}

// Runs the binary in the current directory with standard input empty.
Result RunBinary(const Options& options = {}) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE out_read = nullptr;
  HANDLE out_write = nullptr;
  HANDLE err_read = nullptr;
  HANDLE err_write = nullptr;
  HANDLE in_read = nullptr;
  HANDLE in_write = nullptr;
  EXPECT_NE(::CreatePipe(&out_read, &out_write, &inherit, 0), 0);
  EXPECT_NE(::CreatePipe(&err_read, &err_write, &inherit, 0), 0);
  EXPECT_NE(::CreatePipe(&in_read, &in_write, &inherit, 0), 0);
  for (const HANDLE ours : {out_read, err_read, in_write}) {
    ::SetHandleInformation(ours, HANDLE_FLAG_INHERIT, 0);
  }
  ::CloseHandle(in_write);  // standard input at its end
  if (options.out == Stream::kPipeNobodyReads) {
    ::CloseHandle(out_read);
    out_read = nullptr;
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  const bool none = options.in_and_err == Stream::kNone;
  startup.hStdInput = none ? nullptr : in_read;
  startup.hStdOutput = options.out == Stream::kNone ? nullptr : out_write;
  startup.hStdError = none ? nullptr : err_write;
  std::wstring command = L"\"" + BinaryPath() + L"\"";
  PROCESS_INFORMATION child{};
  const BOOL started = ::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE,
                                        CREATE_NO_WINDOW, nullptr, nullptr, &startup, &child);
  for (const HANDLE theirs : {out_write, err_write, in_read}) {
    ::CloseHandle(theirs);
  }
  Result result;
  if (started == 0) {
    ADD_FAILURE() << "cannot start msgsweep.exe: error " << ::GetLastError();
    return result;
  }
  std::thread out_reader([&] {
    if (out_read != nullptr) {
      result.out = Drain(out_read);
    }
  });
  result.err = Drain(err_read);
  out_reader.join();
  if (::WaitForSingleObject(child.hProcess, 60000) != WAIT_OBJECT_0) {
    ::TerminateProcess(child.hProcess, 1);
    ADD_FAILURE() << "msgsweep.exe did not end within 60 s";
  }
  ::GetExitCodeProcess(child.hProcess, &result.code);
  ::CloseHandle(child.hThread);
  ::CloseHandle(child.hProcess);
  return result;
}

std::string Stripped(std::uint8_t low) {
  std::string bytes = Message(low);
  bytes[186] = static_cast<char>(low & 0xDF);
  return bytes;
}

// CR LF stays CR LF: the console is written with WriteFile, not the C runtime's text mode.
TEST(WindowsCli, ConsoleBytesThroughAPipeAreExact) {
  TempTree tree;
  WriteStuck(tree, 1);
  const Result r = RunBinary();
  EXPECT_EQ(r.out, std::string(kHeader) + "Stripping #1\r\n\r\nEnd of Scan \r\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.code, 0u);
  EXPECT_EQ(tree.Read("1.MSG"), Stripped(0x20));
}

TEST(WindowsCli, EmptyConfigurationGivesTheReportAndCodeZero) {
  TempTree tree;
  tree.Write("MSGSWEEP.CFG", "");
  const Result r = RunBinary();
  EXPECT_EQ(r.out, "\r\n Unexpected Error  62 at  2\r\n\r\n"sv);
  EXPECT_EQ(r.code, 0u);
}

// Without standard handles, or with an output pipe nobody reads, every message is still
// treated and no console line lands in one.
TEST(WindowsCli, MissingOrDeadStandardHandlesStillTreatEveryMessage) {
  const struct {
    const char* name;
    Options options;
  } kCases[] = {
      {"no handles at all", {Stream::kNone, Stream::kNone}},
      {"no output", {Stream::kNone, Stream::kPipe}},
      {"output nobody reads", {Stream::kPipeNobodyReads, Stream::kPipe}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TempTree tree;
    WriteStuck(tree, 50);
    const Result r = RunBinary(c.options);
    EXPECT_EQ(r.code, 0u);
    EXPECT_EQ(CountStripped(tree, 50), 50);
  }
}

// The configuration names the folder with its drive letter.
TEST(WindowsCli, SweepsAFolderNamedByDriveLetter) {
  TempTree tree;
  tree.Mkdir("NETMAIL");
  tree.Write("NETMAIL/7.MSG", Message(0x21));
  std::array<wchar_t, MAX_PATH> here{};
  const DWORD n = ::GetCurrentDirectoryW(MAX_PATH, here.data());
  ASSERT_GT(n, 2u);
  ASSERT_EQ(here[1], L':');
  const std::string folder = std::string(here.data(), here.data() + n) + "\\NETMAIL";
  tree.Write("MSGSWEEP.CFG", folder + "\r\n");
  const Result r = RunBinary();
  EXPECT_EQ(r.out, "MSGSWEEP 1.0 (c) the msgsweep authors\r\n\r\nProcessing " + folder +
                       "\\ ...\r\n\r\nStripping #7\r\n\r\nEnd of Scan \r\n");
  EXPECT_EQ(tree.Read("NETMAIL/7.MSG"), Stripped(0x21));
}

// A message another program holds open is left alone and the run goes on; so is a hidden
// one (never found) and a read-only one (refused).
TEST(WindowsCli, HeldHiddenAndReadOnlyMessagesAreLeftAlone) {
  TempTree tree;
  WriteStuck(tree, 4);
  const HANDLE held = ::CreateFileW(L"2.MSG", GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  ASSERT_NE(::SetFileAttributesW(L"4.MSG", FILE_ATTRIBUTE_READONLY), 0);
  const bool hidden = ::SetFileAttributesW(L"3.MSG", FILE_ATTRIBUTE_HIDDEN) != 0 &&
                      (::GetFileAttributesW(L"3.MSG") & FILE_ATTRIBUTE_HIDDEN) != 0;
  const Result r = RunBinary();
  ::CloseHandle(held);
  ::SetFileAttributesW(L"3.MSG", FILE_ATTRIBUTE_NORMAL);
  ::SetFileAttributesW(L"4.MSG", FILE_ATTRIBUTE_NORMAL);

  EXPECT_EQ(r.code, 0u);
  EXPECT_EQ(tree.Read("1.MSG"), Stripped(0x20));
  EXPECT_EQ(tree.Read("2.MSG"), Message(0x20));
  EXPECT_EQ(tree.Read("4.MSG"), Message(0x20));
  if (hidden) {
    EXPECT_EQ(tree.Read("3.MSG"), Message(0x20));
    EXPECT_EQ(r.out, std::string(kHeader) + "Stripping #1\r\n\r\nEnd of Scan \r\n");
  } else {
    EXPECT_EQ(tree.Read("3.MSG"), Stripped(0x20));  // no hidden attribute on this disk
  }
}

}  // namespace
