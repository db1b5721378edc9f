// The sweep's routines: the driver, the console line routines, the header fix-up and
// the error trap. Each works on the one SweepState of the run.
//
// Failures travel as values. A statement that fails hands its error number to the trap
// (Raise); the trap either lets the run go on after the statement (13, at the end of the
// name test where it arises) or sets the resume point the run is on its way to. Every
// statement that can fail is followed by `if (Leaving(s)) return;`, so the routines in
// progress return one by one up to the driver, which resumes there.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>

#include "sweep/error_numbers.h"
#include "sweep/sweep_state.h"

namespace sweep {

/// The banner line's text.
inline constexpr std::string_view kBannerText = "MSGSWEEP 1.0 (c) the msgsweep authors";

/// The whole run: version check, the sixteen steps, the end of the process with code 0.
/// `dosfile::UsePlatform` must have been given the same platform; `string_area` is the
/// string space of the run.
void Run(platform::Dos& dos, std::span<std::uint8_t> string_area);

/// Writes MsgText followed by CR LF with one ConWrite.
void PrintLine(SweepState& s);
/// Writes MsgText alone with one ConWrite.
void PrintText(SweepState& s);
/// One console statement of `line`: MsgText = the pieces joined, then PrintLine, or
/// PrintText without `line_end`.
void Show(SweepState& s, Line line, std::initializer_list<dosfile::Piece> pieces,
          bool line_end = true);

/// The whole treatment of the entry just found.
void ProcessFile(SweepState& s);
/// The name test: FullPath, NumberText, MsgNumber and SkipEntry.
void CheckName(SweepState& s);
/// The decision on the header in HeaderBuffer.
void CheckAttributes(SweepState& s);
void StripInTransit(SweepState& s);
void WriteHeader(SweepState& s);

// Failures ---------------------------------------------------------------------------

/// Marks the statement about to run: a failure from here on carries `line`.
inline void At(SweepState& s, Line line) { s.CurrentLine = line; }

/// The current statement fails with run-time error `number` (platform::kMachineryFault
/// for a failure that carries none): hands it to the trap.
[[gnu::cold]] void Raise(SweepState& s, std::uint8_t number);

/// After every statement that can fail: hands a device failure that the file services
/// hold to the trap, and tells whether the run is on its way to a resume point, in which
/// case the caller returns at once.
[[nodiscard]] bool Leaving(SweepState& s);

/// Every string build of the sweep ends here: `fits` is what the build returned, and
/// false raises error 14. Returns `fits`.
bool Built(SweepState& s, bool fits);

/// Makes `target` the pieces joined; error 14 when the string would pass 32767 bytes or
/// the string space has no room for it.
void Set(SweepState& s, String& target, std::initializer_list<dosfile::Piece> pieces);

/// A search's or a message's open that finds no file handle free (4) or no memory (8):
/// raises 67 or 7, for nothing can be opened and the run must not end as if the
/// directory held nothing to do. Every other status is left to the caller.
void OutOfResources(SweepState& s, Status status);

/// The configuration file's requests, which the sweep makes over the platform itself.
enum class ConfigRequest : std::uint8_t { kOpen, kRead };

/// The run-time error a DOS code in the reply to a configuration request becomes: 70 for
/// a sharing or lock violation; at the open 76 for a missing path, 75 for a refusal and 53
/// for the rest; at the read 75.
std::uint8_t ConfigError(std::uint16_t code, ConfigRequest request);

/// Whether a configuration request failed: a device failure is held as the file services
/// hold theirs, for the statement's `Leaving` to raise; a DOS code raises its error.
bool ConfigFailed(SweepState& s, const platform::Reply& reply, ConfigRequest request);

/// Why a failure is dropped where it arises.
enum class Why : std::uint8_t {
  kBeforeTheTrap,  // the old-DOS notice: the trap is not there yet, and the run ends
  kFallingBack,    // the trap's 53 closes a file only read: its close has nothing to add
  kFatalReport,    // the fatal report is the last word: nothing can report on it
  kRunEnding,      // the finish: the run has no statement left to fail
  kOnlyRead,       // the configuration file's close: it was only read, and a DOS code of its
                   // close has nothing to add (a device failure is raised)
};

/// Drops a failure that cannot be reported, saying why: every failure the sweep does not
/// hand to the trap passes here.
inline void Unreported(std::uint8_t /*failure*/, Why /*why*/) {}
inline void Unreported(const platform::Reply& /*reply*/, Why /*why*/) {}

/// The trap itself: skips (13), falls back to the current directory (53), or writes the
/// report and ends the run (any other number).
[[gnu::cold]] void ErrorTrap(SweepState& s, std::uint8_t number);

/// The report for a failure the trap cannot take; `number` 0 for one that has none.
[[gnu::cold]] void FatalReport(SweepState& s, std::uint8_t number, std::uint16_t line);

/// The standard text of a run-time error number, empty for a number without one.
std::string_view ErrorText(std::uint8_t number);

/// A number written out in decimal, in a buffer of its own.
struct DecimalText {
  char bytes[12];
  std::uint8_t length = 0;
  std::string_view View() const { return {bytes, length}; }
};

/// `value` in the report's signed decimal form: a blank or "-", then the digits.
DecimalText SignedDecimal(std::int32_t value);
/// `value` in plain decimal: the digits alone.
DecimalText PlainDecimal(std::uint32_t value);

}  // namespace sweep
