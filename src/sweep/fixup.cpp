// The header fix-up: the name test, the attribute decision and the in-place rewrite.
// The attribute word sits at offsets 186-187 of the 190-byte header, low byte first.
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

}  // namespace

void ProcessFile(SweepState& s) {
  At(s, kLineMain);
  dosfile::FoundName(s.EntryName, s.NameLength);
  CheckName(s);
  At(s, kLineMain);
  if (s.SkipEntry) {
    return;
  }
  const std::int16_t access = 2;  // read and write
  const std::int16_t share = 0;   // compatibility mode
  dosfile::FOpen(s.FullPath, access, share, s.MsgHandle, s.OpenStatus);
  if (s.OpenStatus != 0) {
    return;  // gone, read-only or held elsewhere: left alone, and nothing to close
  }
  At(s, kLineHeader);
  dosfile::FRead(s.MsgHandle, s.HeaderBuffer, s.ReadCount, s.IoStatus);
  // A file shorter than the header, or one whose read failed, is never written: the
  // decision would rest on bytes the previous entry left in the buffer.
  if (s.IoStatus == 0 && static_cast<std::size_t>(s.ReadCount) == kHeaderBytes) {
    CheckAttributes(s);
  }
  At(s, kLineMain);
  dosfile::FClose(s.MsgHandle);
}

void CheckName(SweepState& s) {
  At(s, kLineMain);
  const std::size_t length = s.NameLength > 0 ? static_cast<std::size_t>(s.NameLength) : 0;
  const std::string_view found = s.EntryName.View().substr(0, length);
  s.FullPath = Join({s.MailDir.View(), found});
  s.SkipEntry = true;
  s.NumberText = String(found.substr(0, found.find('.')));
  try {
    const NumberReading reading = ReadMessageNumber(s.NumberText.View());
    if (reading.error != 0) {
      throw Failure{reading.error};
    }
    s.MsgNumber = reading.value;
    if (s.MsgNumber > 0) {
      s.SkipEntry = false;
    }
  } catch (const Unwind&) {
    throw;
  } catch (...) {
    const Resume resume = TrapCurrentFailure(s);
    if (resume != Resume::kNameTestEnd) {
      throw Unwind{resume};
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
  At(s, kLineHeader);
  // Only a write of the whole header counts as done.
  const bool written = s.IoStatus == 0 && static_cast<std::size_t>(s.WriteCount) == kHeaderBytes;
  s.MsgText = Join({written ? "Stripping #" : "Write failed #", s.NumberText.View()});
  PrintLine(s);
}

void WriteHeader(SweepState& s) {
  At(s, kLineHeader);
  const std::int32_t first_byte = 1;
  dosfile::FSeek(s.MsgHandle, first_byte);
  s.HeaderBuffer[kLowAttr] = s.LowAttr;
  s.HeaderBuffer[kHighAttr] = s.HighAttr;
  s.WriteCount = 0;
  dosfile::FWrite(s.MsgHandle, s.HeaderBuffer, s.WriteCount, s.IoStatus);
}

}  // namespace sweep
