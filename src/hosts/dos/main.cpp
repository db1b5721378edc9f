// MSGSWEEP.COM: clears the stuck In-transit bit of the netmail messages in a directory.
// SPDX-License-Identifier: MIT
#include "dosfile/dosfile.h"
#include "hosts/dos/int21_dos.h"
#include "hosts/dos/start.h"
#include "sweep/sweep.h"

extern "C" [[noreturn]] void DosMain() {
  dos::RunConstructors();
  platform::Int21Dos host;  // never destroyed: the run ends the process
  dosfile::UsePlatform(host);
  sweep::Run(host, dos::StringArea());
  host.EndProcess(0);
  __builtin_unreachable();
}
