// The tests' own DOS requests.
// SPDX-License-Identifier: MIT
#include "dos_calls.h"

namespace dostest {
namespace {

using platform::int21::Carry;
using platform::int21::Offset;
using platform::int21::Registers;

// AX is an error code only when carry is set; after a success it may hold anything, so 0 is
// returned instead.
std::uint16_t Result(Registers& r) {
  platform::int21::Call(r);
  return Carry(r) ? r.ax : 0;
}

}  // namespace

std::uint16_t MakeDirectory(const char* name) {
  Registers r{.ax = 0x3900, .dx = Offset(name)};
  return Result(r);
}

std::uint16_t RemoveDirectory(const char* name) {
  Registers r{.ax = 0x3A00, .dx = Offset(name)};
  return Result(r);
}

std::uint16_t Delete(const char* name) {
  Registers r{.ax = 0x4100, .dx = Offset(name)};
  return Result(r);
}

std::uint16_t SetAttributes(const char* name, std::uint16_t attributes) {
  Registers r{.ax = 0x4301, .cx = attributes, .dx = Offset(name)};
  return Result(r);
}

std::int32_t Duplicate(std::uint16_t handle) {
  Registers r{.ax = 0x4500, .bx = handle};
  platform::int21::Call(r);
  // The result is wider than a handle, so -1 cannot be mistaken for one.
  return Carry(r) ? -1 : r.ax;
}

bool ForceDuplicate(std::uint16_t handle, std::uint16_t target) {
  Registers r{.ax = 0x4600, .bx = handle, .cx = target};
  return Result(r) == 0;
}

std::uint16_t PackedDate() {
  Registers r{.ax = 0x2A00};
  platform::int21::Call(r);
  // CX holds the full year, DH the month and DL the day. Year 1981, month 3, day 15 gives 512 + 96
  // + 15 = 623.
  return static_cast<std::uint16_t>((r.cx - 1980) << 9 | (r.dx >> 8) << 5 | (r.dx & 0xFF));
}

std::uint8_t RaiseCriticalError(std::uint8_t allowed, std::uint8_t code) {
  std::uint32_t ax = static_cast<std::uint32_t>(allowed) << 8;
  // AX goes in with the allowed answers in AH and comes back with the answer in AL, hence the
  // read-write operand. The memory clobber makes the compiler reload whatever the handler may have
  // changed.
  asm volatile("int $0x24" : "+a"(ax) : "D"(static_cast<std::uint32_t>(code)) : "memory", "cc");
  return static_cast<std::uint8_t>(ax);
}

}  // namespace dostest
