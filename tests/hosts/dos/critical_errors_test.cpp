// The INT 24h critical-error codes to device failures, row by row, every code DOS can give.
// SPDX-License-Identifier: MIT
#include "hosts/dos/critical_errors.h"

#include <cstdint>

#include "cases.h"
#include "check.h"

namespace dostest {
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

void EachCodeHasItsNumber(Check& t) {
  for (std::uint8_t code = 0; code < sizeof kByCode; ++code) {
    t.Equal(platform::CriticalErrorNumber(code, 0), kByCode[code], "number");
    t.Equal(platform::CriticalErrorNumber(code, 31), kByCode[code], "number, general failure");
  }
  t.Equal(platform::CriticalErrorNumber(0xFF, 0), 57, "number of an unknown code");
}

void GeneralFailureIsASharingOrLockViolationByItsExtendedError(Check& t) {
  using platform::CriticalErrorNumber;
  t.Equal(CriticalErrorNumber(platform::kCriticalGeneralFailure, 32), 70, "sharing violation");
  t.Equal(CriticalErrorNumber(platform::kCriticalGeneralFailure, 33), 70, "lock violation");
  t.Equal(CriticalErrorNumber(platform::kCriticalGeneralFailure, 34), 57, "other");
  t.Equal(CriticalErrorNumber(platform::kCriticalGeneralFailure, 0), 57, "none");
  // Only a general failure is read by its extended error.
  t.Equal(CriticalErrorNumber(platform::kCriticalNotReady, 32), 71, "not ready");
  t.Equal(CriticalErrorNumber(platform::kCriticalWriteFault, 33), 25, "write fault");
}

}  // namespace

const Case kCriticalErrorCases[] = {
    {"CriticalErrorsEachCodeHasItsNumber", EachCodeHasItsNumber},
    {"CriticalErrorsGeneralFailureBySharingOrLock",
     GeneralFailureIsASharingOrLockViolationByItsExtendedError},
};
const std::size_t kCriticalErrorCaseCount =
    sizeof kCriticalErrorCases / sizeof kCriticalErrorCases[0];

}  // namespace dostest
