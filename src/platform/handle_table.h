// The DOS handle table that a host without DOS underneath keeps over its own files:
// handles 5-19 (0-2 the standard streams, 3-4 reserved as AUX and PRN), the access each
// was opened with, and the file position, which belongs to the handle. The host supplies
// the native file (a descriptor, a Win32 handle) and its one-step transfers; the table
// owns every rule a DOS handle follows. Plain code, no virtuals.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/dos.h"
#include "platform/dos_codes.h"

namespace platform {

/// What one step of a host's read or write did.
struct Step {
  enum class Outcome : std::uint8_t {
    kMoved,   // `moved` bytes (at least 1) went
    kAgain,   // nothing went, try the same step again (an interrupted call)
    kEnd,     // no more will go: the end of the file, or a full disk for a write
    kFailed,  // the request fails with `failure` (a DOS code or a device failure)
  };
  Outcome outcome = Outcome::kMoved;
  std::size_t moved = 0;
  Reply failure{};
};

template <typename Native>
class HandleTable {
 public:
  static constexpr std::uint16_t kHandles = 20;  // as a DOS process's handle table
  static constexpr std::uint16_t kFirstFileHandle = 5;

  struct Slot {
    Native native{};
    bool open = false;
    std::uint8_t access = 0;       // 0 read, 1 write, 2 both
    bool write_protected = false;  // opened for reading on a write-protected medium
    bool standard = false;         // 0-2: the host's standard streams, never closed here
    std::uint64_t position = 0;    // bytes from the start; the host keeps it for 0-2
    bool written = false;          // a write was asked of the host on this handle
  };

  /// Handles 0-2 stand for the host's standard streams: 0 read, 1 and 2 write.
  void InstallStandard(std::uint16_t handle, Native native) {
    slots_[handle] =
        Slot{native, true, static_cast<std::uint8_t>(handle == 0 ? 0 : 1), false, true, 0};
  }

  /// The open slot of `handle`, or null.
  Slot* Find(std::uint16_t handle) {
    return handle < kHandles && slots_[handle].open ? &slots_[handle] : nullptr;
  }

  /// A free handle for an open or create in `handle`, or error 4.
  Reply Reserve(std::uint16_t& handle) const {
    for (std::uint16_t h = kFirstFileHandle; h < kHandles; ++h) {
      if (!slots_[h].open) {
        handle = h;
        return {};
      }
    }
    return ErrorCode(kTooManyOpen);
  }

  /// Gives the reserved `handle` its file; the reply the open answers with.
  Reply Install(std::uint16_t handle, Native native, std::uint8_t access,
                bool write_protected = false) {
    slots_[handle] = Slot{native, true, access, write_protected, false, 0};
    return Reply{0, 0, handle};
  }

  /// Frees `handle` into `slot`: error 6 when it is not open. The number can never reach
  /// a file opened since.
  Reply Release(std::uint16_t handle, Slot& slot) {
    Slot* open = Find(handle);
    if (open == nullptr) {
      return ErrorCode(kInvalidHandle);
    }
    slot = *open;
    *open = Slot{};
    return {};
  }

  /// The slot of `handle` for a read (6 not open, 5 opened for writing only).
  Reply ForRead(std::uint16_t handle, Slot*& slot) {
    slot = Find(handle);
    if (slot == nullptr) {
      return ErrorCode(kInvalidHandle);
    }
    return slot->access == 1 ? ErrorCode(kAccessDenied) : Reply{};
  }

  /// The slot of `handle` for a write (6 not open, 5 opened for reading only, device
  /// failure 70 for a file on a write-protected medium).
  Reply ForWrite(std::uint16_t handle, Slot*& slot) {
    slot = Find(handle);
    if (slot == nullptr) {
      return ErrorCode(kInvalidHandle);
    }
    if (slot->access == 0) {
      return ErrorCode(kAccessDenied);
    }
    return slot->write_protected ? DeviceFailure(kPermissionDenied) : Reply{};
  }

  /// Moves `bytes` in steps until all went or a step says stop, then advances the
  /// position by what went. `step(done)` makes one host request for the bytes from `done`
  /// on, at position + done. A write that fails after some bytes went reports the short
  /// count (`short_on_failure`); a read reports the failure.
  template <typename StepFn>
  static Reply Transfer(Slot& slot, std::size_t bytes, bool short_on_failure, StepFn step) {
    std::size_t done = 0;
    while (done < bytes) {
      const Step s = step(done);
      if (s.outcome == Step::Outcome::kMoved) {
        done += s.moved;
      } else if (s.outcome == Step::Outcome::kAgain) {
        continue;
      } else if (s.outcome == Step::Outcome::kEnd) {
        break;
      } else if (s.failure.Failed() || !short_on_failure || done == 0) {
        return s.failure;
      } else {
        break;
      }
    }
    slot.position += done;
    return Reply{0, 0, static_cast<std::uint32_t>(done)};
  }

  /// Function 42h over the position kept in the slot: positions are 32-bit and wrap as
  /// DOS's do. `end` is the file's length, needed only from the end.
  static Reply Seek(Slot& slot, Origin origin, std::int32_t offset, std::uint32_t end) {
    std::uint32_t base = 0;
    if (origin == Origin::kCurrent) {
      base = static_cast<std::uint32_t>(slot.position);
    } else if (origin == Origin::kEnd) {
      base = end;
    }
    const std::uint32_t target = base + static_cast<std::uint32_t>(offset);
    slot.position = target;
    return Reply{0, 0, target};
  }

  /// Calls `close(native)` for every file still open (not the standard streams).
  template <typename CloseFn>
  void CloseAll(CloseFn close) {
    for (std::uint16_t h = kFirstFileHandle; h < kHandles; ++h) {
      if (slots_[h].open) {
        close(slots_[h].native);
        slots_[h] = Slot{};
      }
    }
  }

 private:
  Slot slots_[kHandles] = {};
};

}  // namespace platform
