// SweepState: the one set of variables the sweep's routines share for the whole run.
#pragma once

#include <cstdint>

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

struct TrapState {
  bool installed = false;
  bool handling = false;   // from the moment a failure is taken until the resume
  std::int16_t error = 0;  // 0 while no failure is pending
  std::uint16_t error_line = 0;
  bool fatal = false;  // the fatal report was written; the end waits for a key
};

struct SweepState {
  explicit SweepState(platform::Dos& host) : dos(host) {}

  platform::Dos& dos;  // the text input, break setting and process services

  // The driver's fields.
  String MailDir;
  String MsgText;
  String BellText;
  String EntryName;
  String HeaderBuffer;
  String SearchSpec;
  std::int16_t SearchAttr = 0;
  Status IoStatus = 0;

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
