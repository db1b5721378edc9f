// The raw DOS request: the registers of one INT 21h call, in and out. The DOS host makes
// every request through it; the in-DOS tests use it for what the host does not offer
// (directories, attributes, handle duplication).
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

namespace platform::int21 {

/// The registers an INT 21h call takes and leaves. DS is the program's own segment on
/// the way in, so every pointer is an offset into it.
struct Registers {
  std::uint16_t ax = 0;
  std::uint16_t bx = 0;
  std::uint16_t cx = 0;
  std::uint16_t dx = 0;
  std::uint16_t si = 0;
  std::uint16_t di = 0;
  std::uint16_t flags = 0;  // out only
  std::uint16_t es = 0;     // out only
};

inline constexpr std::uint16_t kCarry = 0x0001;

/// The offset of `p` in the program's segment.
inline std::uint16_t Offset(const void* p) {
  return static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(p));
}

inline bool Carry(const Registers& r) { return (r.flags & kCarry) != 0; }

}  // namespace platform::int21

extern "C" {
/// INT 21h with the registers of `r`, which receives those DOS leaves (int21_dos.S).
void int21_call(platform::int21::Registers* r);
}

namespace platform::int21 {
inline void Call(Registers& r) { int21_call(&r); }
}  // namespace platform::int21
