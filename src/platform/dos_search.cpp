// The host-independent half of a directory search: which entries are found, and the
// record each one leaves.
// SPDX-License-Identifier: MIT
#include "platform/dos_search.h"

#include <cstring>

#include "platform/dos.h"
#include "platform/dos_codes.h"

namespace platform {
namespace {

// A 16-bit word, low byte first.
void PutWord(std::uint8_t* at, std::uint16_t value) {
  at[0] = static_cast<std::uint8_t>(value);
  at[1] = static_cast<std::uint8_t>(value >> 8);
}

}  // namespace

std::uint16_t DosSearch::Begin(std::string_view pattern, std::uint16_t attribute) {
  // Cleared first, so a refused pattern or a volume-label search leaves no search active, and
  // records of the earlier one fail Owns.
  active_ = false;
  if (IsVolumeLabelSearch(attribute)) {
    return kNoMoreFiles;  // the volume label is no entry of a directory
  }
  if (!CompilePattern(pattern, pattern_)) {
    return kPathNotFound;
  }
  mask_ = static_cast<std::uint8_t>(attribute);
  // A new number for each started search disowns records of earlier ones. Zero is skipped when the
  // counter wraps (0xFFFFFFFF goes to 1), so a zeroed record never matches.
  if (++id_ == 0) {
    id_ = 1;
  }
  active_ = true;
  return 0;
}

bool DosSearch::Owns(const std::uint8_t* record) const {
  std::uint32_t id;
  // Copied bytewise, since the record need not be aligned; Fill stores the number in the same host
  // byte order.
  std::memcpy(&id, record + kRecordSearchId, sizeof id);
  return active_ && id == id_;
}

bool DosSearch::MatchesName(std::string_view name) const {
  return MatchesShortName(pattern_, name);
}

bool DosSearch::Admits(const Candidate& entry) const {
  if (!entry.regular && !(entry.directory && (mask_ & kAttrDirectory) != 0)) {
    return false;  // links, FIFOs, sockets and devices are never found
  }
  // These tests apply to directories too: a hidden directory needs both the directory and hidden
  // bits in the mask.
  return !(entry.hidden && (mask_ & kAttrHidden) == 0) &&
         !(entry.system && (mask_ & kAttrSystem) == 0);
}

void DosSearch::Fill(std::uint8_t* record, std::string_view name, std::uint8_t attribute,
                     PackedTime when, std::uint32_t size) const {
  // Clearing first also resets the pending mark and zero-pads a name shorter than 12 bytes.
  std::memset(record, 0, kRecordBytes);
  std::memcpy(record + kRecordSearchId, &id_, sizeof id_);
  PutDetails(record, attribute, when, size);
  std::memcpy(record + kRecordName, name.data(), name.size() < 12 ? name.size() : 12);
}

void DosSearch::PutDetails(std::uint8_t* record, std::uint8_t attribute, PackedTime when,
                           std::uint32_t size) {
  record[kRecordAttr] = attribute;
  PutWord(record + kRecordTime, when.time);
  PutWord(record + kRecordDate, when.date);
  // Low word first: size 0x00012345 is stored as 45 23 01 00.
  PutWord(record + kRecordSize, static_cast<std::uint16_t>(size));
  PutWord(record + kRecordSize + 2, static_cast<std::uint16_t>(size >> 16));
}

PackedTime DosSearch::Pack(int year, int month, int day, int hour, int minute, int second) {
  if (year < 1980) {
    return {0, (1 << 5) | 1};
  }
  if (year > 2107) {
    return {(23 << 11) | (59 << 5) | 29, static_cast<std::uint16_t>((127 << 9) | (12 << 5) | 31)};
  }
  // Seconds are halved to fit 5 bits, so 30 and 31 both store 15. For example, 2024-03-15 13:45:30
  // gives time 0x6DAF and date 0x586F.
  return {static_cast<std::uint16_t>((hour << 11) | (minute << 5) | (second / 2)),
          static_cast<std::uint16_t>(((year - 1980) << 9) | (month << 5) | day)};
}

}  // namespace platform
