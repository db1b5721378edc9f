// SweepState: the one set of variables the sweep's routines share for the whole run.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <span>

#include "dosfile/dosfile.h"
#include "platform/dos.h"

namespace sweep {

using dosfile::Handle;
using dosfile::Status;
using dosfile::String;

/// The program line a statement carries; a failure is reported with the line of the
/// statement that made it.
enum Line : std::uint16_t {
  kLineInstall = 0,
  kLineMain = 2,       // the driver's steps 2-13, the print routines, the name test
  kLineHeader = 1090,  // the header read and decision, the closing texts, the trap itself
  kLineFinish = 32767,
};

/// Where the trap resumes the run. kNone: no failure is on its way to a resume point, and
/// the statement after the current one runs.
enum class Resume : std::uint8_t { kNone, kBanner, kFinish };

struct TrapState {
  bool handling = false;   // from the moment a failure is taken until the resume
  std::int16_t error = 0;  // 0 while no failure is pending
  std::uint16_t error_line = 0;
  bool fatal = false;             // the fatal report was written; the end waits for a key
  Resume resume = Resume::kNone;  // the resume point the run is on its way to
};

struct SweepState {
  SweepState(platform::Dos& host, std::span<std::uint8_t> string_area)
      : dos(host), Strings(string_area) {}

  platform::Dos& dos;  // the text input, break setting and process services

  // The string space of the run; it outlives every string below, declared after it.
  dosfile::StringSpace Strings;

  // The driver's fields.
  String MailDir;
  String MsgText;
  String BellText;
  String EntryName;
  String HeaderBuffer;
  String SearchSpec;
  std::int16_t SearchAttr = 0;
  Status IoStatus = 0;
  String PrintWork;  // PrintLine's MsgText + CR LF, empty between writes

  // The fix-up's fields.
  String FullPath;
  String NumberText;
  std::int16_t MsgNumber = 0;
  bool SkipEntry = false;
  Handle MsgHandle = 0;
  std::int16_t NameLength = 0;
  Status OpenStatus = 0;
  std::int16_t ReadCount = 0;
  std::int16_t WriteCount = 0;
  std::uint8_t LowAttr = 0;
  std::uint8_t HighAttr = 0;

  // The configuration file, open only during the configuration read.
  std::uint16_t ConfigHandle = 0;
  bool ConfigOpen = false;
  bool BreakWasOn = false;

  // The error trap.
  std::uint16_t CurrentLine = kLineInstall;
  TrapState Trap;
};

}  // namespace sweep
