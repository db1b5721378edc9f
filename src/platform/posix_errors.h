// errno to DOS: the ordinary error codes and the hard device failures, one table each.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include "platform/dos.h"

namespace platform {

/// What a failed request meets on this host.
enum class Request : std::uint8_t { kOpen, kSearch, kRead, kWrite, kClose, kSeek };

/// The device failure that `err` becomes during `request`, or 0 when it is an ordinary
/// failure: EIO is 25 in a write and 57 elsewhere, ENXIO and ENODEV on an open file 68,
/// ENOMEDIUM 71, EMEDIUMTYPE 72, EROFS in a write 70.
std::uint8_t DeviceFailureNumber(int err, Request request);

/// The DOS code for an ordinary failure `err` of an open, create or search: 2, 3, 4 or 5,
/// and 6 for a descriptor that is not open.
std::uint16_t DosErrorCode(int err);

/// The reply for a request that failed with `err`: its device failure, or its DOS code.
Reply FailureReply(int err, Request request);

}  // namespace platform
