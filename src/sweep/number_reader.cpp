// The numeric reader in 32-bit integer arithmetic, with no library call: it compiles
// freestanding (for a 16-bit DOS build) to code that needs nothing from outside.
//
// A decimal text stands for a value v that the rules take in double precision and then
// round to the nearest integer, halfway to even. Only a value below 100000 can round into
// the 16-bit range, so the reader needs no floating point: v is its integer part I (five
// digits at most) and its fraction f, and the double nearest to v rounds as v itself does,
// except where it is exactly I + 1/2 although v is not. That happens when v lies within half
// a unit in the last place of I + 1/2: |f - 1/2| <= 2^(e-53) for 2^e <= I < 2^(e+1), ties
// going to I + 1/2 (its last bit is 0); for I = 0, when f lies in [1/2 - 2^-55, 1/2 + 2^-54].
// So f is needed to 54 bits, as floor(f * 2^54), with a note whether any of it was cut off.
// SPDX-License-Identifier: MIT
#include "sweep/number_reader.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "sweep/error_numbers.h"

namespace sweep {

namespace {

unsigned char At(std::string_view text, std::size_t i) {
  return i < text.size() ? static_cast<unsigned char>(text[i]) : 0;
}

bool IsDecimalDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// Value of `c` as a digit of `base` (8 or 16), or -1.
int DigitOf(unsigned char c, unsigned base) {
  if (c >= '0' && c <= '7') {
    return c - '0';
  }
  if (base == 16) {
    if (c == '8' || c == '9') {
      return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
      return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
      return c - 'a' + 10;
    }
  }
  return -1;
}

unsigned char Upper(unsigned char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

bool IsSign(std::string_view text, std::size_t i) {
  return i < text.size() && (text[i] == '+' || text[i] == '-');
}

NumberReading Overflow() { return {kOverflow, 0}; }
NumberReading Mismatch() { return {kTypeMismatch, 0}; }

NumberReading FromInt32(std::int32_t value) {
  if (value < -32768 || value > 32767) {
    return Overflow();
  }
  return {0, static_cast<std::int16_t>(value)};
}

// The hexadecimal and octal forms; `i` stands after the ampersand.
NumberReading ReadBased(std::string_view text, std::size_t i) {
  unsigned base = 8;
  // After a bare ampersand the next character is already the first octal digit.
  const unsigned char prefix = Upper(At(text, i));
  if (prefix == 'H') {
    base = 16;
    ++i;
  } else if (prefix == 'O') {
    ++i;
  }
  bool negative = false;
  if (IsSign(text, i)) {
    negative = text[i] == '-';
    ++i;
  }
  std::uint32_t digits = 0;  // wraps modulo 2^32 past eight hex digits
  while (i < text.size()) {
    const int digit = DigitOf(At(text, i), base);
    if (digit < 0) {
      break;
    }
    digits = digits * base + static_cast<std::uint32_t>(digit);
    ++i;
  }
  const unsigned char next = At(text, i);

  if (!negative && next != '&' && digits <= 0xFFFF) {
    return {0, static_cast<std::int16_t>(static_cast<std::uint16_t>(digits))};
  }
  const auto value = static_cast<std::int32_t>(negative ? 0u - digits : digits);
  if (next == '%' && (value < -32768 || value > 32767)) {
    return Mismatch();
  }
  return FromInt32(value);
}

bool IsIgnoredInside(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Up to here the digits' value is kept exactly; beyond it, it exceeds 2^31 + 1.
constexpr std::uint32_t kWholeLimit = 214'748'364;

// One half in units of 2^-54, as the high word of a 54-bit fraction held in two words.
constexpr std::uint32_t kHalfHigh = std::uint32_t{1} << 21;

// The decimal form; `i` stands at its first character.
NumberReading ReadDecimal(std::string_view text, std::size_t i) {
  const std::size_t size = text.size();
  auto skip_ignored = [&] {
    while (i < size && IsIgnoredInside(At(text, i))) {
      ++i;
    }
  };

  bool negative = false;
  if (IsSign(text, i)) {
    negative = text[i] == '-';
    ++i;
    skip_ignored();
  }

  // The mantissa: `significant` digits from the first nonzero one (at `first`) to the last
  // one (at `last`), blanks between them; value = 0.<digits> * 10^(significant + exponent).
  std::size_t first = 0;
  std::size_t last = 0;
  std::size_t significant = 0;
  std::uint32_t whole = 0;   // the digits' value while it is at most kWholeLimit * 10 + 9
  bool beyond_long = false;  // the digits' value is beyond that
  while (i < size && IsDecimalDigit(At(text, i))) {
    const auto digit = static_cast<std::uint32_t>(text[i] - '0');
    if (significant > 0 || digit != 0) {
      if (significant == 0) {
        first = i;
      }
      ++significant;
      last = i;
      if (whole <= kWholeLimit) {
        whole = whole * 10 + digit;
      } else {
        beyond_long = true;
      }
    }
    ++i;
    skip_ignored();
  }

  // The exponent, exact up to `exponent_cap` and saturated above it, where the value is
  // below 10^-6 or at least 10^7 whatever the digits.
  bool exponent_letter = false;
  bool exponent_negative = false;
  std::size_t exponent = 0;
  const std::size_t exponent_cap = significant + 6;
  if (Upper(At(text, i)) == 'E' || Upper(At(text, i)) == 'D') {
    exponent_letter = true;
    ++i;
    skip_ignored();
    if (IsSign(text, i)) {
      exponent_negative = text[i] == '-';
      ++i;
      skip_ignored();
    }
    while (i < size && IsDecimalDigit(At(text, i))) {
      if (exponent <= exponent_cap / 10) {
        exponent = exponent * 10 + static_cast<std::size_t>(text[i] - '0');
      } else {
        exponent = exponent_cap + 1;
      }
      ++i;
      skip_ignored();
    }
  }
  const unsigned char next = At(text, i);  // 0 at the end, which decides nothing

  // Without an exponent letter the value is the whole number of the digits.
  if (next == '%' && (exponent_letter || beyond_long || whole > (negative ? 32768u : 32767u))) {
    return Mismatch();
  }
  if (next == '&' &&
      (exponent_letter || beyond_long || whole > (negative ? 2147483648u : 2147483647u))) {
    return Mismatch();
  }
  if (significant == 0) {
    return {0, 0};
  }

  // The number of digits before the point, at most 5: a value of 100000 or more rounds out
  // of the 16-bit range, and one below 1/10 rounds to 0.
  std::size_t point = 0;
  if (!exponent_negative) {
    if (exponent > 5 || significant > 5 - exponent) {
      return Overflow();
    }
    point = significant + exponent;
  } else {
    if (exponent > significant) {
      return {0, 0};
    }
    point = significant - exponent;
    if (point > 5) {
      return Overflow();
    }
  }

  // The integer part: the first `point` digits, filled with zeros past the last one.
  std::uint32_t integer = 0;
  std::size_t j = first;
  for (std::size_t k = 0; k < point; ++k) {
    std::uint32_t digit = 0;
    if (k < significant) {
      while (!IsDecimalDigit(static_cast<unsigned char>(text[j]))) {
        ++j;
      }
      digit = static_cast<std::uint32_t>(text[j] - '0');
      ++j;
    }
    integer = integer * 10 + digit;
  }

  // The fraction: its digits (the `exponent` last ones when it is negative) from the last
  // back, each step f = (digit + f) / 10, kept as floor(f * 2^54) in high:low, with
  // `inexact` set once a step leaves a remainder. floor((d * 2^54 + floor(x)) / 10) is
  // floor((d * 2^54 + x) / 10), so the floor stays exact whatever was cut before.
  std::uint32_t high = 0;
  std::uint32_t low = 0;
  bool inexact = false;
  const std::size_t fraction_digits = exponent_negative ? exponent : 0;
  j = last + 1;
  for (std::size_t k = 0; k < fraction_digits; ++k) {
    do {
      --j;
    } while (!IsDecimalDigit(static_cast<unsigned char>(text[j])));
    high += static_cast<std::uint32_t>(text[j] - '0') << 22;
    // high:low / 10, in 16-bit pieces that 32-bit division takes.
    std::uint32_t rest = high % 10;
    high /= 10;
    std::uint32_t piece = (rest << 16) | (low >> 16);
    const std::uint32_t upper_half = piece / 10;
    rest = piece % 10;
    piece = (rest << 16) | (low & 0xFFFF);
    low = (upper_half << 16) | (piece / 10);
    inexact = inexact || piece % 10 != 0;
  }

  // Where f stands against one half: at or above it, and how far from it in units of
  // 2^-54 (0xFFFFFFFF for 2^32 or more, far beyond any window here).
  const bool at_or_above_half = high >= kHalfHigh;
  std::uint32_t distance = 0xFFFF'FFFF;
  if (high == kHalfHigh) {
    distance = low;
  } else if (high == kHalfHigh - 1 && low != 0) {
    distance = 0u - low;
  }

  bool up = false;
  if (integer == 0) {
    // Rounds to 1 only above 1/2 + 2^-54.
    up = at_or_above_half && (distance > 1 || (distance == 1 && inexact));
  } else {
    // Half a unit in the last place of I + 1/2, 2^(e-53), is 2^(e+1) units of 2^-54.
    std::uint32_t window = 2;
    for (std::uint32_t rest = integer; rest > 1; rest >>= 1) {
      window <<= 1;
    }
    const bool half = at_or_above_half ? distance < window || (distance == window && !inexact)
                                       : distance <= window;
    up = half ? (integer & 1) != 0 : at_or_above_half;
  }

  const std::uint32_t rounded = integer + (up ? 1 : 0);
  if (rounded > (negative ? 32768u : 32767u)) {
    return Overflow();
  }
  const auto value = static_cast<std::int32_t>(rounded);
  return {0, static_cast<std::int16_t>(negative ? -value : value)};
}

}  // namespace

NumberReading ReadMessageNumber(std::string_view text) {
  // The common name, digits alone: its value is exact without the decimal reader.
  if (!text.empty() && text.size() <= 9) {
    std::uint32_t value = 0;
    std::size_t digits = 0;
    while (digits < text.size() && IsDecimalDigit(static_cast<unsigned char>(text[digits]))) {
      value = value * 10 + static_cast<std::uint32_t>(text[digits] - '0');
      ++digits;
    }
    if (digits == text.size()) {
      return value > 32767 ? Overflow() : NumberReading{0, static_cast<std::int16_t>(value)};
    }
  }
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) {
    ++i;
  }
  if (i < text.size() && text[i] == '&') {
    return ReadBased(text, i + 1);
  }
  return ReadDecimal(text, i);
}

}  // namespace sweep
