// The run-time error numbers the sweep raises itself, with their standard texts in
// ErrorText. The numbers a hard device failure becomes (25, 57, 68, 70, 71, 72) are the
// platform's, in platform/dos.h: the hosts make them.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

namespace sweep {

inline constexpr std::uint8_t kIllegalFunctionCall = 5;
inline constexpr std::uint8_t kOverflow = 6;
inline constexpr std::uint8_t kOutOfMemory = 7;
inline constexpr std::uint8_t kTypeMismatch = 13;
inline constexpr std::uint8_t kOutOfStringSpace = 14;
inline constexpr std::uint8_t kFileNotFound = 53;
inline constexpr std::uint8_t kInputPastEndOfFile = 62;
inline constexpr std::uint8_t kTooManyFiles = 67;
inline constexpr std::uint8_t kPathFileAccessError = 75;
inline constexpr std::uint8_t kPathNotFoundError = 76;

}  // namespace sweep
