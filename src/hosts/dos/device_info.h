// The device information word of IOCTL 4400h, as the console test reads it: one pure
// function, so that every case of it can be checked on any host.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

namespace platform {

/// Bit 7: the handle is a character device. Clear for a file, whose bits 0-5 are then its
/// drive (0 for A:, 3 for D:, which sets bits 0 and 1 as well).
inline constexpr std::uint16_t kDeviceInfoDevice = 0x0080;
/// Of a character device: bit 0 the console's input, bit 1 its output.
inline constexpr std::uint16_t kDeviceInfoConsoleInput = 0x0001;
inline constexpr std::uint16_t kDeviceInfoConsoleOutput = 0x0002;

/// Whether standard input is the console's input and standard output its output, by the
/// device words of handles 0 (`input`) and 1 (`output`).
constexpr bool InteractiveConsole(std::uint16_t input, std::uint16_t output) {
  return (input & (kDeviceInfoDevice | kDeviceInfoConsoleInput)) ==
             (kDeviceInfoDevice | kDeviceInfoConsoleInput) &&
         (output & (kDeviceInfoDevice | kDeviceInfoConsoleOutput)) ==
             (kDeviceInfoDevice | kDeviceInfoConsoleOutput);
}

}  // namespace platform
