// DOSTEST.COM: the in-DOS tests of the DOS host and of the file services over it.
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

}  // namespace

extern "C" [[noreturn]] void DosMain() {
  dos::RunConstructors();
  dostest::g_options = ReadOptions(dos::CommandTail());
  platform::Int21Dos dos;
  dosfile::UsePlatform(dos);
  dosfile::StringSpace space(dos::StringArea());
  dostest::UseStringSpace(space);
  dostest::MakeDirectory("HT");
  dostest::RunCases(dos, {{dostest::kHostCases, dostest::kHostCaseCount},
                          {dostest::kDosfileCases, dostest::kDosfileCaseCount}});
  dostest::RemoveDirectory("HT\\SUB.MSG");
  for (const char* name : {"HT\\1.MSG", "HT\\3.MSG", "HT\\A.TXT"}) {
    dostest::Delete(name);
  }
  dostest::RemoveDirectory("HT");
  dos.EndProcess(0);
  __builtin_unreachable();
}
