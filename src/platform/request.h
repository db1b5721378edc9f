// The kinds of request a host's error rules tell apart: one failure can be a device
// failure in one request and an ordinary DOS code in another.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

namespace platform {

/// What a failed request meets: an open of an existing file; a create (a new file, or an
/// existing one cut to length 0); a directory search, its start or a later entry; a read,
/// a write (the zero-byte write that sets a file's end among them), a close, a seek.
enum class Request : std::uint8_t { kOpen, kCreate, kSearch, kRead, kWrite, kClose, kSeek };

}  // namespace platform
