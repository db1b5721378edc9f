// A byte search a word at a time: the name loops it serves run on every message.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace dosfile {

/// The index of the first `byte` among `bytes[0, n)`, or n when there is none.
inline std::size_t FindByte(const std::uint8_t* bytes, std::size_t n, std::uint8_t byte) {
  using Word = std::size_t;                // as wide as the machine's registers
  constexpr Word kOnes = ~Word{0} / 0xFF;  // 0x01 in every byte
  constexpr Word kHighs = kOnes * 0x80;
  const Word pattern = kOnes * byte;
  std::size_t i = 0;
  for (; i + sizeof(Word) <= n; i += sizeof(Word)) {
    Word word;
    std::memcpy(&word, bytes + i, sizeof word);
    word ^= pattern;  // a zero byte wherever `byte` stands
    if (((word - kOnes) & ~word & kHighs) != 0) {
      break;  // it stands in this word
    }
  }
  while (i < n && bytes[i] != byte) {
    ++i;
  }
  return i;
}

}  // namespace dosfile
