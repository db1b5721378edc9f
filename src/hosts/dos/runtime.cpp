// The little a freestanding C++ program needs of a run-time library on DOS.
// SPDX-License-Identifier: MIT
#include <cstdint>
#include <span>

#include "hosts/dos/start.h"

extern "C" {
// From com.ld.
extern void (*const __init_array_start[])();
extern void (*const __init_array_end[])();
extern std::uint8_t __string_start[];
extern std::uint8_t __string_end[];

// Called through the vtable of an abstract class, which no object ever has by the time
// its methods run; ends the process as quietly as it can.
void __cxa_pure_virtual() {
  asm volatile("movw $0x4C00, %%ax\n\tint $0x21\n\tint $0x20" ::: "eax", "memory");
  __builtin_unreachable();
}
}

namespace dos {

void RunConstructors() {
  for (auto* f = __init_array_start; f != __init_array_end; ++f) {
    (*f)();
  }
}

std::span<std::uint8_t> StringArea() { return {__string_start, __string_end}; }

std::span<const std::uint8_t> CommandTail() {
  // The PSP holds the tail's length at offset 80h and its bytes from 81h on. The address
  // passes through an empty asm so that the compiler treats it as any other pointer.
  std::uintptr_t psp_tail = 0x80;
  asm("" : "+r"(psp_tail));
  const auto* tail = reinterpret_cast<const std::uint8_t*>(psp_tail);
  return {tail + 1, tail[0] < 127 ? tail[0] : std::size_t{127}};
}

}  // namespace dos
