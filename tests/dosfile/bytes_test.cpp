// The byte search against the plain loop it is: every length, every place.
// SPDX-License-Identifier: MIT
#include "dosfile/bytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace dosfile {
namespace {

std::size_t Plain(const std::uint8_t* bytes, std::size_t n, std::uint8_t byte) {
  std::size_t i = 0;
  while (i < n && bytes[i] != byte) {
    ++i;
  }
  return i;
}

// Every length up to four words, the byte sought at every place (or nowhere, or only past
// the end), among fillers that trip a careless zero-byte test: its neighbours, 0x80, 0xFF
// and 0x01 next to it.
TEST(FindByteTest, AgreesWithThePlainLoop) {
  const std::uint8_t kSought[] = {0, '.', 0x01, 0x7F, 0x80, 0xFF};
  for (const std::uint8_t byte : kSought) {
    const std::uint8_t kFillers[] = {static_cast<std::uint8_t>(byte + 1),
                                     static_cast<std::uint8_t>(byte - 1),
                                     0x80,
                                     0xFF,
                                     0x01,
                                     static_cast<std::uint8_t>(byte ^ 0x80)};
    for (const std::uint8_t filler : kFillers) {
      if (filler == byte) {
        continue;
      }
      for (std::size_t n = 0; n <= 4 * sizeof(std::size_t) + 3; ++n) {
        // One byte more than n, and the sought byte there: it must not be found.
        std::vector<std::uint8_t> bytes(n + 1, filler);
        bytes[n] = byte;
        for (std::size_t at = 0; at <= n; ++at) {
          if (at < n) {
            bytes[at] = byte;
          }
          SCOPED_TRACE(testing::Message() << "byte " << int{byte} << " filler " << int{filler}
                                          << " n " << n << " at " << at);
          ASSERT_EQ(FindByte(bytes.data(), n, byte), Plain(bytes.data(), n, byte));
          // In a buffer of exactly n bytes, so that a read past them shows under ASan.
          const std::vector<std::uint8_t> exact(bytes.begin(), bytes.begin() + n);
          ASSERT_EQ(FindByte(exact.data(), n, byte), Plain(bytes.data(), n, byte));
          if (at < n) {
            bytes[at] = filler;
          }
        }
        // Two of it: the first counts.
        if (n >= 2) {
          bytes[n - 1] = byte;
          bytes[n / 2] = byte;
          ASSERT_EQ(FindByte(bytes.data(), n, byte), n / 2);
        }
      }
    }
  }
}

}  // namespace
}  // namespace dosfile
