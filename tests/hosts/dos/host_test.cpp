// The DOS host through real INT 21h: console bytes, transfer area, search, handles, the
// INT 24h answer and its table, break setting, console test. Run as
//   DOSTEST [M.NN] [FAT]
// M.NN: the version DOS is set to report (DOSBox's VER SET); FAT: the current drive is a
// disk image that DOSBox's own FAT code serves, not a mounted host folder.
// SPDX-License-Identifier: MIT
#include <cstdint>
#include <span>

#include "cases.h"
#include "check.h"
#include "dos_calls.h"
#include "hosts/dos/critical_errors.h"
#include "hosts/dos/device_info.h"
#include "platform/limits.h"

namespace dostest {

Options g_options;

namespace {

using platform::Origin;
using platform::Reply;

const std::uint8_t* Name(const char* text) { return reinterpret_cast<const std::uint8_t*>(text); }

// A file of `size` bytes 0, 1, 2, ... (mod 251), closed again; false when it cannot be made.
bool MakeFile(platform::Dos& dos, const char* name, std::uint32_t size,
              std::uint16_t attribute = 0) {
  const Reply created = dos.Create(Name(name), attribute);
  if (created.error != 0 || created.Failed()) {
    return false;
  }
  const auto handle = static_cast<std::uint16_t>(created.value);
  std::uint8_t block[64];
  bool ok = true;
  for (std::uint32_t done = 0; done < size && ok;) {
    const std::uint16_t n = size - done < 64 ? static_cast<std::uint16_t>(size - done) : 64;
    for (std::uint16_t i = 0; i < n; ++i) {
      block[i] = static_cast<std::uint8_t>((done + i) % 251);
    }
    ok = dos.Write(handle, {block, n}).value == n;
    done += n;
  }
  dos.Close(handle);
  return ok;
}

void Version(Check& t) {
  if (g_options.version.major == 0) {
    t.Skip("no version given");
    return;
  }
  const platform::Version v = t.dos().GetVersion();
  t.Equal(v.major, g_options.version.major, "major version");
  t.Equal(v.minor, g_options.version.minor, "minor version");
}

// 06h writes every byte as given (0xFF never reaches it: the console writer blanks it,
// dosfile_test.cpp): seen through standard output moved to a file for the call.
void ConsoleBytes(Check& t) {
  platform::Dos& dos = t.dos();
  const Reply file = dos.Create(Name("HT\\OUT.DAT"), 0);
  if (!t.Equal(file.error, 0, "create")) {
    return;
  }
  const auto handle = static_cast<std::uint16_t>(file.value);
  const std::int32_t saved = Duplicate(1);
  t.That(saved >= 0 && ForceDuplicate(handle, 1), "standard output to the file");
  static const std::uint8_t kSent[] = {'A', 9, 'B', 7, 13, 10, 0, 0x80, 0xFE, 0x01, 0x7F, 26};
  const Reply sent = dos.ConsoleOut(kSent);
  const Reply empty = dos.ConsoleOut({});
  // A hard error met at a byte ends the write there, with the device failure.
  RaiseCriticalError(0x38, 0x0A);
  const Reply failed = dos.ConsoleOut(Text("ZZ"));
  ForceDuplicate(static_cast<std::uint16_t>(saved), 1);
  dos.Close(static_cast<std::uint16_t>(saved));
  t.That(sent.error == 0 && !sent.Failed() && !empty.Failed(), "console reply");
  t.Equal(failed.device, 25, "write fault");
  dos.Seek(handle, Origin::kStart, 0);
  std::uint8_t seen[32] = {};
  const Reply read = dos.Read(handle, seen);
  dos.Close(handle);
  static const std::uint8_t kSeen[] = {'A', 9, 'B', 7, 13, 10, 0, 0x80, 0xFE, 0x01, 0x7F, 26, 'Z'};
  t.Bytes({seen, read.value}, kSeen, "bytes on standard output");
  Delete("HT\\OUT.DAT");
}

void TransferArea(Check& t) {
  platform::Dos& dos = t.dos();
  std::uint8_t* const saved = dos.GetTransferArea();
  std::uint8_t area[128];
  dos.SetTransferArea(area);
  t.That(dos.GetTransferArea() == area, "set and got back");
  dos.SetTransferArea(saved);
  t.That(dos.GetTransferArea() == saved, "restored");
}

// The names a walk finds, as a bit per expected name; bit 7 for any other name.
std::uint8_t Walk(platform::Dos& dos, const char* search_path, std::uint16_t attribute,
                  std::span<const char* const> names, std::uint16_t& last_error) {
  std::uint8_t* const saved = dos.GetTransferArea();
  std::uint8_t record[128] = {};
  dos.SetTransferArea(record);
  std::uint8_t found = 0;
  Reply reply = dos.FindFirst(Name(search_path), attribute);
  for (int guard = 0; reply.error == 0 && !reply.Failed() && guard < 32; ++guard) {
    std::uint8_t bit = 0x80;
    for (std::size_t i = 0; i < names.size(); ++i) {
      const char* want = names[i];
      std::size_t k = 0;
      while (want[k] != 0 && record[platform::kRecordName + k] == want[k]) {
        ++k;
      }
      if (want[k] == 0 && record[platform::kRecordName + k] == 0) {
        bit = static_cast<std::uint8_t>(1 << i);
      }
    }
    found |= bit;
    reply = dos.FindNext();
  }
  last_error = reply.error;
  dos.SetTransferArea(saved);
  return found;
}

constexpr const char* kWalkNames[] = {"1.MSG", "3.MSG", "2.MSG", "SUB.MSG"};

void SearchFindsOrdinaryFilesOnly(Check& t) {
  platform::Dos& dos = t.dos();
  t.That(MakeFile(dos, "HT\\1.MSG", 190), "1.MSG");
  t.That(MakeFile(dos, "HT\\3.MSG", 10), "3.MSG");
  t.That(MakeFile(dos, "HT\\A.TXT", 10), "A.TXT");
  t.Equal(MakeDirectory("HT\\SUB.MSG"), 0, "directory SUB.MSG");
  std::uint16_t last = 0;
  t.Equal(Walk(dos, "HT\\*.MSG", 0, kWalkNames, last), 0x03, "found with mask 0");
  t.Equal(last, 18, "after the last entry");
  t.Equal(Walk(dos, "ht\\?.msg", 0, kWalkNames, last), 0x03, "lower case, ? pattern");
  t.Equal(Walk(dos, "HT\\*.MSG", platform::kAttrDirectory, kWalkNames, last), 0x0B,
          "found with the directory bit");
}

void SearchAdmitsHiddenFilesByMask(Check& t) {
  if (!g_options.fat) {
    t.Skip("a mounted host folder keeps no hidden attribute");
    return;
  }
  platform::Dos& dos = t.dos();
  t.That(MakeFile(dos, "HT\\2.MSG", 10, platform::kAttrHidden), "hidden 2.MSG");
  std::uint16_t last = 0;
  t.Equal(Walk(dos, "HT\\*.MSG", 0, kWalkNames, last), 0x03, "hidden left out with mask 0");
  t.Equal(Walk(dos, "HT\\*.MSG", platform::kAttrHidden, kWalkNames, last), 0x07,
          "found with the hidden bit");
  SetAttributes("HT\\2.MSG", 0);
  Delete("HT\\2.MSG");
}

std::uint32_t Dword(const std::uint8_t* at) {
  return at[0] | at[1] << 8 | static_cast<std::uint32_t>(at[2]) << 16 |
         static_cast<std::uint32_t>(at[3]) << 24;
}

void SearchRecordFields(Check& t) {
  platform::Dos& dos = t.dos();
  const std::uint16_t before = PackedDate();
  t.That(MakeFile(dos, "HT\\BIG.DAT", 70000), "BIG.DAT");  // a size past 16 bits
  std::uint8_t* const saved = dos.GetTransferArea();
  std::uint8_t record[128] = {};
  dos.SetTransferArea(record);
  const Reply found = dos.FindFirst(Name("HT\\BIG.DAT"), 0);
  dos.SetTransferArea(saved);
  const std::uint16_t after = PackedDate();
  if (!t.Equal(found.error, 0, "found")) {
    return;
  }
  t.Bytes({record + platform::kRecordName, 8}, Text("BIG.DAT\0"), "name");
  t.Equal(static_cast<std::int32_t>(Dword(record + platform::kRecordSize)), 70000, "size");
  t.Equal(record[platform::kRecordAttr] & ~platform::kAttrArchive, 0, "attribute");
  const std::uint16_t date = record[platform::kRecordDate] | record[platform::kRecordDate + 1] << 8;
  if (before == after && !g_options.fat) {  // DOSBox 0.74's FAT code stamps no date
    t.Equal(date, before, "date of last write");
  }
  // Positions past 16 bits, both ways: CX:DX in, DX:AX out.
  const Reply open = dos.Open(Name("HT\\BIG.DAT"), 0);
  const auto h = static_cast<std::uint16_t>(open.value);
  t.Equal(static_cast<std::int32_t>(dos.Seek(h, Origin::kEnd, 0).value), 70000, "end");
  t.Equal(static_cast<std::int32_t>(dos.Seek(h, Origin::kStart, 65541).value), 65541, "seek");
  std::uint8_t byte = 0;
  dos.Read(h, {&byte, 1});
  t.Equal(byte, 65541 % 251, "the byte there");
  t.Equal(static_cast<std::int32_t>(dos.Seek(h, Origin::kCurrent, -65536).value), 6,
          "back past 16 bits");
  dos.Close(h);
  Delete("HT\\BIG.DAT");
}

void SearchFailures(Check& t) {
  platform::Dos& dos = t.dos();
  std::uint8_t* const saved = dos.GetTransferArea();
  std::uint8_t record[128] = {};
  dos.SetTransferArea(record);
  t.Equal(dos.FindFirst(Name("NOWHERE\\*.MSG"), 0).error, 3, "missing directory");
  const std::uint16_t none = dos.FindFirst(Name("HT\\*.XYZ"), 0).error;
  t.That(none == 2 || none == 18, "nothing matches: 2 or 18");
  dos.SetTransferArea(saved);
}

void HandleTransfersAndPositions(Check& t) {
  platform::Dos& dos = t.dos();
  const Reply created = dos.Create(Name("HT\\H.DAT"), 0);
  if (!t.Equal(created.error, 0, "create")) {
    return;
  }
  const auto h = static_cast<std::uint16_t>(created.value);
  t.That(h >= 5, "a handle past the standard ones");
  std::uint8_t data[100];
  for (int i = 0; i < 100; ++i) {
    data[i] = static_cast<std::uint8_t>(i);
  }
  t.Equal(dos.Write(h, data).value, 100, "written");
  t.Equal(dos.Seek(h, Origin::kCurrent, 0).value, 100, "position after the write");
  t.Equal(dos.Seek(h, Origin::kStart, 10).value, 10, "from the start");
  t.Equal(dos.Seek(h, Origin::kCurrent, -4).value, 6, "back from the current position");
  t.Equal(dos.Seek(h, Origin::kEnd, 0).value, 100, "the end");
  std::uint8_t back[8] = {};
  dos.Seek(h, Origin::kStart, 96);
  const Reply short_read = dos.Read(h, back);
  t.Equal(short_read.error, 0, "short read succeeds");
  t.Equal(short_read.value, 4, "only the 4 bytes left");
  t.Bytes({back, 4}, std::span<const std::uint8_t>(data + 96, 4), "bytes read");
  t.Equal(dos.Read(h, back).value, 0, "at the end of the file");
  if (!g_options.fat) {  // DOSBox 0.74's FAT code stops a seek at the end of the file
    t.Equal(dos.Seek(h, Origin::kStart, 300).value, 300, "past the end");
  }
  t.Equal(dos.Close(h).error, 0, "close");
  t.Equal(dos.Close(h).error, 6, "close again");
  t.Equal(dos.Read(h, back).error, 6, "read on a closed handle");
  t.Equal(dos.Write(h, data).error, 6, "write on a closed handle");
  Delete("HT\\H.DAT");
}

void ZeroByteWriteSetsTheEnd(Check& t) {
  if (g_options.fat) {
    t.Skip("DOSBox 0.74's FAT code ignores a zero-byte write");
    return;
  }
  platform::Dos& dos = t.dos();
  t.That(MakeFile(dos, "HT\\Z.DAT", 100), "Z.DAT");
  const Reply open = dos.Open(Name("HT\\Z.DAT"), 2);
  const auto h = static_cast<std::uint16_t>(open.value);
  dos.Seek(h, Origin::kStart, 50);
  t.Equal(dos.Write(h, {}).error, 0, "zero-byte write");
  t.Equal(dos.Seek(h, Origin::kEnd, 0).value, 50, "cut at the position");
  dos.Seek(h, Origin::kStart, 300);
  dos.Write(h, {});
  t.Equal(dos.Seek(h, Origin::kEnd, 0).value, 300, "lengthened to the position");
  std::uint8_t kept[50];
  dos.Seek(h, Origin::kStart, 0);
  t.Equal(dos.Read(h, kept).value, 50, "read back");
  std::uint8_t made[50];
  for (int i = 0; i < 50; ++i) {
    made[i] = static_cast<std::uint8_t>(i);
  }
  t.Bytes(kept, made, "bytes before the cut kept");
  dos.Close(h);
  Delete("HT\\Z.DAT");
}

void HandleRefusals(Check& t) {
  platform::Dos& dos = t.dos();
  t.Equal(dos.Open(Name("HT\\NONE.DAT"), 2).error, 2, "missing file");
  t.Equal(dos.Open(Name("NOWHERE\\NONE.DAT"), 2).error, 3, "missing directory");
  t.That(MakeFile(dos, "HT\\R.DAT", 10), "R.DAT");
  // DOS refuses access 3 with 12; DOSBox's mounted folders with 5, and its FAT code not
  // at all.
  if (!g_options.fat) {
    const std::uint16_t code = dos.Open(Name("HT\\R.DAT"), 3).error;
    t.That(code == 12 || code == 5, "access 3 refused");
  }
  const Reply reading = dos.Open(Name("HT\\R.DAT"), 0);
  if (t.Equal(reading.error, 0, "open for reading")) {
    const auto h = static_cast<std::uint16_t>(reading.value);
    std::uint8_t byte = 1;
    t.Equal(dos.Write(h, {&byte, 1}).error, 5, "write on a handle open for reading");
    dos.Close(h);
  }
  Delete("HT\\R.DAT");
}

// With every handle of the process taken, the open answers 4 (too many open files): the
// status for which the sweep ends its run with 67.
void OpenWithNoHandleFreeGivesFour(Check& t) {
  platform::Dos& dos = t.dos();
  if (!t.That(MakeFile(dos, "HT\\FULL.DAT", 10), "FULL.DAT")) {
    return;
  }
  std::uint16_t opened[20];
  std::size_t count = 0;
  Reply reply{};
  while (count < sizeof opened / sizeof opened[0]) {
    reply = dos.Open(Name("HT\\FULL.DAT"), 0);
    if (!reply.Ok()) {
      break;
    }
    opened[count++] = static_cast<std::uint16_t>(reply.value);
  }
  t.That(count > 0, "opened before the table was full");
  t.Equal(reply.device, 0, "no device failure");
  t.Equal(reply.error, 4, "no handle free");
  while (count > 0) {
    dos.Close(opened[--count]);
  }
  Delete("HT\\FULL.DAT");
}

// The search takes no handle: with every handle of the process taken it still finds
// its entries, so a full FILES= never gives the search 4 (DOS's 4Eh and 4Fh answer only 2,
// 3 and 18), and the sweep's rule for a search out of handles does not arise here.
void SearchNeedsNoHandle(Check& t) {
  platform::Dos& dos = t.dos();
  if (!t.That(MakeFile(dos, "HT\\1.MSG", 190) && MakeFile(dos, "HT\\3.MSG", 10), "messages")) {
    return;
  }
  std::uint16_t opened[20];
  std::size_t count = 0;
  while (count < sizeof opened / sizeof opened[0]) {
    const Reply reply = dos.Open(Name("HT\\1.MSG"), 0);
    if (!reply.Ok()) {
      break;
    }
    opened[count++] = static_cast<std::uint16_t>(reply.value);
  }
  t.Equal(dos.Open(Name("HT\\1.MSG"), 0).error, 4, "no handle free");
  std::uint16_t last = 0;
  const std::uint8_t found = Walk(dos, "HT\\*.MSG", 0, kWalkNames, last);
  while (count > 0) {
    dos.Close(opened[--count]);
  }
  t.Equal(found, 0x03, "found with every handle taken");
  t.Equal(last, 18, "after the last entry");
}

// RO.DAT in the current directory, made read-only before the run: by its DOS attribute
// on a disk image, by its permissions on a mounted folder (with DOSBox not run as root).
void ReadOnlyFileRefusesWriting(Check& t) {
  if (g_options.fat) {
    t.Skip("DOSBox 0.74's FAT code opens a read-only file for writing");
    return;
  }
  platform::Dos& dos = t.dos();
  const Reply reading = dos.Open(Name("RO.DAT"), 0);
  if (!t.Equal(reading.error, 0, "open RO.DAT for reading")) {
    return;
  }
  dos.Close(static_cast<std::uint16_t>(reading.value));
  t.Equal(dos.Open(Name("RO.DAT"), 2).error, 5, "open for reading and writing");
  t.Equal(dos.Open(Name("RO.DAT"), 1).error, 5, "open for writing");
}

// The answer is Fail from DOS 3.10 exactly (the runs include 3.09 and 3.10), Ignore before.
void CriticalErrorAnswerAndReply(Check& t) {
  platform::Dos& dos = t.dos();
  const platform::Version v = dos.GetVersion();
  const bool fail = v.major * 100 + v.minor >= 310;
  constexpr std::uint8_t kFailRetryIgnore = 0x38;
  constexpr std::uint8_t kRetryIgnore = 0x30;
  for (std::uint8_t code = 0; code <= 0x14; ++code) {
    const std::uint8_t answer = RaiseCriticalError(kFailRetryIgnore, code);
    // The next request, which itself only meets error 6, returns the device failure. It
    // is made before a check can print, which would take the failure itself.
    const Reply reply = dos.Close(0xFF);
    t.Equal(answer, fail ? 3 : 0, "answer");
    t.Equal(reply.device, platform::CriticalErrorNumber(code, 0), "device failure");
  }
  t.Equal(dos.Close(0xFF).error, 6, "taken once");
  t.Equal(RaiseCriticalError(kRetryIgnore, 2), 0, "Ignore where Fail is not allowed");
  t.Equal(dos.Close(0xFF).device, 71, "not ready");
  // A general failure whose extended error (the failed open before it) is no sharing
  // violation.
  dos.Open(Name("HT\\NONE.DAT"), 0);
  RaiseCriticalError(kFailRetryIgnore, 0x0C);
  t.Equal(dos.Close(0xFF).device, 57, "general failure");
}

void CriticalErrorTable(Check& t) {
  struct Row {
    std::uint8_t code;
    std::uint16_t extended;
    std::uint8_t number;
  };
  static const Row kRows[] = {{0x00, 0, 70},  {0x01, 0, 68},  {0x02, 0, 71}, {0x03, 0, 57},
                              {0x04, 0, 57},  {0x06, 0, 57},  {0x07, 0, 72}, {0x08, 0, 57},
                              {0x0A, 0, 25},  {0x0B, 0, 57},  {0x0C, 0, 57}, {0x0C, 32, 70},
                              {0x0C, 33, 70}, {0x0C, 34, 57}, {0x0D, 0, 70}, {0x0E, 0, 70},
                              {0x0F, 0, 57},  {0x02, 32, 71}, {0xFF, 0, 57}};
  for (const Row& row : kRows) {
    t.Equal(platform::CriticalErrorNumber(row.code, row.extended), row.number, "number");
  }
}

void BreakSetting(Check& t) {
  platform::Dos& dos = t.dos();
  const bool was = dos.GetBreak();
  dos.SetBreak(!was);
  t.That(dos.GetBreak() == !was, "switched");
  dos.SetBreak(was);
  t.That(dos.GetBreak() == was, "restored");
}

void RedirectedConsoleIsNotInteractive(Check& t) {
  t.That(!t.dos().ConsoleIsInteractive(), "standard input and output are redirected");
}

// The device words of standard input and output, decoded: only a device (bit 7) with the
// console-input bit (0) for input and the console-output bit (1) for output is the
// console. A file's bits 0-5 are its drive: on B: bit 0, on C: bit 1, on D: both.
void ConsoleByDeviceWords(Check& t) {
  struct Row {
    std::uint16_t input;
    std::uint16_t output;
    bool console;
  };
  static const Row kRows[] = {
      {0x80D3, 0x80D3, true},   // CON for both, as DOS gives it
      {0x8081, 0x8082, true},   // a device that is console input alone, one output alone
      {0x0083, 0x0083, true},   // the device bit and both console bits, nothing else
      {0x8082, 0x80D3, false},  // input: console output only
      {0x80D3, 0x8081, false},  // output: console input only
      {0x8084, 0x80D3, false},  // input from NUL
      {0x80D3, 0x8084, false},  // output to NUL
      {0x0001, 0x80D3, false},  // input from a file on B:
      {0x0003, 0x80D3, false},  // input from a file on D:
      {0x80D3, 0x0002, false},  // output to a file on C:
      {0x80D3, 0x0003, false},  // output to a file on D:
      {0x0043, 0x0043, false},  // files on D:, not written since opened (bit 6)
      {0x0000, 0x0000, false},  // refused (no such handle)
  };
  for (const Row& row : kRows) {
    t.Equal(platform::InteractiveConsole(row.input, row.output), row.console ? 1 : 0, "console");
  }
}

// Standard input and output made the console itself (CON), NUL or a file on D: for one
// call each; the answers are checked once both are back on the files of the run.
void ConsoleIsInteractiveOnTheConsole(Check& t) {
  platform::Dos& dos = t.dos();
  const Reply con = dos.Open(Name("CON"), 2);
  const Reply nul = dos.Open(Name("NUL"), 2);
  const Reply file = dos.Open(Name("D:\\DOSTEST.COM"), 0);
  if (!t.That(con.Ok() && nul.Ok() && file.Ok(), "CON, NUL and a file on D: opened")) {
    return;
  }
  const auto c = static_cast<std::uint16_t>(con.value);
  const auto n = static_cast<std::uint16_t>(nul.value);
  const auto f = static_cast<std::uint16_t>(file.value);
  const std::int32_t saved_in = Duplicate(0);
  const std::int32_t saved_out = Duplicate(1);
  struct Pair {
    std::uint16_t input;
    std::uint16_t output;
    bool console;
  };
  const Pair pairs[] = {{c, c, true}, {c, n, false}, {n, c, false}, {f, c, false}, {c, f, false}};
  bool seen[sizeof pairs / sizeof pairs[0]] = {};
  bool placed = saved_in >= 0 && saved_out >= 0;
  for (std::size_t i = 0; placed && i < sizeof pairs / sizeof pairs[0]; ++i) {
    placed = ForceDuplicate(pairs[i].input, 0) && ForceDuplicate(pairs[i].output, 1);
    seen[i] = dos.ConsoleIsInteractive();
  }
  // Nothing is written before standard output is the run's file again.
  ForceDuplicate(static_cast<std::uint16_t>(saved_in), 0);
  ForceDuplicate(static_cast<std::uint16_t>(saved_out), 1);
  dos.Close(static_cast<std::uint16_t>(saved_in));
  dos.Close(static_cast<std::uint16_t>(saved_out));
  for (const std::uint16_t h : {c, n, f}) {
    dos.Close(h);
  }
  if (!t.That(placed, "standard input and output placed")) {
    return;
  }
  for (std::size_t i = 0; i < sizeof pairs / sizeof pairs[0]; ++i) {
    t.Equal(seen[i] ? 1 : 0, pairs[i].console ? 1 : 0, "interactive");
  }
  t.That(!dos.ConsoleIsInteractive(), "redirected again");
}

void PathLimit(Check& t) { t.Equal(t.dos().PathLimit(), platform::kPathLimit, "limit"); }

}  // namespace

const Case kHostCases[] = {
    {"Version", Version},
    {"ConsoleBytes", ConsoleBytes},
    {"TransferArea", TransferArea},
    {"SearchFindsOrdinaryFilesOnly", SearchFindsOrdinaryFilesOnly},
    {"SearchAdmitsHiddenFilesByMask", SearchAdmitsHiddenFilesByMask},
    {"SearchRecordFields", SearchRecordFields},
    {"SearchFailures", SearchFailures},
    {"HandleTransfersAndPositions", HandleTransfersAndPositions},
    {"ZeroByteWriteSetsTheEnd", ZeroByteWriteSetsTheEnd},
    {"HandleRefusals", HandleRefusals},
    {"OpenWithNoHandleFreeGivesFour", OpenWithNoHandleFreeGivesFour},
    {"SearchNeedsNoHandle", SearchNeedsNoHandle},
    {"ReadOnlyFileRefusesWriting", ReadOnlyFileRefusesWriting},
    {"CriticalErrorAnswerAndReply", CriticalErrorAnswerAndReply},
    {"CriticalErrorTable", CriticalErrorTable},
    {"BreakSetting", BreakSetting},
    {"RedirectedConsoleIsNotInteractive", RedirectedConsoleIsNotInteractive},
    {"ConsoleByDeviceWords", ConsoleByDeviceWords},
    {"ConsoleIsInteractiveOnTheConsole", ConsoleIsInteractiveOnTheConsole},
    {"PathLimit", PathLimit},
};
const std::size_t kHostCaseCount = sizeof kHostCases / sizeof kHostCases[0];

}  // namespace dostest
