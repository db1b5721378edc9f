// The operating-system services the DOS file routines were written against, as one
// interface. Each host implements it (posix_dos.cpp, win32_dos.cpp, int21_dos.cpp); tests
// wrap it (tests/support). Only DOS types cross this seam: bytes, 16-bit codes, 32-bit
// positions. Nothing here throws: every failure comes back as a value.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace platform {

/// The run-time error numbers a hard device failure (the DOS critical-error path)
/// becomes: 25 write fault, 57 any other I/O error, 68 device unavailable, 70
/// write-protected or a sharing or lock violation, 71 not ready, 72 unreadable medium.
inline constexpr std::uint8_t kWriteFault = 25;
inline constexpr std::uint8_t kDeviceIoError = 57;
inline constexpr std::uint8_t kDeviceUnavailable = 68;
inline constexpr std::uint8_t kPermissionDenied = 70;
inline constexpr std::uint8_t kDiskNotReady = 71;
inline constexpr std::uint8_t kDiskMediaError = 72;
/// Out of memory and too many files: what no memory (8) or no handle free (4) at an open
/// or a search becomes; the POSIX host answers every open with them when a closed
/// standard stream could not be filled.
inline constexpr std::uint8_t kOutOfMemory = 7;
inline constexpr std::uint8_t kTooManyFiles = 67;
/// A failure of the program's own machinery that carries no error number of its own: it
/// is never trapped, and ends the run with the fatal report.
inline constexpr std::uint8_t kMachineryFault = 0xFF;

/// The result of a request.
/// - `device` nonzero: a hard device failure, answered "fail" (INT 24h); or a host's
///   refusal of every open, create and search with the run-time error of why (the POSIX
///   host's 67 or 7 while a closed standard stream has no stand-in). The request was
///   abandoned; `error` and `value` mean nothing, and the routine that made the request
///   makes no other and hands the failure to its caller's statement.
/// - otherwise `error` 0: the carry flag was clear and `value` holds the result (a
///   handle, a count, a position); `error` nonzero: the DOS error code.
struct Reply {
  std::uint16_t error = 0;
  std::uint8_t device = 0;
  std::uint32_t value = 0;

  bool Failed() const { return device != 0; }
  bool Ok() const { return error == 0 && device == 0; }
};

/// A reply that is a hard device failure.
constexpr Reply DeviceFailure(std::uint8_t number) { return Reply{0, number, 0}; }
/// A reply that is a DOS error code.
constexpr Reply ErrorCode(std::uint16_t code) { return Reply{code, 0, 0}; }

struct Version {
  std::uint8_t major = 0;
  std::uint8_t minor = 0;  // in hundredths: 2.10 is {2, 10}
};

/// Offsets in the 43 bytes of the search record that the find requests fill.
inline constexpr std::size_t kRecordAttr = 21;
inline constexpr std::size_t kRecordTime = 22;
inline constexpr std::size_t kRecordDate = 24;
inline constexpr std::size_t kRecordSize = 26;
inline constexpr std::size_t kRecordName = 30;
inline constexpr std::size_t kRecordReserved = 21;  // bytes 0-20: the host's own state
inline constexpr std::size_t kRecordBytes = 43;

/// The DOS attribute bits of a directory entry and of a search mask.
inline constexpr std::uint8_t kAttrReadOnly = 0x01;
inline constexpr std::uint8_t kAttrHidden = 0x02;
inline constexpr std::uint8_t kAttrSystem = 0x04;
inline constexpr std::uint8_t kAttrVolume = 0x08;
inline constexpr std::uint8_t kAttrDirectory = 0x10;
inline constexpr std::uint8_t kAttrArchive = 0x20;

/// Whether a search mask asks for the volume label: its bits other than read-only, archive
/// and 40h are exactly 08h. Only the mask's low byte counts.
constexpr bool IsVolumeLabelSearch(std::uint16_t attribute) {
  return (attribute & 0xFF & ~(kAttrReadOnly | kAttrArchive | 0x40)) == kAttrVolume;
}

