// The in-DOS test program's cases and options.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>

#include "check.h"
#include "dosfile/dosfile.h"
#include "platform/dos.h"

namespace dostest {

struct Options {
  platform::Version version;  // {0, 0}: not given
  bool fat = false;           // the current drive is served by DOSBox's FAT code
};
extern Options g_options;

/// The cases of the DOS host, on the scratch directory HT of the current drive.
extern const Case kHostCases[];
extern const std::size_t kHostCaseCount;

/// The cases of the INT 24h table: a critical-error code to its device failure.
extern const Case kCriticalErrorCases[];
extern const std::size_t kCriticalErrorCaseCount;

/// The cases of the file services over the host; their strings live in `space`.
void UseStringSpace(dosfile::StringSpace& space);
extern const Case kDosfileCases[];
extern const std::size_t kDosfileCaseCount;

}  // namespace dostest
