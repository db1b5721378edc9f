#include "number_reader_reference.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

// The double-precision reader, kept unchanged in behaviour as the reference for the integer
// reader of src/sweep/number_reader.cpp.
namespace number_reader_reference {

using sweep::NumberReading;

namespace {

constexpr std::uint8_t kOverflow = 6;
constexpr std::uint8_t kTypeMismatch = 13;

// More significant digits than a double can ever need to round correctly; the rest only
// matter as to whether any of them is nonzero.
constexpr std::size_t kMaxKeptDigits = 800;

// Exponents saturate here; far beyond anything a double can represent.
constexpr std::int64_t kExponentLimit = 1'000'000'000'000'000;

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

NumberReading Overflow() { return {kOverflow, 0}; }
NumberReading Mismatch() { return {kTypeMismatch, 0}; }

NumberReading FromInt32(std::int32_t value) {
  if (value < -32768 || value > 32767) {
    return Overflow();
  }
  return {0, static_cast<std::int16_t>(value)};
}

// `rest` is the text after the ampersand.
NumberReading ReadBased(std::string_view rest) {
  std::size_t i = 0;
  unsigned base = 8;
  // After a bare ampersand the next character is already the first octal digit.
  const unsigned char prefix = Upper(At(rest, 0));
  if (prefix == 'H') {
    base = 16;
    ++i;
  } else if (prefix == 'O') {
    ++i;
  }
  bool negative = false;
  if (i < rest.size() && (rest[i] == '+' || rest[i] == '-')) {
    negative = rest[i] == '-';
    ++i;
  }
  std::uint32_t digits = 0;  // wraps modulo 2^32 past eight hex digits
  while (i < rest.size()) {
    const int digit = DigitOf(At(rest, i), base);
    if (digit < 0) {
      break;
    }
    digits = digits * base + static_cast<std::uint32_t>(digit);
    ++i;
  }
  const bool ampersand_follows = i < rest.size() && rest[i] == '&';
  const bool percent_follows = i < rest.size() && rest[i] == '%';

  if (!negative && !ampersand_follows && digits <= 0xFFFF) {
    return {0, static_cast<std::int16_t>(static_cast<std::uint16_t>(digits))};
  }
  const auto value = static_cast<std::int32_t>(negative ? 0u - digits : digits);
  if (percent_follows && (value < -32768 || value > 32767)) {
    return Mismatch();
  }
  return FromInt32(value);
}

bool IsIgnoredInside(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

NumberReading ReadDecimal(std::string_view text) {
  std::size_t i = 0;
  auto skip_ignored = [&] {
    while (i < text.size() && IsIgnoredInside(At(text, i))) {
      ++i;
    }
  };

  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
    skip_ignored();
  }

  // The mantissa as its significant digits: value = 0.<digits> * 10^(exponent + count).
  std::string kept;
  std::int64_t significant = 0;
  bool nonzero_dropped = false;
  while (i < text.size() && IsDecimalDigit(At(text, i))) {
    const char digit = text[i];
    if (significant > 0 || digit != '0') {
      ++significant;
      if (kept.size() < kMaxKeptDigits) {
        kept.push_back(digit);
      } else if (digit != '0') {
        nonzero_dropped = true;
      }
    }
    ++i;
    skip_ignored();
  }

  bool exponent_letter = false;
  std::int64_t exponent = 0;
  if (i < text.size() && (Upper(At(text, i)) == 'E' || Upper(At(text, i)) == 'D')) {
    exponent_letter = true;
    ++i;
    skip_ignored();
    bool exponent_negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
      exponent_negative = text[i] == '-';
      ++i;
      skip_ignored();
    }
    while (i < text.size() && IsDecimalDigit(At(text, i))) {
      if (exponent < kExponentLimit) {
        exponent = exponent * 10 + (text[i] - '0');
      }
      ++i;
      skip_ignored();
    }
    if (exponent_negative) {
      exponent = -exponent;
    }
  }
  const unsigned char next = At(text, i);  // 0 at the end, which decides nothing

  double value = 0.0;
  bool overflow = false;
  if (significant > 0) {
    const std::int64_t magnitude = exponent + significant;  // value < 10^magnitude
    if (magnitude > 309) {
      overflow = true;
    } else if (magnitude >= -330) {
      if (nonzero_dropped) {
        kept.push_back('1');  // stands for the dropped digits, so strtod still rounds right
      }
      const auto scale = magnitude - static_cast<std::int64_t>(kept.size());
      const std::string literal = kept + "e" + std::to_string(scale);
      value = std::strtod(literal.c_str(), nullptr);
      overflow = std::isinf(value);
    }
    if (negative) {
      value = -value;
    }
  }

  if (next == '%' && (exponent_letter || overflow || value < -32768.0 || value > 32767.0)) {
    return Mismatch();
  }
  if (next == '&' &&
      (exponent_letter || overflow || value < -2147483648.0 || value > 2147483647.0)) {
    return Mismatch();
  }
  if (overflow) {
    return Overflow();
  }

  const double floor = std::floor(value);
  const double fraction = value - floor;
  double rounded = floor;
  if (fraction > 0.5 || (fraction == 0.5 && std::fmod(floor, 2.0) != 0.0)) {
    rounded = floor + 1.0;
  }
  if (rounded < -32768.0 || rounded > 32767.0) {
    return Overflow();
  }
  return {0, static_cast<std::int16_t>(rounded)};
}

}  // namespace

NumberReading ReadMessageNumber(std::string_view text) {
  // The common name, digits alone: its value is exact without the decimal reader.
  if (!text.empty() && text.size() <= 9 &&
      text.find_first_not_of("0123456789") == std::string_view::npos) {
    std::int32_t value = 0;
    for (const char digit : text) {
      value = value * 10 + (digit - '0');
    }
    if (value > 32767) {
      return {6, 0};
    }
    return {0, static_cast<std::int16_t>(value)};
  }
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) {
    ++i;
  }
  if (i < text.size() && text[i] == '&') {
    return ReadBased(text.substr(i + 1));
  }
  return ReadDecimal(text.substr(i));
}

}  // namespace number_reader_reference
