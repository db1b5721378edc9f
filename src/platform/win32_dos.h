// The Win32 host of the DOS services: console on the standard output handle, directory
// search over a find handle, a DOS handle table over Win32 file handles. Names cross
// the seam as OEM code page bytes, as a DOS program sees them.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/dos.h"
#include "platform/dos_names.h"

namespace platform {

class Win32Dos final : public Dos {
 public:
  /// Takes the three standard handles as handles 0-2; a file never gets one of them.
  Win32Dos();
  ~Win32Dos() override;
  Win32Dos(const Win32Dos&) = delete;
  Win32Dos& operator=(const Win32Dos&) = delete;

  void ConsoleOut(std::span<const std::uint8_t> bytes) override;
  std::uint8_t* GetTransferArea() override;
  void SetTransferArea(std::uint8_t* area) override;
  std::uint16_t FindFirst(const std::uint8_t* spec, std::uint16_t attribute) override;
  std::uint16_t FindNext() override;
  /// A no-op: the search fills the attribute, time, date and size with the name.
  void CompleteEntry(std::uint8_t* record) override;
  Version GetVersion() override;
  Reply Open(const std::uint8_t* name, std::uint8_t mode) override;
  Reply Create(const std::uint8_t* name, std::uint16_t attribute) override;
  std::uint16_t Close(std::uint16_t handle) override;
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

  static constexpr std::size_t kHandles = 20;  // as a DOS process's handle table

 private:
  struct Slot {
    void* file = nullptr;  // the Win32 handle; meaningful only while open
    bool open = false;
    std::uint8_t access = 0;       // 0 read, 1 write, 2 both
    bool write_protected = false;  // opened for reading on a write-protected medium
    bool standard = false;         // 0-2: the process's standard handles, never closed here
    std::uint64_t position = 0;    // bytes from the start; the host keeps it for 0-2
  };
  struct Search;

  Slot* Find(std::uint16_t handle);
  int FreeSlot() const;
  std::uint16_t PrepareOpen(const std::uint8_t* name, std::wstring& path, int& handle);
  std::uint16_t Scan(std::uint8_t* record);
  void EndSearch();

  std::array<Slot, kHandles> slots_{};
  std::array<std::uint8_t, 128> default_area_{};
  std::uint8_t* transfer_area_ = default_area_.data();
  std::unique_ptr<Search> search_;
  std::uint32_t search_id_ = 0;
  bool break_on_ = true;
};

}  // namespace platform
