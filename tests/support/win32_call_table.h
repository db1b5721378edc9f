// The Win32 host's call table in tests: a guard that puts the real calls back when it
// goes. Win32 only.
// SPDX-License-Identifier: MIT
#pragma once

#include "hosts/win32/win32_calls.h"

namespace testsupport {

/// While it lives, a test may replace entries of the host's table (`table()`); when it
/// goes, every entry is the real call again.
class Win32CallTable {
 public:
  Win32CallTable() = default;
  ~Win32CallTable() { platform::Calls() = platform::RealCalls(); }
  Win32CallTable(const Win32CallTable&) = delete;
  Win32CallTable& operator=(const Win32CallTable&) = delete;

  platform::Win32Calls& table() { return platform::Calls(); }
};

/// Makes a Win32 call fail: its error for GetLastError, and the call's failure value.
template <typename Result>
Result Failing(DWORD err, Result failure) {
  ::SetLastError(err);
  return failure;
}

}  // namespace testsupport
