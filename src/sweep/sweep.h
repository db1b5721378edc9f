// The sweep's routines: the driver, the console line routines, the header fix-up and
// the error trap. Each works on the one SweepState of the run.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "sweep/sweep_state.h"

namespace sweep {

/// The banner line's text.
inline constexpr std::string_view kBannerText = "MSGSWEEP 1.0 (c) the msgsweep authors";

/// The whole run: version check, the sixteen steps, the end of the process with code 0.
/// `dosfile::UsePlatform` must have been given the same platform.
void Run(platform::Dos& dos);
void Run(SweepState& s);

/// Writes MsgText followed by CR LF with one ConWrite.
void PrintLine(SweepState& s);
/// Writes MsgText alone with one ConWrite.
void PrintText(SweepState& s);

/// The whole treatment of the entry just found.
void ProcessFile(SweepState& s);
/// The name test: FullPath, NumberText, MsgNumber and SkipEntry.
void CheckName(SweepState& s);
/// The decision on the header in HeaderBuffer.
void CheckAttributes(SweepState& s);
void StripInTransit(SweepState& s);
void WriteHeader(SweepState& s);

// Failures ---------------------------------------------------------------------------

/// A failure of a statement of the sweep, with its run-time error number.
struct Failure {
  std::uint8_t number;
};

/// Where the trap resumes the run.
enum class Resume { kNameTestEnd, kBanner, kFinish };

/// Thrown by a resume point that is not the one the trap chose, to reach it.
struct Unwind {
  Resume to;
};

/// Marks the statement about to run: a failure from here on carries `line`.
inline void At(SweepState& s, Line line) { s.CurrentLine = line; }

/// The string of `parts` joined, or error 14 when it would pass the longest string.
String Join(std::initializer_list<std::string_view> parts);

/// Call inside a catch block: hands the exception in flight to ErrorTrap with the line of
/// the current statement and returns the resume point. An Unwind is passed on.
Resume TrapCurrentFailure(SweepState& s);

/// The trap itself: skips (13), falls back to the current directory (53), or writes the
/// report and ends the run (any other number).
Resume ErrorTrap(SweepState& s, std::uint8_t number);

/// The report for a failure the trap cannot take; `number` 0 for one that has none.
void FatalReport(SweepState& s, std::uint8_t number, std::uint16_t line);

/// The standard text of a run-time error number, empty for a number without one.
std::string_view ErrorText(std::uint8_t number);

/// `value` in the report's signed decimal form: a blank or "-", then the digits.
std::string SignedDecimal(std::int32_t value);

}  // namespace sweep
