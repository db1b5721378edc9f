// The limits of the host this program is built for, known when it is compiled, so that
// the file services can size their buffers without a heap.
#pragma once

#include <cstddef>

namespace platform {

#if defined(MSGSWEEP_HOST_DOS)
/// DOS takes a path of at most 79 bytes before its NUL: its path buffers hold 80, and a
/// longer name is refused with code 3.
inline constexpr std::size_t kPathLimit = 79;
#elif defined(_WIN32)
/// MAX_PATH less its NUL: a longer name is refused rather than given the \\?\ prefix.
inline constexpr std::size_t kPathLimit = 259;
#else
/// PATH_MAX less its NUL.
inline constexpr std::size_t kPathLimit = 4095;
#endif

}  // namespace platform
