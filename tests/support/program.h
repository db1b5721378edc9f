// Starting the program from a test: on a target run under emulation (qemu-user) the
// emulator comes first, since this machine cannot execute the target's programs itself.
// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

namespace testsupport {

/// True when the program runs under an emulator (a cross build's target).
bool ProgramEmulated();

/// Replaces the calling process (a forked child) with the program at `binary`, given `args`
/// and the settings `env` ("NAME=value") on top of this environment: the emulator's own
/// environment stays as it is, so that a setting such as LD_PRELOAD reaches the program
/// alone. Exits with 127 when the program cannot be started.
[[noreturn]] void ExecProgram(const char* binary, const std::vector<std::string>& args,
                              const std::vector<std::string>& env = {});

}  // namespace testsupport
