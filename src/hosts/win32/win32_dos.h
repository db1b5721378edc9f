// The Win32 host of the DOS services: console on the standard output handle, directory
// search over a find handle, a DOS handle table over Win32 file handles. Names cross
// the seam as OEM code page bytes, as a DOS program sees them.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>

#include "platform/dos.h"
#include "platform/dos_search.h"
#include "platform/handle_table.h"

namespace platform {

class Win32Dos final : public Dos {
 public:
  /// Takes the three standard handles as handles 0-2; a file never gets one of them. Sets
  /// the process's error mode so that a critical error fails the call instead of putting
  /// up a dialog (SEM_FAILCRITICALERRORS, SEM_NOOPENFILEERRORBOX, and whatever else was
  /// set); puts the mode it found back when it goes.
  Win32Dos();
  ~Win32Dos();

  Reply ConsoleOut(std::span<const std::uint8_t> bytes) override;
  std::uint8_t* GetTransferArea() override;
  void SetTransferArea(std::uint8_t* area) override;
  Reply FindFirst(const std::uint8_t* spec, std::uint16_t attribute) override;
  Reply FindNext() override;
  /// A no-op: the search fills the attribute, time, date and size with the name.
  void CompleteEntry(std::uint8_t* record) override;
  Version GetVersion() override;
  Reply Open(const std::uint8_t* name, std::uint8_t mode) override;
  Reply Create(const std::uint8_t* name, std::uint16_t attribute) override;
  Reply Close(std::uint16_t handle) override;
  Reply Read(std::uint16_t handle, std::span<std::uint8_t> into) override;
  Reply Write(std::uint16_t handle, std::span<const std::uint8_t> from) override;
  Reply Seek(std::uint16_t handle, Origin origin, std::int32_t offset) override;
  /// MAX_PATH - 1: a longer name is refused rather than given the \\?\ prefix.
  std::size_t PathLimit() const override;
  bool GetBreak() override;
  void SetBreak(bool on) override;
  bool ConsoleIsInteractive() override;
  void WaitForKey() override;
  void EndProcess(std::uint8_t code) override;

  static constexpr std::size_t kHandles = HandleTable<void*>::kHandles;

 private:
  using Table = HandleTable<void*>;

  Reply PrepareOpen(const std::uint8_t* name, std::wstring& path, std::uint16_t& handle);
  Reply Scan(std::uint8_t* record);
  void EndSearch();

  Table handles_;
  std::uint8_t default_area_[128] = {};
  std::uint8_t* transfer_area_ = default_area_;
  DosSearch search_;
  void* find_ = nullptr;                     // the find handle of the search in progress, or null
  alignas(8) unsigned char find_data_[600];  // the WIN32_FIND_DATAW it returned last
  bool have_data_ = false;                   // whether that entry is still to be looked at
  bool break_on_ = true;
  std::uint32_t error_mode_before_ = 0;  // the process's error mode as the host found it
};

}  // namespace platform
