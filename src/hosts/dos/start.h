// What the start-up code (start.S) and the linker script (com.ld) hand a DOS program.
// Each program defines DosMain, which start.S calls with the stack set up and the
// uninitialised data zeroed.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <span>

extern "C" [[noreturn]] void DosMain();

namespace dos {

/// Runs the constructors of the program's static objects, once, first thing in DosMain.
void RunConstructors();

/// What the 64 KiB segment leaves between the uninitialised data and the stack.
std::span<std::uint8_t> StringArea();

/// The bytes of the command line after the program's name, as DOS put them in the PSP.
std::span<const std::uint8_t> CommandTail();

}  // namespace dos
