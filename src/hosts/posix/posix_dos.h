// The POSIX stand-in for the DOS services: console on standard output, directory search
// over the directory's own listing, a DOS handle table over host descriptors.
// SPDX-License-Identifier: MIT
#pragma once

#include <signal.h>

#include <cstddef>
#include <cstdint>

#include "platform/dos.h"
#include "platform/dos_search.h"
#include "platform/handle_table.h"
#include "platform/limits.h"

namespace platform {

class PosixDos final : public Dos {
 public:
  /// Fills any closed descriptor 0-2 (with /dev/null, or where there is none with the
  /// root directory opened as a path only), so that no file ever takes one and a console
  /// line can never land in a message; ignores SIGPIPE and SIGXFSZ, so that a closed pipe
  /// or a file-size limit fails a write instead of ending the run; and raises the soft
  /// limit on descriptors to what the handle table and a search need.
  PosixDos();
  ~PosixDos();

  /// False when a closed standard descriptor could not be filled: then no file may be
  /// opened at all. Every open, create and search fails at once with the run-time error
  /// of why (67, or 7 without memory), so the run reports it at its first request, the
  /// configuration file's open, and ends there.
  bool StandardStreamsHeld() const { return refusal_ == 0; }

  Reply ConsoleOut(std::span<const std::uint8_t> bytes) override;
  std::uint8_t* GetTransferArea() override;
  void SetTransferArea(std::uint8_t* area) override;
  Reply FindFirst(const std::uint8_t* spec, std::uint16_t attribute) override;
  Reply FindNext() override;
  /// Fetches the attribute, time, date and size of a found entry with one status query;
  /// the search itself fills only the name.
  void CompleteEntry(std::uint8_t* record) override;
  Version GetVersion() override;
  Reply Open(const std::uint8_t* name, std::uint8_t mode) override;
  Reply Create(const std::uint8_t* name, std::uint16_t attribute) override;
  Reply Close(std::uint16_t handle) override;
  Reply Read(std::uint16_t handle, std::span<std::uint8_t> into) override;
  Reply Write(std::uint16_t handle, std::span<const std::uint8_t> from) override;
  Reply Seek(std::uint16_t handle, Origin origin, std::int32_t offset) override;
  std::size_t PathLimit() const override;
  bool GetBreak() override;
  void SetBreak(bool on) override;
  bool ConsoleIsInteractive() override;
  void WaitForKey() override;
  void EndProcess(std::uint8_t code) override;

  static constexpr std::size_t kHandles = HandleTable<int>::kHandles;

 private:
  using Table = HandleTable<int>;

  Reply Scan(std::uint8_t* record);
  void EndSearch();

  Table handles_;
  std::uint8_t default_area_[128] = {};
  std::uint8_t* transfer_area_ = default_area_;

  // The search in progress: its directory (as the host path names it, with its '/', and
  // open), and the listing read from it so far. A name in that directory is opened
  // relative to the open directory, so that a rename of it or of a directory above it
  // during the run can never send an open elsewhere.
  DosSearch search_;
  int dir_fd_ = -1;
  char dir_path_[kPathLimit + 1];
  std::size_t dir_path_length_ = 0;
  std::size_t listed_ = 0;  // bytes of entries_ filled by the last directory read
  std::size_t next_ = 0;    // the next entry to look at
  alignas(8) unsigned char entries_[32768];

  std::uint8_t refusal_ = 0;  // the run-time error of every open; 0 while the streams are held
  bool break_on_ = true;
  struct sigaction saved_interrupt_ {};
  struct sigaction saved_quit_ {};
};

}  // namespace platform
