// DOSTEST.COM: the in-DOS tests of the DOS host and of the file services over it; and,
// as DOSTEST BREAK [ON|OFF], the BREAK command that DOSBox's shell lacks.
// SPDX-License-Identifier: MIT
#include <cstdint>
#include <span>

#include "cases.h"
#include "check.h"
#include "dos_calls.h"
#include "hosts/dos/int21_dos.h"
#include "hosts/dos/start.h"

namespace {

// The options from the command tail: a version "M.NN" and the word FAT.
dostest::Options ReadOptions(std::span<const std::uint8_t> tail) {
  dostest::Options options;
  for (std::size_t i = 0; i < tail.size(); ++i) {
    const auto digit = [&](std::size_t k) {
      return k < tail.size() && tail[k] >= '0' && tail[k] <= '9';
    };
    if (digit(i) && i + 3 < tail.size() && tail[i + 1] == '.' && digit(i + 2) && digit(i + 3)) {
      options.version = {static_cast<std::uint8_t>(tail[i] - '0'),
                         static_cast<std::uint8_t>((tail[i + 2] - '0') * 10 + tail[i + 3] - '0')};
      i += 3;
    } else if (i + 2 < tail.size() && tail[i] == 'F' && tail[i + 1] == 'A' && tail[i + 2] == 'T') {
      options.fat = true;
      i += 2;
    }
  }
  return options;
}

// The word at `at` after any blanks, matched against `word` (upper case, as the batch
// files write it); `at` moves past it when it matches.
bool Word(std::span<const std::uint8_t> tail, std::size_t& at, const char* word) {
  std::size_t i = at;
  while (i < tail.size() && tail[i] == ' ') {
    ++i;
  }
  for (; *word != 0; ++word, ++i) {
    if (i == tail.size() || tail[i] != static_cast<std::uint8_t>(*word)) {
      return false;
    }
  }
  if (i < tail.size() && tail[i] != ' ') {
    return false;
  }
  at = i;
  return true;
}

// BREAK ON and BREAK OFF set DOS's break checking; BREAK alone prints it as DOS's own
// command does ("BREAK is off"). False when the tail is no BREAK command.
bool BreakCommand(std::span<const std::uint8_t> tail, platform::Dos& dos) {
  std::size_t at = 0;
  if (!Word(tail, at, "BREAK")) {
    return false;
  }
  if (Word(tail, at, "ON")) {
    dos.SetBreak(true);
  } else if (Word(tail, at, "OFF")) {
    dos.SetBreak(false);
  } else {
    dostest::Print(dos, dos.GetBreak() ? "BREAK is on\r\n" : "BREAK is off\r\n");
  }
  return true;
}

}  // namespace

extern "C" [[noreturn]] void DosMain() {
  dos::RunConstructors();
  platform::Int21Dos dos;
  if (BreakCommand(dos::CommandTail(), dos)) {
    dos.EndProcess(0);
  }
  dostest::g_options = ReadOptions(dos::CommandTail());
  dosfile::UsePlatform(dos);
  dosfile::StringSpace space(dos::StringArea());
  dostest::UseStringSpace(space);
  dostest::MakeDirectory("HT");
  dostest::RunCases(dos, {{dostest::kHostCases, dostest::kHostCaseCount},
                          {dostest::kCriticalErrorCases, dostest::kCriticalErrorCaseCount},
                          {dostest::kDosfileCases, dostest::kDosfileCaseCount}});
  dostest::RemoveDirectory("HT\\SUB.MSG");
  for (const char* name : {"HT\\1.MSG", "HT\\3.MSG", "HT\\A.TXT"}) {
    dostest::Delete(name);
  }
  dostest::RemoveDirectory("HT");
  dos.EndProcess(0);
  __builtin_unreachable();
}
