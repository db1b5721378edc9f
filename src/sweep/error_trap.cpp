// ErrorTrap: the one failure handler of the run, its report and the fatal report; and
// the way a failure reaches it.
// SPDX-License-Identifier: MIT
#include "platform/dos_codes.h"
#include "sweep/sweep.h"

namespace sweep {
namespace {

// Lets the next failure be trapped again. It leaves Trap.resume alone, so a caller that wants a
// jump sets that itself.
void Resumed(SweepState& s) {
  s.Trap.error = 0;
  s.Trap.handling = false;
}

// Appends `text` to `report` at `at`, as far as it has room.
void Append(char* report, std::size_t size, std::size_t& at, std::string_view text) {
  // Text that doesn't fit is cut off, never written past the end.
  for (std::size_t i = 0; i < text.size() && at < size; ++i) {
    report[at++] = text[i];
  }
}

DecimalText Decimal(std::uint32_t magnitude, char sign) {
  // Ten digits hold the largest 32-bit value, 4294967295.
  char digits[10];
  std::size_t n = 0;
  // The body runs at least once, so 0 gives one digit rather than an empty text.
  do {
    digits[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  DecimalText text;
  if (sign != 0) {
    text.bytes[text.length++] = sign;
  }
  // Digits were stored lowest first, 305 as 5, 0, 3, and are copied out backwards.
  while (n > 0) {
    text.bytes[text.length++] = digits[--n];
  }
  return text;
}

constexpr std::string_view kCrLf = "\r\n";
constexpr std::string_view kUnprintable = "Unprintable error";
constexpr std::string_view kInLine = " in line ";
constexpr std::string_view kOfModule = " of module MSGSWEEP at address ";

// The mask keeps the low four bits, so FatalReport can pass a merely shifted line: 1234 is hex 4D2
// and prints as 0000:04D2.
char HexDigit(unsigned value) { return "0123456789ABCDEF"[value & 15]; }

}  // namespace

std::string_view ErrorText(std::uint8_t number) {
  using namespace std::string_view_literals;
  switch (number) {
    case kIllegalFunctionCall:
      return "Illegal function call"sv;
    case kOverflow:
      return "Overflow"sv;
    case platform::kOutOfMemory:
      return "Out of memory"sv;
    case kTypeMismatch:
      return "Type mismatch"sv;
    case kOutOfStringSpace:
      return "Out of string space"sv;
    case platform::kWriteFault:
      return "Device fault"sv;
    case kFileNotFound:
      return "File not found"sv;
    case platform::kDeviceIoError:
      return "Device I/O error"sv;
    case kInputPastEndOfFile:
      return "Input past end of file"sv;
    case platform::kTooManyFiles:
      return "Too many files"sv;
    case platform::kDeviceUnavailable:
      return "Device unavailable"sv;
    case platform::kPermissionDenied:
      return "Permission denied"sv;
    case platform::kDiskNotReady:
      return "Disk not ready"sv;
    case platform::kDiskMediaError:
      return "Disk-media error"sv;
    case kPathFileAccessError:
      return "Path/File access error"sv;
    case kPathNotFoundError:
      return "Path not found"sv;
    default:
      // An empty text tells FatalReport to use kUnprintable.
      return {};
  }
}

DecimalText SignedDecimal(std::int32_t value) {
  // Negating in unsigned arithmetic keeps the lowest value, -2147483648, from overflowing.
  const std::uint32_t magnitude =
      value < 0 ? 0U - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
  // A value that isn't negative gets a blank where the sign would be, so 53 becomes a blank and
  // 53.
  return Decimal(magnitude, value < 0 ? '-' : ' ');
}

DecimalText PlainDecimal(std::uint32_t value) { return Decimal(value, 0); }

// The failure is placed at CurrentLine, so a step has to call At before anything in it can fail.
void Raise(SweepState& s, std::uint8_t number) {
  if (number == platform::kMachineryFault || s.Trap.handling) {
    // Not trapped again: a failure of the trap's own report, or of the machinery.
    FatalReport(s, number == platform::kMachineryFault ? 0 : number, s.CurrentLine);
    // Trap.handling is left as it was. When the report inside ErrorTrap fails, this makes each
    // Leaving on the way out true, and the run unwinds to its finish step.
    s.Trap.resume = Resume::kFinish;
    return;
  }
  ErrorTrap(s, number);
}

// Dosfile calls leave a device failure pending, so this is called after a statement to raise it
// and to learn whether to return. It stays true while Trap.resume is set, which carries the exit
// up through every caller that checks. After error 13 it is false and the caller goes on.
bool Leaving(SweepState& s) {
  if (const std::uint8_t number = dosfile::TakeDeviceFailure(); number != 0) [[unlikely]] {
    Raise(s, number);
  }
  return s.Trap.resume != Resume::kNone;
}

bool Built(SweepState& s, bool fits) {
  if (!fits) [[unlikely]] {
    Raise(s, kOutOfStringSpace);
  }
  return fits;
}

void Set(SweepState& s, String& target, std::initializer_list<dosfile::Piece> pieces) {
  Built(s, s.Strings.Assign(target, pieces, dosfile::kMaxStringLength));
}

// Any other status, 0 included, passes without effect, and the caller still has to judge it.
void OutOfResources(SweepState& s, Status status) {
  if (status == platform::kTooManyOpen) {
    Raise(s, platform::kTooManyFiles);
  } else if (status == platform::kInsufficientMemory) {
    Raise(s, platform::kOutOfMemory);
  }
}

std::uint8_t ConfigError(std::uint16_t code, ConfigRequest request) {
  // These two codes are tested first because they mean the same for an open and a read.
  if (code == platform::kSharingViolation || code == platform::kLockViolation) {
    return platform::kPermissionDenied;
  }
  if (request == ConfigRequest::kRead) {
    return kPathFileAccessError;
  }
  switch (code) {
    case platform::kPathNotFound:
      return kPathNotFoundError;
    case platform::kAccessDenied:
    case platform::kInsufficientMemory:  // no memory for the open: a refusal, never taken
                                         // for a missing file
      return kPathFileAccessError;
    // Every remaining open failure counts as a missing file, and ErrorTrap answers that by
    // carrying on without a MailDir.
    default:
      return kFileNotFound;
  }
}

bool ConfigFailed(SweepState& s, const platform::Reply& reply, ConfigRequest request) {
  // Tested before the error code, so ConfigError is asked only about ordinary failures.
  if (dosfile::Held(reply)) {
    return true;  // the statement's Leaving raises it
  }
  if (reply.error == 0) {
    return false;
  }
  Raise(s, ConfigError(reply.error, request));
  return true;
}

void ErrorTrap(SweepState& s, std::uint8_t number) {
  // Set before any step that can fail, since Raise reads it to choose between this trap and the
  // fatal report.
  s.Trap.handling = true;
  s.Trap.error = number;
  // Saved now because the Show calls below name a line of their own.
  s.Trap.error_line = s.CurrentLine;
  // Trap.resume stays kNone here, so Leaving answers false and CheckName continues with the entry
  // marked as skipped.
  if (number == kTypeMismatch) {
    Resumed(s);  // the run goes on at the name-test end
    return;
  }
  if (number == kFileNotFound) {
    // With MailDir empty, the sweep's search spec comes out as a bare *.MSG.
    s.Strings.Clear(s.MailDir);
    if (s.ConfigOpen) {
      // Cleared before the close so that Finish doesn't close the same handle again.
      s.ConfigOpen = false;
      Unreported(s.dos.Close(s.ConfigHandle), Why::kFallingBack);
    }
    Resumed(s);
    s.Trap.resume = Resume::kBanner;
    return;
  }
  // A failure during the report is not trapped again: Raise writes the fatal report.
  Show(s, kLineHeader, {});
  // True here means the report itself failed: Raise has already written the fatal report and
  // chosen the finish step, so nothing more is shown.
  if (Leaving(s)) {
    return;
  }
  Show(s, kLineHeader, {s.BellText, " Unexpected Error ", SignedDecimal(s.Trap.error).View()},
       false);
  if (Leaving(s)) {
    return;
  }
  Show(s, kLineHeader, {" at ", SignedDecimal(s.Trap.error_line).View()});
  if (Leaving(s)) {
    return;
  }
  Show(s, kLineHeader, {});
  if (Leaving(s)) {
    return;
  }
  // Handling ends only after the last report line, so a failure in any of them is fatal instead of
  // starting a second report.
  Resumed(s);
  s.Trap.resume = Resume::kFinish;
}

void FatalReport(SweepState& s, std::uint8_t number, std::uint16_t line) {
  // Finish reads this flag to decide whether to prompt for a key before the run ends.
  s.Trap.fatal = true;
  std::string_view text = ErrorText(number);
  if (text.empty()) {
    text = kUnprintable;
  }
  // The failing code's location: this host has no segments, so the line stands in.
  const char address[] = {'0',
                          '0',
                          '0',
                          '0',
                          ':',
                          HexDigit(line >> 12),
                          HexDigit(line >> 8),
                          HexDigit(line >> 4),
                          HexDigit(line)};
  // A local buffer is used because string space may be what ran out. The longest known text, 22
  // characters, with a five-digit line makes 80 bytes.
  char report[128];
  std::size_t at = 0;
  Append(report, sizeof report, at, kCrLf);
  Append(report, sizeof report, at, text);
  Append(report, sizeof report, at, kInLine);
  Append(report, sizeof report, at, PlainDecimal(line).View());
  Append(report, sizeof report, at, kOfModule);
  Append(report, sizeof report, at, {address, sizeof address});
  Append(report, sizeof report, at, kCrLf);
  dosfile::ConWriteBytes({reinterpret_cast<const std::uint8_t*>(report), at});
  // Taking the failure here keeps a later Leaving from raising it and starting another fatal
  // report.
  Unreported(dosfile::TakeDeviceFailure(), Why::kFatalReport);
}

}  // namespace sweep
