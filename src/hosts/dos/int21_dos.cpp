// The DOS host. Each request is one INT 21h call through int21_call (int21.h); after it,
// a hard device error that the INT 24h handler recorded on the way turns the reply into
// that device failure, whatever the call itself returned (Fail gives carry and code 83,
// Ignore on DOS before 3.10 gives whatever the request made of the failed access). The
// critical-error code becomes its number by the one table of critical_errors.h.
//
// DOS keeps the handles, the positions and the search record's reserved bytes, and fills
// the whole record itself: this host needs neither HandleTable nor DosSearch, and
// CompleteEntry does nothing. The INT 23h handler makes Ctrl-C and Ctrl-Break do nothing;
// whether the console is interactive is read from IOCTL 4400h's device words
// (device_info.h). Around it, what a .COM needs: the start-up code (start.S: the 80386
// test, the stack, the uninitialised data), the linker script of the one 64 KiB segment
// (com.ld), mem* (mem.S), the little of a run-time library it needs (runtime.cpp) and
// the entry point (main.cpp).
// SPDX-License-Identifier: MIT
#include "hosts/dos/int21_dos.h"

#include <cstddef>

#include "hosts/dos/critical_errors.h"
#include "hosts/dos/device_info.h"
#include "hosts/dos/int21.h"
#include "platform/limits.h"

extern "C" {
/// What the INT 24h handler saw; laid out in int21_dos.S.
struct CriticalRecord {
  volatile std::uint8_t pending;
  volatile std::uint8_t code;
  volatile std::uint16_t extended;
  std::uint8_t fail;
  std::uint8_t extended_known;
};
extern CriticalRecord int24_record;
void int24_handler();
void int23_handler();
}

static_assert(offsetof(CriticalRecord, code) == 1);
static_assert(offsetof(CriticalRecord, extended) == 2);
static_assert(offsetof(CriticalRecord, fail) == 4);
static_assert(offsetof(CriticalRecord, extended_known) == 5);

