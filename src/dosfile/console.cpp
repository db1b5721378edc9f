// ConWrite: the one path to the screen.
// SPDX-License-Identifier: MIT
#include "dosfile/bytes.h"
#include "dosfile/dosfile.h"
#include "dosfile/internal.h"

namespace dosfile {
namespace {

// 0xFF would ask the direct console service for a key instead: it goes out as a blank.
constexpr std::uint8_t kAsksForKey = 0xFF;

// A text that holds 0xFF goes out through a buffer of its own, piece by piece. Kept out
// of line so that its buffer is no part of the usual path's stack frame.
[[gnu::noinline]] void ConWriteBlanked(std::span<const std::uint8_t> bytes) {
  const std::size_t n = bytes.size();
  std::uint8_t piece[platform::kConsolePieceBytes];
  for (std::size_t done = 0; done < n;) {
    const std::size_t length =
        n - done < platform::kConsolePieceBytes ? n - done : platform::kConsolePieceBytes;
    for (std::size_t i = 0; i < length; ++i) {
      const std::uint8_t byte = bytes[done + i];
      piece[i] = byte == kAsksForKey ? std::uint8_t{' '} : byte;
    }
    if (Held(Host().ConsoleOut({piece, length}))) {
      return;
    }
    done += length;
  }
}

}  // namespace

void ConWriteBytes(std::span<const std::uint8_t> bytes) {
  if (FindByte(bytes.data(), bytes.size(), kAsksForKey) < bytes.size()) {
    ConWriteBlanked(bytes);
    return;
  }
  if (!bytes.empty()) {
    Hold(Host().ConsoleOut(bytes));  // the usual text: handed over as it stands
  }
}

void ConWrite(const String& text) { ConWriteBytes({text.Bytes(), text.Length()}); }

}  // namespace dosfile
