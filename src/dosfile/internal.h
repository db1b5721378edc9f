// What the file services share among themselves: the platform, the name copy rule.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "dosfile/dosfile.h"
#include "platform/dos.h"

namespace dosfile {

/// The platform given to UsePlatform.
platform::Dos& Host();

/// Room for the longest host path and its NUL.
inline constexpr std::size_t kNameBufferBytes = 4096;
using NameBuffer = std::array<std::uint8_t, kNameBufferBytes>;

/// Copies `name` into `buffer` up to its first NUL byte and stores a NUL after it.
/// Returns false, copying nothing, when what remains is longer than the host takes:
/// a name is refused rather than cut, since a cut name is another file.
bool CopyName(const String& name, NameBuffer& buffer);

}  // namespace dosfile
