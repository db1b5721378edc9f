// The sweep driver: configuration, banner, the walk of MailDir\*.MSG, closing texts.
#include <array>

#include "sweep/config_field.h"
#include "sweep/sweep.h"

namespace sweep {
namespace {

constexpr std::uint8_t kBackslash = 92;
constexpr std::size_t kConfigChunk = 512;
constexpr const char kConfigName[] = "MSGSWEEP.CFG";

// Step 2: opening the configuration file by its bare name, for reading.
void OpenConfig(SweepState& s) {
  const platform::Reply reply = s.dos.Open(reinterpret_cast<const std::uint8_t*>(kConfigName), 0);
  switch (reply.error) {
    case 0:
      s.ConfigHandle = static_cast<std::uint16_t>(reply.value);
      s.ConfigOpen = true;
      return;
    case 3:
      throw Failure{76};
    case 5:
      throw Failure{75};
    case 32:  // sharing violation
    case 33:  // lock violation
      throw Failure{70};
    default:
      throw Failure{53};
  }
}

// Step 3: the first field, read only as far as its end.
void ReadConfig(SweepState& s) {
  ConfigField field;
  std::array<std::uint8_t, kConfigChunk> chunk{};
  ConfigField::Step step = ConfigField::Step::kMore;
  while (step == ConfigField::Step::kMore) {
    const platform::Reply reply = s.dos.Read(s.ConfigHandle, chunk);
    if (reply.error == 32 || reply.error == 33) {
      throw Failure{70};
    }
    if (reply.error != 0) {
      throw Failure{75};
    }
    if (reply.value == 0) {
      break;  // the end of the file
    }
    for (std::size_t i = 0; i < reply.value && step == ConfigField::Step::kMore; ++i) {
      step = field.Take(chunk[i]);
    }
  }
  if (step == ConfigField::Step::kTooLong) {
    throw Failure{14};
  }
  std::string text;
  if (const std::uint8_t error = field.Finish(text); error != 0) {
    throw Failure{error};
  }
  s.MailDir = String(text);
}

// Step 4.
void CloseConfig(SweepState& s) {
  s.ConfigOpen = false;
  s.dos.Close(s.ConfigHandle);
}

// Steps 2 to 5.
void Configure(SweepState& s) {
  At(s, kLineMain);
  OpenConfig(s);
  ReadConfig(s);
  CloseConfig(s);
  if (s.MailDir.Empty()) {
    throw Failure{5};  // the separator rule has no last byte to take
  }
  if (s.MailDir[s.MailDir.Length() - 1] != kBackslash) {
    s.MailDir = Join({s.MailDir.View(), "\\"});
  }
}

// Steps 6 to 15.
void SweepDirectory(SweepState& s) {
  At(s, kLineMain);
  s.MsgText = String(kBannerText);
  PrintLine(s);
  At(s, kLineMain);
  s.MsgText = String();
  PrintLine(s);
  At(s, kLineMain);
  s.MsgText = Join({"Processing ", s.MailDir.View(), " ..."});
  PrintLine(s);
  At(s, kLineMain);
  s.MsgText = String();
  PrintLine(s);

  At(s, kLineMain);
  s.BellText = String("\a");
  s.EntryName = String(12, ' ');
  s.HeaderBuffer = String(190, ' ');
  s.SearchSpec = Join({s.MailDir.View(), "*.MSG"});
  s.SearchAttr = 0;

  At(s, kLineMain);
  dosfile::FindFirst(s.SearchSpec, s.SearchAttr, s.IoStatus);
  if (s.IoStatus != 0) {
    At(s, kLineHeader);
    s.MsgText = String();
    PrintLine(s);
    At(s, kLineHeader);
    s.MsgText = Join({s.BellText.View(), "** No Files **"});
    PrintLine(s);
    At(s, kLineHeader);
    s.MsgText = String();
    PrintLine(s);
    return;
  }
  ProcessFile(s);
  for (;;) {
    At(s, kLineMain);
    dosfile::FindNext(s.IoStatus);
    if (s.IoStatus != 0) {
      break;
    }
    ProcessFile(s);
  }
  At(s, kLineHeader);
  s.MsgText = String();
  PrintLine(s);
  At(s, kLineHeader);
  s.MsgText = String("End of Scan ");
  PrintLine(s);
}

// Step 16: writes nothing and cannot fail.
void Finish(SweepState& s) {
  At(s, kLineFinish);
  if (s.ConfigOpen) {
    s.ConfigOpen = false;
    try {
      s.dos.Close(s.ConfigHandle);
    } catch (const platform::DeviceFailure&) {  // NOLINT(bugprone-empty-catch)
    }
  }
  if (s.Trap.fatal && s.dos.ConsoleIsInteractive()) {
    try {
      dosfile::ConWrite(String("\r\nHit any key to return to system"));
      s.dos.WaitForKey();
      dosfile::ConWrite(String("\r\n"));
    } catch (...) {  // NOLINT(bugprone-empty-catch): the run is ending either way
    }
  }
  s.dos.SetBreak(s.BreakWasOn);
  s.dos.EndProcess(0);
}

}  // namespace

void PrintLine(SweepState& s) {
  At(s, kLineMain);
  String work = Join({s.MsgText.View(), "\r\n"});
  dosfile::ConWrite(work);
}

void PrintText(SweepState& s) {
  At(s, kLineMain);
  dosfile::ConWrite(s.MsgText);
}

void Run(SweepState& s) {
  const platform::Version version = s.dos.GetVersion();
  if (version.major < 2) {
    s.dos.EndProcess(0);
    return;
  }
  if (version.major == 2 && version.minor < 10) {
    dosfile::ConWrite(String("\r\nRequires DOS 2.10 or later\r\n"));
    s.dos.EndProcess(0);
    return;
  }
  s.BreakWasOn = s.dos.GetBreak();
  s.dos.SetBreak(false);

  At(s, kLineInstall);
  s.Trap.installed = true;

  Resume next = Resume::kFinish;
  try {
    Configure(s);
    next = Resume::kBanner;
  } catch (const Unwind& unwind) {
    next = unwind.to;
  } catch (...) {
    next = TrapCurrentFailure(s);
  }
  while (next == Resume::kBanner) {
    next = Resume::kFinish;
    try {
      SweepDirectory(s);
    } catch (const Unwind& unwind) {
      next = unwind.to;
    } catch (...) {
      next = TrapCurrentFailure(s);
    }
  }
  Finish(s);
}

void Run(platform::Dos& dos) {
  SweepState s(dos);
  Run(s);
}

}  // namespace sweep
