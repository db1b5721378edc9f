// The directory search that a host without DOS underneath runs over its own directory
// listing: the search's identity in the record's reserved bytes, the compiled pattern and
// the mask, the 8.3 test, and the record fill. The host lists the directory and offers
// each entry; this decides which are found and what the record holds. Plain code.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/dos.h"
#include "platform/dos_codes.h"
#include "platform/dos_names.h"

namespace platform {

/// The reserved bytes of the search record (0-20) on a host that runs the search itself:
/// the search's identity (4 bytes), then a mark the host sets while the entry's
/// attribute, time, date and size are still to be fetched (CompleteEntry).
inline constexpr std::size_t kRecordSearchId = 0;
inline constexpr std::size_t kRecordPending = 4;
static_assert(kRecordPending < kRecordReserved);

/// What a host knows of a directory entry when it offers it.
struct Candidate {
  bool regular = false;  // a regular file (never a link, device, pipe or socket)
  bool directory = false;
  bool hidden = false;
  bool system = false;
};

/// A DOS time and date word pair.
struct PackedTime {
  std::uint16_t time = 0;
  std::uint16_t date = 0;
};

class DosSearch {
 public:
  /// Starts a search for the name part `pattern` of a search path with `attribute`:
  /// 0, or the DOS code (18 for a volume-label search, 3 for a pattern with a second dot).
  /// Any search in progress is abandoned.
  std::uint16_t Begin(std::string_view pattern, std::uint16_t attribute);
  /// Abandons the search in progress: records of it are no longer its own.
  void End() { active_ = false; }

  /// Whether `record`'s reserved bytes name the search in progress.
  bool Owns(const std::uint8_t* record) const;

  /// Whether `name` is an 8.3 name that matches the pattern: tested first, since it
  /// costs the host no request.
  bool MatchesName(std::string_view name) const;
  /// Whether an entry whose name matches is found: a regular file, or a directory when
  /// the mask admits directories; hidden and system files only when it admits them.
  bool Admits(const Candidate& entry) const;

  /// Fills the record's 43 bytes for a found entry: the search's identity in the reserved
  /// bytes, the attribute, time, date, size and name (at most 12 bytes).
  void Fill(std::uint8_t* record, std::string_view name, std::uint8_t attribute, PackedTime when,
            std::uint32_t size) const;
  /// Writes the entry's attribute, time, date and size into the record: the one writer of
  /// those fields, at the fill and when a host fetches them later.
  static void PutDetails(std::uint8_t* record, std::uint8_t attribute, PackedTime when,
                         std::uint32_t size);

  /// FindNext of a host that runs the search itself: `scan` (the host's, taking the
  /// record) finds the next entry of the search `record` belongs to; 18 when it belongs
  /// to none, or to one that has ended.
  template <class Scan>
  Reply Next(std::uint8_t* record, Scan scan) const {
    if (!Owns(record)) {
      return ErrorCode(kNoMoreFiles);  // no search in progress, or it has ended
    }
    return scan(record);
  }

  /// Packs a local time for the record: before 1980 reads as 1980-01-01 00:00:00, after
  /// 2107 as 2107-12-31 23:59:58. `year` in full, `month` 1-12, `second` 0-59.
  static PackedTime Pack(int year, int month, int day, int hour, int minute, int second);
  /// The largest size the record holds; a longer file is given this.
  static std::uint32_t ClampSize(std::uint64_t size) {
    return size > 0xFFFFFFFFU ? 0xFFFFFFFFU : static_cast<std::uint32_t>(size);
  }

 private:
  Pattern pattern_{};
  std::uint8_t mask_ = 0;
  std::uint32_t id_ = 0;
  bool active_ = false;
};

}  // namespace platform
