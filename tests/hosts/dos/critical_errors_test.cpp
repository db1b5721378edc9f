// The INT 24h critical-error codes to device failures, row by row, every code DOS can give.
// SPDX-License-Identifier: MIT
#include "hosts/dos/critical_errors.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace platform {
namespace {

// Every critical-error code 00h-14h with the number it becomes, for an extended error
// that is no sharing or lock violation.
constexpr std::uint8_t kByCode[] = {
    70,  // 00h write-protected medium
    68,  // 01h unknown unit
    71,  // 02h drive not ready
    57,  // 03h unknown command
    57,  // 04h data error (CRC)
    57,  // 05h bad request structure length
    57,  // 06h seek error
    72,  // 07h unknown media type
    57,  // 08h sector not found
    57,  // 09h printer out of paper
    25,  // 0Ah write fault
    57,  // 0Bh read fault
    57,  // 0Ch general failure
    70,  // 0Dh sharing violation
    70,  // 0Eh lock violation
    57,  // 0Fh invalid disk change
    57,  // 10h FCB unavailable
    57,  // 11h sharing buffer overflow
    57,  // 12h code page mismatch
    57,  // 13h out of input
    57,  // 14h insufficient disk space
};

TEST(CriticalErrors, EachCodeHasItsNumber) {
  for (std::uint8_t code = 0; code < sizeof kByCode; ++code) {
    SCOPED_TRACE(code);
    EXPECT_EQ(CriticalErrorNumber(code, 0), kByCode[code]);
    EXPECT_EQ(CriticalErrorNumber(code, 31), kByCode[code]);  // 31: general failure
  }
  EXPECT_EQ(CriticalErrorNumber(0xFF, 0), 57);
}

TEST(CriticalErrors, GeneralFailureIsASharingOrLockViolationByItsExtendedError) {
  EXPECT_EQ(CriticalErrorNumber(kCriticalGeneralFailure, 32), 70);
  EXPECT_EQ(CriticalErrorNumber(kCriticalGeneralFailure, 33), 70);
  EXPECT_EQ(CriticalErrorNumber(kCriticalGeneralFailure, 34), 57);
  EXPECT_EQ(CriticalErrorNumber(kCriticalGeneralFailure, 0), 57);
  // Only a general failure is read by its extended error.
  EXPECT_EQ(CriticalErrorNumber(kCriticalNotReady, 32), 71);
  EXPECT_EQ(CriticalErrorNumber(kCriticalWriteFault, 33), 25);
}

}  // namespace
}  // namespace platform
