// The byte search of the file services' name and text loops.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>

namespace dosfile {

/// The index of the first `byte` among `bytes[0, n)`, or n when there is none.
inline std::size_t FindByte(const std::uint8_t* bytes, std::size_t n, std::uint8_t byte) {
  std::size_t i = 0;
  while (i < n && bytes[i] != byte) {
    ++i;
  }
  return i;
}

}  // namespace dosfile
