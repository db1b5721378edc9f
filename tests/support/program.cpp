// SPDX-License-Identifier: MIT
#include "support/program.h"

#include <unistd.h>

#include <cstdlib>
#include <string_view>

namespace testsupport {
namespace {

// The emulator's command, its words separated by '|' (empty for a native build).
constexpr std::string_view kEmulator = MSGSWEEP_EMULATOR;

std::vector<std::string> EmulatorWords() {
  std::vector<std::string> words;
  std::string_view rest = kEmulator;
  while (!rest.empty()) {
    const std::size_t bar = rest.find('|');
    words.emplace_back(rest.substr(0, bar));
    rest = bar == std::string_view::npos ? std::string_view() : rest.substr(bar + 1);
  }
  return words;
}

}  // namespace

bool ProgramEmulated() { return !kEmulator.empty(); }

void ExecProgram(const char* binary, const std::vector<std::string>& args,
                 const std::vector<std::string>& env) {
  std::vector<std::string> words = EmulatorWords();
  const bool emulated = !words.empty();
  for (const std::string& setting : env) {
    if (emulated) {
      // qemu-user sets it for the program it runs (-E), not for itself.
      words.emplace_back("-E");
      words.push_back(setting);
    } else {
      ::putenv(const_cast<char*>(setting.c_str()));
    }
  }
  words.emplace_back(binary);
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& word : words) {
    argv.push_back(word.data());
  }
  argv.push_back(nullptr);
  ::execv(argv.front(), argv.data());
  ::_exit(127);
}

}  // namespace testsupport
