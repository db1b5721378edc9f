// ConWrite: the one path to the screen.
#include <algorithm>
#include <vector>

#include "dosfile/dosfile.h"
#include "dosfile/internal.h"

namespace dosfile {
namespace {
platform::Dos* g_host = nullptr;
}  // namespace

void UsePlatform(platform::Dos& dos) { g_host = &dos; }

platform::Dos& Host() {
  assert(g_host != nullptr && "dosfile::UsePlatform was not called");
  return *g_host;
}

void ConWrite(const String& text) {
  const std::size_t n = text.Length();
  if (n == 0) {
    return;
  }
  // 0xFF would ask the direct console service for a key instead: it goes out as a blank.
  std::vector<std::uint8_t> bytes(text.Bytes(), text.Bytes() + n);
  std::replace(bytes.begin(), bytes.end(), std::uint8_t{0xFF}, std::uint8_t{' '});
  Host().ConsoleOut(bytes);
}

}  // namespace dosfile
