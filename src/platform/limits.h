// The limits of the host this program is built for, known when it is compiled, so that
// the file services can size their buffers without a heap.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>

namespace platform {

/// The console writer's own buffer on DOS, on the stack: the DOS console takes a byte at a
/// time.
inline constexpr std::size_t kDosConsolePieceBytes = 128;

#if defined(MSGSWEEP_HOST_DOS)
/// DOS takes a path of at most 79 bytes before its NUL: its path buffers hold 80, and a
/// longer name is refused with code 3.
inline constexpr std::size_t kPathLimit = 79;
inline constexpr std::size_t kConsolePieceBytes = kDosConsolePieceBytes;
#else
#if defined(_WIN32)
/// MAX_PATH less its NUL: a longer name is refused rather than given the \\?\ prefix.
inline constexpr std::size_t kPathLimit = 259;
#else
/// PATH_MAX less its NUL.
inline constexpr std::size_t kPathLimit = 4095;
#endif
#if defined(MSGSWEEP_DOS_CONSOLE_PIECES)
/// One test binary builds the file services over this host with the pieces of DOS, so
/// that a text longer than one piece can be seen here.
inline constexpr std::size_t kConsolePieceBytes = kDosConsolePieceBytes;
#else
/// The console writer's own buffer, on the stack: room for the longest string the common
/// string can hold, so that every text goes out in one request.
inline constexpr std::size_t kConsolePieceBytes = 65535;
#endif
#endif

}  // namespace platform
