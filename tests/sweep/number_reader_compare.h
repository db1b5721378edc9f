// Comparing the numeric reader with the double-precision reference reader
// (fuzz/number_reader_reference.h), for the numeric reader's tests.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

#include "number_reader_reference.h"
#include "sweep/number_reader.h"

namespace sweep {

// The bytes of `text` in hex, "31 45 2d 39", the first 64 of them and the count of the rest.
inline std::string Hex(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size() && i < 64; ++i) {
    char byte[4];
    std::snprintf(byte, sizeof byte, "%s%02x", i == 0 ? "" : " ",
                  static_cast<unsigned char>(text[i]));
    out += byte;
  }
  if (text.size() > 64) {
    out += " ... (" + std::to_string(text.size()) + " bytes)";
  }
  return out;
}

inline std::string Describe(const NumberReading& reading) {
  return reading.error == 0 ? "value " + std::to_string(reading.value)
                            : "error " + std::to_string(reading.error);
}

// Whether the reader reads `text` as the reference does: the same error, and the same value
// when there is none.
inline ::testing::AssertionResult ReadsAsTheReference(std::string_view text) {
  const NumberReading got = ReadMessageNumber(text);
  const NumberReading want = number_reader_reference::ReadMessageNumber(text);
  if (got.error == want.error && (got.error != 0 || got.value == want.value)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "text " << Hex(text) << ": read as " << Describe(got)
                                       << ", the reference reads " << Describe(want);
}

}  // namespace sweep
