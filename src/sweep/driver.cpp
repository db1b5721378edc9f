// The sweep driver: configuration, banner, the walk of MailDir\*.MSG, closing texts.
// SPDX-License-Identifier: MIT
#include "sweep/config_field.h"
#include "sweep/sweep.h"

namespace sweep {
namespace {

constexpr std::uint8_t kBackslash = 92;
constexpr std::size_t kConfigChunk = 512;
constexpr std::uint8_t kConfigName[] = "MSGSWEEP.CFG";

// Step 2: opening the configuration file by its bare name, for reading.
void OpenConfig(SweepState& s) {
  const platform::Reply reply = s.dos.Open(kConfigName, 0);
  if (ConfigFailed(s, reply, ConfigRequest::kOpen)) {
    return;
  }
  s.ConfigHandle = static_cast<std::uint16_t>(reply.value);
  s.ConfigOpen = true;
}

// Step 3: the first field, read only as far as its end. It is collected in the free part
// of the string space and becomes MailDir where it lies.
void ReadConfig(SweepState& s) {
  ConfigField field(s.Strings.Scratch());
  std::uint8_t chunk[kConfigChunk];
  ConfigField::Step step = ConfigField::Step::kMore;
  while (step == ConfigField::Step::kMore) {
    const platform::Reply reply = s.dos.Read(s.ConfigHandle, chunk);
    if (ConfigFailed(s, reply, ConfigRequest::kRead)) {
      return;
    }
    if (reply.value == 0) {
      break;  // the end of the file
    }
    for (std::size_t i = 0; i < reply.value && step == ConfigField::Step::kMore; ++i) {
      step = field.Take(chunk[i]);
    }
  }
  if (!Built(s, step != ConfigField::Step::kTooLong)) {
    return;
  }
  std::size_t first = 0;
  std::size_t length = 0;
  if (const std::uint8_t error = field.Finish(first, length); error != 0) {
    Raise(s, error);
    return;
  }
  Built(s, s.Strings.Commit(s.MailDir, first, length));
}

// Step 4.
void CloseConfig(SweepState& s) {
  s.ConfigOpen = false;
  const platform::Reply closed = s.dos.Close(s.ConfigHandle);
  if (!dosfile::Held(closed)) {  // a device failure counts: the statement's Leaving raises it
    Unreported(closed, Why::kOnlyRead);
  }
}

// Steps 2 to 5.
void Configure(SweepState& s) {
  At(s, kLineMain);
  OpenConfig(s);
  if (Leaving(s)) {
    return;
  }
  ReadConfig(s);
  if (Leaving(s)) {
    return;
  }
  CloseConfig(s);
  if (Leaving(s)) {
    return;
  }
  if (s.MailDir.Empty()) {
    Raise(s, kIllegalFunctionCall);  // the separator rule has no last byte to take
    return;
  }
  if (s.MailDir[s.MailDir.Length() - 1] != kBackslash) {
    Set(s, s.MailDir, {s.MailDir, "\\"});
  }
}

// Steps 6 to 15.
void SweepDirectory(SweepState& s) {
  Show(s, kLineMain, {kBannerText});
  if (Leaving(s)) {
    return;
  }
  Show(s, kLineMain, {});
  if (Leaving(s)) {
    return;
  }
  Show(s, kLineMain, {"Processing ", s.MailDir, " ..."});
  if (Leaving(s)) {
    return;
  }
  Show(s, kLineMain, {});
  if (Leaving(s)) {
    return;
  }

  At(s, kLineMain);
  Set(s, s.BellText, {"\a"});
  if (Leaving(s)) {
    return;
  }
  Built(s, s.Strings.Fill(s.EntryName, 12, ' '));
  if (Leaving(s)) {
    return;
  }
  Built(s, s.Strings.Fill(s.HeaderBuffer, 190, ' '));
  if (Leaving(s)) {
    return;
  }
  Set(s, s.SearchSpec, {s.MailDir, "*.MSG"});
  if (Leaving(s)) {
    return;
  }
  s.SearchAttr = 0;

  At(s, kLineMain);
  dosfile::FindFirst(s.SearchSpec, s.SearchAttr, s.IoStatus);
  if (Leaving(s)) {
    return;
  }
  if (s.IoStatus != 0) {
    // No handle or no memory ends the run; every other status counts as no files.
    OutOfResources(s, s.IoStatus);
    if (Leaving(s)) {
      return;
    }
    Show(s, kLineHeader, {});
    if (Leaving(s)) {
      return;
    }
    Show(s, kLineHeader, {s.BellText, "** No Files **"});
    if (Leaving(s)) {
      return;
    }
    Show(s, kLineHeader, {});
    return;
  }
  ProcessFile(s);
  if (Leaving(s)) {
    return;
  }
  for (;;) {
    At(s, kLineMain);
    dosfile::FindNext(s.IoStatus);
    if (Leaving(s)) {
      return;
    }
    if (s.IoStatus != 0) {
      // No handle or no memory ends the run; every other status ends the scan.
      OutOfResources(s, s.IoStatus);
      if (Leaving(s)) {
        return;
      }
      break;
    }
    ProcessFile(s);
    if (Leaving(s)) {
      return;
    }
  }
  Show(s, kLineHeader, {});
  if (Leaving(s)) {
    return;
  }
  Show(s, kLineHeader, {"End of Scan "});
}

constexpr std::uint8_t kKeyPrompt[] = "\r\nHit any key to return to system";
constexpr std::uint8_t kCrLf[] = "\r\n";
constexpr std::uint8_t kOldDos[] = "\r\nRequires DOS 2.10 or later\r\n";

// Step 16: reports nothing; a failure here has nowhere to go.
void Finish(SweepState& s) {
  At(s, kLineFinish);
  if (s.ConfigOpen) {
    s.ConfigOpen = false;
    Unreported(s.dos.Close(s.ConfigHandle), Why::kRunEnding);
  }
  if (s.Trap.fatal && s.dos.ConsoleIsInteractive()) {
    dosfile::ConWriteBytes({kKeyPrompt, sizeof kKeyPrompt - 1});
    const std::uint8_t prompt_failure = dosfile::TakeDeviceFailure();
    Unreported(prompt_failure, Why::kRunEnding);
    if (prompt_failure == 0) {  // no key is waited for behind a prompt nobody saw
      s.dos.WaitForKey();
      dosfile::ConWriteBytes({kCrLf, sizeof kCrLf - 1});
    }
  }
  Unreported(dosfile::TakeDeviceFailure(), Why::kRunEnding);
  s.dos.SetBreak(s.BreakWasOn);
  s.dos.EndProcess(0);
}

void Run(SweepState& s) {
  const platform::Version version = s.dos.GetVersion();
  if (version.major < 2) {
    s.dos.EndProcess(0);
    return;
  }
  if (version.major == 2 && version.minor < 10) {
    dosfile::ConWriteBytes({kOldDos, sizeof kOldDos - 1});
    Unreported(dosfile::TakeDeviceFailure(), Why::kBeforeTheTrap);
    s.dos.EndProcess(0);
    return;
  }
  s.BreakWasOn = s.dos.GetBreak();
  s.dos.SetBreak(false);

  At(s, kLineInstall);

  Configure(s);
  // Error 53 resumes at the banner step; every other failure at the finish step.
  bool banner = s.Trap.resume != Resume::kFinish;
  while (banner) {
    s.Trap.resume = Resume::kNone;
    SweepDirectory(s);
    banner = Leaving(s) && s.Trap.resume == Resume::kBanner;
  }
  Finish(s);
}

}  // namespace

void PrintLine(SweepState& s) {
  At(s, kLineMain);
  Set(s, s.PrintWork, {s.MsgText, "\r\n"});
  if (Leaving(s)) {
    return;
  }
  dosfile::ConWrite(s.PrintWork);
  s.Strings.Clear(s.PrintWork);
}

void PrintText(SweepState& s) {
  At(s, kLineMain);
  dosfile::ConWrite(s.MsgText);
}

void Show(SweepState& s, Line line, std::initializer_list<dosfile::Piece> pieces, bool line_end) {
  At(s, line);
  Set(s, s.MsgText, pieces);
  if (Leaving(s)) {
    return;
  }
  if (line_end) {
    PrintLine(s);
  } else {
    PrintText(s);
  }
}

void Run(platform::Dos& dos, std::span<std::uint8_t> string_area) {
  SweepState s(dos, string_area);
  Run(s);
}

}  // namespace sweep
