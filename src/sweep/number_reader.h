// The name test's numeric reader: the value of a message number text, as a 16-bit
// signed integer, or the run-time error the text raises.
#pragma once

#include <cstdint>
#include <string_view>

namespace sweep {

struct NumberReading {
  std::uint8_t error = 0;  // 0, 6 (overflow) or 13 (type mismatch)
  std::int16_t value = 0;  // meaningful when error is 0
};

/// Reads `text` (the characters of a name before its first dot) as a number, rounds it
/// to the nearest integer (halfway to even) and takes it as 16 bits. Pure, in 32-bit integer
/// arithmetic with no library call, so that it compiles freestanding; it reads as the
/// double-precision reader of fuzz/number_reader_reference.h does.
NumberReading ReadMessageNumber(std::string_view text);

}  // namespace sweep
