// FindFirst, FindNext and the accessors of the entry found. The search record is this
// module's own: it is the transfer area only for the length of each search request.
// SPDX-License-Identifier: MIT
#include <cstring>

#include "dosfile/bytes.h"
#include "dosfile/dosfile.h"
#include "dosfile/internal.h"

namespace dosfile {
namespace {

constexpr std::size_t kTransferAreaBytes = 128;  // the search record and room after it
constexpr std::size_t kNameField = 13;           // 12 characters and the NUL

std::uint8_t g_record[kTransferAreaBytes] = {};
NameBuffer g_spec = {};

// Makes the record the transfer area for one request and gives the old one back after,
// on every way out of the routine.
class RecordAsTransferArea {
 public:
  RecordAsTransferArea() : saved_(Host().GetTransferArea()) { Host().SetTransferArea(g_record); }
  ~RecordAsTransferArea() { Host().SetTransferArea(saved_); }
  RecordAsTransferArea(const RecordAsTransferArea&) = delete;
  RecordAsTransferArea& operator=(const RecordAsTransferArea&) = delete;

 private:
  std::uint8_t* saved_;
};

std::uint16_t Word(std::size_t offset) {
  return static_cast<std::uint16_t>(g_record[offset] | (g_record[offset + 1] << 8));
}

std::uint32_t FoundSizeValue() {
  Host().CompleteEntry(g_record);
  return static_cast<std::uint32_t>(Word(platform::kRecordSize)) |
         (static_cast<std::uint32_t>(Word(platform::kRecordSize + 2)) << 16);
}

}  // namespace

void FindFirst(const String& spec, const std::int16_t& attribute, Status& status) {
  RecordAsTransferArea area;
  if (spec.Empty()) {
    status = -1;
    return;
  }
  if (!CopyName(spec, g_spec)) {
    std::memset(g_record, 0, platform::kRecordReserved);  // abandons the search
    status = static_cast<Status>(platform::kPathNotFound);
    return;
  }
  const platform::Reply reply =
      Host().FindFirst(g_spec.bytes, static_cast<std::uint16_t>(attribute));
  if (Held(reply)) {
    return;
  }
  status = static_cast<Status>(reply.error);
}

void FindNext(Status& status) {
  RecordAsTransferArea area;
  const platform::Reply reply = Host().FindNext();
  if (Held(reply)) {
    return;
  }
  status = static_cast<Status>(reply.error);
}

void FoundName(String& name, std::int16_t& length) {
  if (name.Length() < 12) {
    length = -1;
    return;
  }
  const std::uint8_t* field = g_record + platform::kRecordName;
  const std::size_t n = FindByte(field, kNameField - 1, 0);
  std::memcpy(name.Bytes(), field, n);
  length = static_cast<std::int16_t>(n);
}

void FoundAttr(std::int16_t& attribute) {
  Host().CompleteEntry(g_record);
  attribute = static_cast<std::int8_t>(g_record[platform::kRecordAttr]);
}

void FoundSize(std::int16_t& low, std::int16_t& high) {
  const std::uint32_t size = FoundSizeValue();
  low = static_cast<std::int16_t>(size & 0xFFFF);
  high = static_cast<std::int16_t>(size >> 16);
}

void FoundSizeLong(std::int32_t& size) { size = static_cast<std::int32_t>(FoundSizeValue()); }

void FoundTime(std::int16_t& hour, std::int16_t& minute, std::int16_t& second) {
  Host().CompleteEntry(g_record);
  const std::uint16_t t = Word(platform::kRecordTime);
  hour = static_cast<std::int16_t>(t >> 11);
  minute = static_cast<std::int16_t>((t >> 5) & 63);
  second = static_cast<std::int16_t>((t & 31) * 2);
}

void FoundDate(std::int16_t& month, std::int16_t& day, std::int16_t& year) {
  Host().CompleteEntry(g_record);
  const std::uint16_t d = Word(platform::kRecordDate);
  month = static_cast<std::int16_t>((d >> 5) & 15);
  day = static_cast<std::int16_t>(d & 31);
  year = static_cast<std::int16_t>((d >> 9) + 1980);
}

}  // namespace dosfile
