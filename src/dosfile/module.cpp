// The file services' module state: the platform they stand on, the device failure a
// routine holds for its caller's statement, the DOS version asked once per platform; and
// the name copy that the search and the handles share.
// SPDX-License-Identifier: MIT
#include <cstring>

#include "dosfile/bytes.h"
#include "dosfile/dosfile.h"
#include "dosfile/internal.h"

namespace dosfile {
namespace {

platform::Dos* g_host = nullptr;
std::uint8_t g_device_failure = 0;
platform::Version g_version = {};
bool g_version_known = false;

}  // namespace

void UsePlatform(platform::Dos& dos) {
  g_host = &dos;
  g_version_known = false;
}

platform::Dos& Host() { return *g_host; }

platform::Version HostVersion() {
  if (!g_version_known) {
    g_version = Host().GetVersion();
    g_version_known = true;
  }
  return g_version;
}

bool Held(const platform::Reply& reply) {
  if (!reply.Failed()) [[likely]] {
    return false;
  }
  g_device_failure = reply.device;
  return true;
}

std::uint8_t TakeDeviceFailure() {
  const std::uint8_t number = g_device_failure;
  g_device_failure = 0;
  return number;
}

bool CopyName(const String& name, NameBuffer& buffer) {
  const std::uint8_t* bytes = name.Bytes();
  const std::size_t length = FindByte(bytes, name.Length(), 0);
  if (length > Host().PathLimit() || length >= kNameBufferBytes) {
    return false;
  }
  std::memcpy(buffer.bytes, bytes, length);
  buffer.bytes[length] = 0;
  return true;
}

}  // namespace dosfile
