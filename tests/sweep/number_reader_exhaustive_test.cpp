// The numeric reader against the double-precision reference on every text of a few bytes
// over the characters that name numbers are made of. Each text stands in a buffer of exactly
// its size, so that a read past its end is caught by the address sanitizer. The first text
// read differently fails the test, shown in hex.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

#include "number_reader_compare.h"
#include "sweep/number_reader.h"

namespace sweep {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// Compares every text of 0 to `longest` characters of `alphabet`; returns the first one read
// differently, or success.
::testing::AssertionResult EveryTextReadsAsTheReference(std::string_view alphabet,
                                                        std::size_t longest) {
  for (std::size_t length = 0; length <= longest; ++length) {
    const auto buffer = std::make_unique<char[]>(length == 0 ? 1 : length);
    std::vector<std::size_t> letter(length, 0);
    for (std::size_t i = 0; i < length; ++i) {
      buffer[i] = alphabet[0];
    }
    for (;;) {
      const std::string_view text(buffer.get(), length);
      if (::testing::AssertionResult result = ReadsAsTheReference(text); !result) {
        return result;
      }
      // The next text, the last character running fastest; after the last one, none.
      std::size_t carried = 0;
      while (carried < length) {
        const std::size_t at = length - 1 - carried;
        if (++letter[at] < alphabet.size()) {
          buffer[at] = alphabet[letter[at]];
          break;
        }
        letter[at] = 0;
        buffer[at] = alphabet[0];
        ++carried;
      }
      if (carried == length) {
        break;
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// The characters of the forms: digits, hexadecimal digits, the H and O prefixes and a letter
// that is none of them, the ampersand, the percent sign and the minus sign, in both cases.
constexpr std::string_view kNameAlphabet = "0123456789ABCDEFHOX&%-abcdefhox";

// Fewer characters for longer texts: the digits on each side of a half and of the octal
// range, the exponent letters and prefixes, both signs, the suffixes, and the characters
// skipped at the start and ignored inside a number.
constexpr std::string_view kFormAlphabet = "0123579EDFHO&%-+ \r";

TEST(ReadMessageNumberExhaustive, NameCharactersUpToFiveBytes) {
  EXPECT_TRUE(EveryTextReadsAsTheReference(kNameAlphabet, kSanitized ? 4 : 5));
}

TEST(ReadMessageNumberExhaustive, FormCharactersUpToSixBytes) {
  EXPECT_TRUE(EveryTextReadsAsTheReference(kFormAlphabet, kSanitized ? 5 : 6));
}

}  // namespace
}  // namespace sweep
