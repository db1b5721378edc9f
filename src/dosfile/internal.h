// What the file services share among themselves (module.cpp): the platform, its version,
// the name copy rule.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>

#include "dosfile/dosfile.h"
#include "platform/dos.h"
#include "platform/limits.h"

namespace dosfile {

/// The platform given to UsePlatform.
platform::Dos& Host();

/// Holds the device failure of `reply`, if it is one, where the routine ends after the
/// request anyway (Held tells the routines that go on whether to).
inline void Hold(const platform::Reply& reply) { static_cast<void>(Held(reply)); }

/// The platform's DOS version, asked at the first call after UsePlatform.
platform::Version HostVersion();

/// Room for the longest path the host takes and its NUL.
inline constexpr std::size_t kNameBufferBytes = platform::kPathLimit + 1;
struct NameBuffer {
  std::uint8_t bytes[kNameBufferBytes];
};

/// Copies `name` into `buffer` up to its first NUL byte and stores a NUL after it.
/// Returns false, copying nothing, when what remains is longer than the host takes:
/// a name is refused rather than cut, since a cut name is another file.
bool CopyName(const String& name, NameBuffer& buffer);

}  // namespace dosfile
