// The DOS host of the DOS services: every request is the INT 21h function it is named
// after, and a hard device error is DOS's own report (INT 24h), answered by the program.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/dos.h"

namespace platform {

class Int21Dos final : public Dos {
 public:
  /// Asks DOS its version and installs the program's INT 24h and INT 23h handlers for
  /// the rest of the process (DOS puts the old vectors back from the PSP at its end).
  Int21Dos();

  /// 06h byte by byte.
  Reply ConsoleOut(std::span<const std::uint8_t> bytes) override;
  std::uint8_t* GetTransferArea() override;
  void SetTransferArea(std::uint8_t* area) override;
  Reply FindFirst(const std::uint8_t* search_path, std::uint16_t attribute) override;
  Reply FindNext() override;
  /// A no-op: 4Eh and 4Fh fill the whole record.
  void CompleteEntry(std::uint8_t* record) override;
  /// 30h; DOS 1, which leaves AL 0, is version 1.00.
  Version GetVersion() override;
  Reply Open(const std::uint8_t* name, std::uint8_t mode) override;
  Reply Create(const std::uint8_t* name, std::uint16_t attribute) override;
  Reply Close(std::uint16_t handle) override;
  Reply Read(std::uint16_t handle, std::span<std::uint8_t> into) override;
  Reply Write(std::uint16_t handle, std::span<const std::uint8_t> from) override;
  Reply Seek(std::uint16_t handle, Origin origin, std::int32_t offset) override;
  /// kPathLimit: DOS's own limit on a path.
  std::size_t PathLimit() const override;
  bool GetBreak() override;
  void SetBreak(bool on) override;
  /// Standard input is the console's input and standard output its output (IOCTL 4400h).
  bool ConsoleIsInteractive() override;
  /// A quarter-second pause, keys typed before it dropped (0Ch), one key read without
  /// echo (07h), both bytes of an extended key.
  void WaitForKey() override;
  /// 4Ch; INT 20h on DOS 1, which lacks it.
  void EndProcess(std::uint8_t code) override;

 private:
  Version version_;
};

}  // namespace platform