enum class Origin : std::uint8_t { kStart = 0, kCurrent = 1, kEnd = 2 };

/// The services. A host object is made once by the program's start and outlives every
/// request; nothing deletes a host through this interface.
class Dos {
 public:
  Dos() = default;
  Dos(const Dos&) = delete;
  Dos& operator=(const Dos&) = delete;

  /// Function 06h for every byte of `bytes`, in order: written to standard output before
  /// the call returns. An ordinary failure is dropped (`error` stays 0); only a hard
  /// device failure is reported. `bytes` holds no 0xFF, which 06h would take as a request
  /// to read a key: the console writer above blanks it, for every host.
  virtual Reply ConsoleOut(std::span<const std::uint8_t> bytes) = 0;

  /// Functions 2Fh and 1Ah: the transfer area that the find requests fill.
  virtual std::uint8_t* GetTransferArea() = 0;
  virtual void SetTransferArea(std::uint8_t* area) = 0;

  /// Function 4Eh: `spec` is NUL-terminated. Fills the transfer area's first 43 bytes
  /// (`error` 0), or `error` is the DOS code (2, 3, 4, 5, 18).
  virtual Reply FindFirst(const std::uint8_t* spec, std::uint16_t attribute) = 0;
  /// Function 4Fh: continues the search held in the transfer area's reserved bytes;
  /// `error` 18 when no entry is left.
  virtual Reply FindNext() = 0;
  /// Makes the attribute, time, date and size of the entry last found in `record` valid.
  /// A host may fill only the name when it finds an entry and leave the rest until asked
  /// (a status query per entry would cost every search a request per name); the file
  /// services call this before they read those fields. A no-op where the find requests
  /// fill them, and for a record the host no longer knows.
  virtual void CompleteEntry(std::uint8_t* record) = 0;

  /// Function 30h.
  virtual Version GetVersion() = 0;

  /// Function 3Dh: `name` NUL-terminated, `mode` bits 0-1 access, bits 4-6 sharing.
  /// `value` is the new handle.
  virtual Reply Open(const std::uint8_t* name, std::uint8_t mode) = 0;
  /// Function 3Ch: creates or cuts to length 0, opened for reading and writing.
  virtual Reply Create(const std::uint8_t* name, std::uint16_t attribute) = 0;
  /// Function 3Eh: `error` 6 for a handle not open.
  virtual Reply Close(std::uint16_t handle) = 0;
  /// Function 3Fh: `value` is the count read; fewer than asked only at the end of file.
  virtual Reply Read(std::uint16_t handle, std::span<std::uint8_t> into) = 0;
  /// Function 40h: `value` is the count written; fewer when the disk is full. An empty
  /// span sets the end of the file at the current position.
  virtual Reply Write(std::uint16_t handle, std::span<const std::uint8_t> from) = 0;
  /// Function 42h: `value` is the new position in bytes from the start.
  virtual Reply Seek(std::uint16_t handle, Origin origin, std::int32_t offset) = 0;

  /// The longest name, in bytes without its NUL, that Open, Create and FindFirst take;
  /// at most kPathLimit (platform/limits.h) of the host the program is built for.
  virtual std::size_t PathLimit() const = 0;

  /// Function 33h, extended break checking: read, and switch on or off.
  virtual bool GetBreak() = 0;
  virtual void SetBreak(bool on) = 0;

  /// Whether neither standard input nor standard output is redirected.
  virtual bool ConsoleIsInteractive() = 0;
  /// Pauses briefly, discards keys already typed, waits for one key read without echo.
  virtual void WaitForKey() = 0;

  /// Function 4Ch. The host's own implementation does not return.
  virtual void EndProcess(std::uint8_t code) = 0;

 protected:
  ~Dos() = default;
};

}  // namespace platform
