// ErrorTrap: the one failure handler of the run, its report and the fatal report.
#include <array>
#include <cstdio>
#include <new>

#include "sweep/sweep.h"

namespace sweep {
namespace {

constexpr std::string_view kCrLf = "\r\n";

void Resumed(SweepState& s) {
  s.Trap.error = 0;
  s.Trap.handling = false;
}

// Writes straight to the console service; a failure here has nowhere left to go.
void WriteRaw(std::string_view bytes) {
  try {
    dosfile::ConWrite(String(bytes));
  } catch (...) {  // NOLINT(bugprone-empty-catch): the fatal path cannot report further
  }
}

// The run-time error number of the exception in flight, 0 when it carries none.
std::uint8_t NumberOfCurrentFailure() {
  try {
    throw;
  } catch (const Failure& failure) {
    return failure.number;
  } catch (const platform::DeviceFailure& failure) {
    return failure.number;
  } catch (const std::bad_alloc&) {
    return 14;  // out of string space
  } catch (const Unwind&) {
    throw;
  } catch (...) {
    return 0;
  }
}

}  // namespace

std::string_view ErrorText(std::uint8_t number) {
  switch (number) {
    case 5:
      return "Illegal function call";
    case 6:
      return "Overflow";
    case 13:
      return "Type mismatch";
    case 14:
      return "Out of string space";
    case 25:
      return "Device fault";
    case 53:
      return "File not found";
    case 57:
      return "Device I/O error";
    case 62:
      return "Input past end of file";
    case 68:
      return "Device unavailable";
    case 70:
      return "Permission denied";
    case 71:
      return "Disk not ready";
    case 72:
      return "Disk-media error";
    case 75:
      return "Path/File access error";
    case 76:
      return "Path not found";
    default:
      return {};
  }
}

std::string SignedDecimal(std::int32_t value) {
  const auto magnitude =
      value < 0 ? -static_cast<std::int64_t>(value) : static_cast<std::int64_t>(value);
  std::string text(1, value < 0 ? '-' : ' ');
  text.append(std::to_string(magnitude));
  return text;
}

Resume TrapCurrentFailure(SweepState& s) {
  const std::uint8_t number = NumberOfCurrentFailure();
  if (number == 0 || s.Trap.handling) {
    FatalReport(s, number, s.CurrentLine);
    return Resume::kFinish;
  }
  return ErrorTrap(s, number);
}

Resume ErrorTrap(SweepState& s, std::uint8_t number) {
  s.Trap.handling = true;
  s.Trap.error = number;
  s.Trap.error_line = s.CurrentLine;
  if (number == 13) {
    Resumed(s);
    return Resume::kNameTestEnd;
  }
  if (number == 53) {
    s.MailDir = String();
    if (s.ConfigOpen) {
      s.ConfigOpen = false;
      s.dos.Close(s.ConfigHandle);
    }
    Resumed(s);
    return Resume::kBanner;
  }
  try {
    At(s, kLineHeader);
    s.MsgText = String();
    PrintLine(s);
    At(s, kLineHeader);
    s.MsgText = Join({s.BellText.View(), " Unexpected Error ", SignedDecimal(s.Trap.error)});
    PrintText(s);
    At(s, kLineHeader);
    s.MsgText = Join({" at ", SignedDecimal(s.Trap.error_line)});
    PrintLine(s);
    At(s, kLineHeader);
    s.MsgText = String();
    PrintLine(s);
  } catch (...) {
    // A failure during the report is not trapped again.
    FatalReport(s, NumberOfCurrentFailure(), s.CurrentLine);
    return Resume::kFinish;
  }
  Resumed(s);
  return Resume::kFinish;
}

void FatalReport(SweepState& s, std::uint8_t number, std::uint16_t line) {
  s.Trap.fatal = true;
  std::string_view text = ErrorText(number);
  if (text.empty()) {
    text = "Unprintable error";
  }
  // The failing code's location: this host has no segments, so the line stands in.
  std::array<char, 10> address{};
  std::snprintf(address.data(), address.size(), "%04X:%04X", 0U, static_cast<unsigned>(line));
  std::string report;
  report.append(kCrLf).append(text).append(" in line ").append(std::to_string(line));
  report.append(" of module MSGSWEEP at address ").append(address.data()).append(kCrLf);
  WriteRaw(report);
}

}  // namespace sweep
