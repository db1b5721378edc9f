// The run-time error numbers the sweep raises itself, with their standard texts in
// ErrorText. The numbers a host can answer with (a hard device failure's 25, 57, 68, 70,
// 71 and 72; 7 and 67) are the platform's, in platform/dos.h.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

namespace sweep {

inline constexpr std::uint8_t kIllegalFunctionCall = 5;
inline constexpr std::uint8_t kOverflow = 6;
inline constexpr std::uint8_t kTypeMismatch = 13;
inline constexpr std::uint8_t kOutOfStringSpace = 14;
inline constexpr std::uint8_t kFileNotFound = 53;
inline constexpr std::uint8_t kInputPastEndOfFile = 62;
inline constexpr std::uint8_t kPathFileAccessError = 75;
inline constexpr std::uint8_t kPathNotFoundError = 76;

}  // namespace sweep