namespace platform {
namespace {

using int21::Carry;
using int21::Offset;
using int21::Registers;

constexpr std::uint16_t Function(std::uint8_t ah, std::uint8_t al = 0) {
  return static_cast<std::uint16_t>(ah << 8 | al);
}

// The device failure the INT 24h handler recorded for the last request, taken once; 0
// when it recorded none.
std::uint8_t TakeCriticalError() {
  if (int24_record.pending == 0) {
    return 0;
  }
  int24_record.pending = 0;
  return CriticalErrorNumber(int24_record.code, int24_record.extended);
}

// One request: a device failure, a DOS code (carry set) or AX as the value.
Reply Ask(Registers& r) {
  int21::Call(r);
  if (const std::uint8_t device = TakeCriticalError(); device != 0) {
    return DeviceFailure(device);
  }
  if (Carry(r)) {
    return ErrorCode(r.ax);
  }
  return Reply{0, 0, r.ax};
}

void SetVector(std::uint8_t number, void (*handler)()) {
  Registers r{.ax = Function(0x25, number), .dx = Offset(reinterpret_cast<const void*>(handler))};
  int21::Call(r);
}

// The time of day in hundredths of a second (2Ch).
std::uint32_t Hundredths() {
  Registers r{.ax = Function(0x2C)};
  int21::Call(r);
  const std::uint32_t seconds = ((r.cx >> 8) * 60u + (r.cx & 0xFF)) * 60u + (r.dx >> 8);
  return seconds * 100u + (r.dx & 0xFF);
}

void Pause(std::uint32_t hundredths) {
  constexpr std::uint32_t kDay = 24u * 60 * 60 * 100;
  const std::uint32_t start = Hundredths();
  while ((Hundredths() + kDay - start) % kDay < hundredths) {
  }
}

// The device information word of `handle` (IOCTL 4400h); 0, no device, when DOS refuses.
std::uint16_t DeviceInfo(std::uint16_t handle) {
  Registers r{.ax = Function(0x44, 0x00), .bx = handle};
  int21::Call(r);
  return Carry(r) ? std::uint16_t{0} : r.dx;
}

}  // namespace

Int21Dos::Int21Dos() : version_(GetVersion()) {
  int24_record.fail = version_.major > 3 || (version_.major == 3 && version_.minor >= 10);
  int24_record.extended_known = version_.major >= 3;
  SetVector(0x24, int24_handler);
  SetVector(0x23, int23_handler);
}

Reply Int21Dos::ConsoleOut(std::span<const std::uint8_t> bytes) {
  for (const std::uint8_t byte : bytes) {
    Registers r{.ax = Function(0x06), .dx = byte};
    int21::Call(r);
    if (const std::uint8_t device = TakeCriticalError(); device != 0) {
      return DeviceFailure(device);
    }
  }
  return Reply{};
}

std::uint8_t* Int21Dos::GetTransferArea() {
  Registers r{.ax = Function(0x2F)};
  int21::Call(r);
  return reinterpret_cast<std::uint8_t*>(static_cast<std::uintptr_t>(r.bx));
}

void Int21Dos::SetTransferArea(std::uint8_t* area) {
  Registers r{.ax = Function(0x1A), .dx = Offset(area)};
  int21::Call(r);
}

Reply Int21Dos::FindFirst(const std::uint8_t* search_path, std::uint16_t attribute) {
  Registers r{.ax = Function(0x4E), .cx = attribute, .dx = Offset(search_path)};
  return Ask(r);
}

Reply Int21Dos::FindNext() {
  Registers r{.ax = Function(0x4F)};
  return Ask(r);
}

void Int21Dos::CompleteEntry(std::uint8_t*) {}

Version Int21Dos::GetVersion() {
  Registers r{.ax = Function(0x30)};
  int21::Call(r);
  const std::uint8_t major = static_cast<std::uint8_t>(r.ax);
  if (major == 0) {
    return Version{1, 0};
  }
  return Version{major, static_cast<std::uint8_t>(r.ax >> 8)};
}

Reply Int21Dos::Open(const std::uint8_t* name, std::uint8_t mode) {
  Registers r{.ax = Function(0x3D, mode), .dx = Offset(name)};
  return Ask(r);
}

Reply Int21Dos::Create(const std::uint8_t* name, std::uint16_t attribute) {
  Registers r{.ax = Function(0x3C), .cx = attribute, .dx = Offset(name)};
  return Ask(r);
}

Reply Int21Dos::Close(std::uint16_t handle) {
  Registers r{.ax = Function(0x3E), .bx = handle};
  return Ask(r);
}

Reply Int21Dos::Read(std::uint16_t handle, std::span<std::uint8_t> into) {
  Registers r{.ax = Function(0x3F),
              .bx = handle,
              .cx = static_cast<std::uint16_t>(into.size()),
              .dx = Offset(into.data())};
  return Ask(r);
}

Reply Int21Dos::Write(std::uint16_t handle, std::span<const std::uint8_t> from) {
  Registers r{.ax = Function(0x40),
              .bx = handle,
              .cx = static_cast<std::uint16_t>(from.size()),
              .dx = Offset(from.data())};
  return Ask(r);
}

Reply Int21Dos::Seek(std::uint16_t handle, Origin origin, std::int32_t offset) {
  const std::uint32_t raw = static_cast<std::uint32_t>(offset);
  Registers r{.ax = Function(0x42, static_cast<std::uint8_t>(origin)),
              .bx = handle,
              .cx = static_cast<std::uint16_t>(raw >> 16),
              .dx = static_cast<std::uint16_t>(raw)};
  Reply reply = Ask(r);
  if (reply.error == 0 && !reply.Failed()) {
    reply.value = static_cast<std::uint32_t>(r.dx) << 16 | r.ax;
  }
  return reply;
}

std::size_t Int21Dos::PathLimit() const { return kPathLimit; }

bool Int21Dos::GetBreak() {
  Registers r{.ax = Function(0x33, 0x00)};
  int21::Call(r);
  return (r.dx & 0xFF) != 0;
}

void Int21Dos::SetBreak(bool on) {
  Registers r{.ax = Function(0x33, 0x01), .dx = on ? std::uint16_t{1} : std::uint16_t{0}};
  int21::Call(r);
}

bool Int21Dos::ConsoleIsInteractive() { return InteractiveConsole(DeviceInfo(0), DeviceInfo(1)); }

void Int21Dos::WaitForKey() {
  Pause(25);
  Registers r{.ax = Function(0x0C, 0x07)};
  int21::Call(r);
  if ((r.ax & 0xFF) == 0) {
    r = Registers{.ax = Function(0x07)};
    int21::Call(r);
  }
}

void Int21Dos::EndProcess(std::uint8_t code) {
  Registers r{.ax = Function(0x4C, code)};
  int21::Call(r);
  asm volatile("int $0x20");
  __builtin_unreachable();
}

}  // namespace platform
