// The header fix-up: the name test, the attribute decision and the in-place rewrite.
// The attribute word sits at offsets 186-187 of the 190-byte header, low byte first.
// SPDX-License-Identifier: MIT
#include "dosfile/bytes.h"
#include "sweep/number_reader.h"
#include "sweep/sweep.h"

namespace sweep {
namespace {

constexpr std::size_t kHeaderBytes = 190;
constexpr std::size_t kLowAttr = 186;
constexpr std::size_t kHighAttr = 187;
constexpr std::uint8_t kReceived = 4;
constexpr std::uint8_t kSent = 8;
constexpr std::uint8_t kInTransit = 32;
constexpr std::string_view kStripped = "Stripping #";
constexpr std::string_view kNotWritten = "Write failed #";

}  // namespace

void ProcessFile(SweepState& s) {
  At(s, kLineMain);
  dosfile::FoundName(s.EntryName, s.NameLength);
  CheckName(s);
  if (Leaving(s)) {
    return;
  }
  At(s, kLineMain);
  if (s.SkipEntry) {
    return;
  }
  const std::int16_t access = 2;  // read and write
  const std::int16_t share = 0;   // compatibility mode
  dosfile::FOpen(s.FullPath, access, share, s.MsgHandle, s.OpenStatus);
  if (Leaving(s)) {
    return;
  }
  OutOfResources(s, s.OpenStatus);
  if (Leaving(s)) {
    return;
  }
  if (s.OpenStatus != 0) {
    return;  // gone, read-only or held elsewhere: left alone, and nothing to close
  }
  At(s, kLineHeader);
  dosfile::FRead(s.MsgHandle, s.HeaderBuffer, s.ReadCount, s.IoStatus);
  if (Leaving(s)) {
    return;
  }
  // A file shorter than the header, or one whose read failed, is never written: the
  // decision would rest on bytes the previous entry left in the buffer.
  if (s.IoStatus == 0 && static_cast<std::size_t>(s.ReadCount) == kHeaderBytes) {
    CheckAttributes(s);
    if (Leaving(s)) {
      return;
    }
  }
  At(s, kLineMain);
  dosfile::FClose(s.MsgHandle);
}

void CheckName(SweepState& s) {
  At(s, kLineMain);
  const std::size_t length = s.NameLength > 0 ? static_cast<std::size_t>(s.NameLength) : 0;
  Set(s, s.FullPath, {s.MailDir, dosfile::Piece(s.EntryName, length)});
  if (Leaving(s)) {
    return;
  }
  s.SkipEntry = true;
  const std::size_t dot = dosfile::FindByte(s.EntryName.Bytes(), length, '.');
  Set(s, s.NumberText, {dosfile::Piece(s.EntryName, dot)});
  if (Leaving(s)) {
    return;
  }
  const NumberReading reading = ReadMessageNumber(s.NumberText.View());
  if (reading.error != 0) {
    Raise(s, reading.error);  // 13 goes on at the name-test end below, with SkipEntry set
    if (Leaving(s)) {
      return;
    }
  } else {
    s.MsgNumber = reading.value;
    if (s.MsgNumber > 0) {
      s.SkipEntry = false;
    }
  }
  At(s, kLineHeader);  // the name-test end
}

void CheckAttributes(SweepState& s) {
  At(s, kLineHeader);
  s.LowAttr = s.HeaderBuffer[kLowAttr];
  s.HighAttr = s.HeaderBuffer[kHighAttr];
  if ((s.LowAttr & kReceived) != 0) {
    return;
  }
  if ((s.LowAttr & kSent) != 0) {
    return;
  }
  StripInTransit(s);
}

void StripInTransit(SweepState& s) {
  At(s, kLineHeader);
  if ((s.LowAttr & kInTransit) == 0) {
    return;
  }
  s.LowAttr &= 0xDF;
  WriteHeader(s);
  if (Leaving(s)) {
    return;
  }
  // Only a write of the whole header counts as done.
  const bool written = s.IoStatus == 0 && static_cast<std::size_t>(s.WriteCount) == kHeaderBytes;
  Show(s, kLineHeader, {written ? kStripped : kNotWritten, s.NumberText});
}

void WriteHeader(SweepState& s) {
  At(s, kLineHeader);
  const std::int32_t first_byte = 1;
  dosfile::FSeek(s.MsgHandle, first_byte);
  if (Leaving(s)) {
    return;
  }
  s.HeaderBuffer[kLowAttr] = s.LowAttr;
  s.HeaderBuffer[kHighAttr] = s.HighAttr;
  s.WriteCount = 0;
  dosfile::FWrite(s.MsgHandle, s.HeaderBuffer, s.WriteCount, s.IoStatus);
}

}  // namespace sweep
