// msgsweep: clears the stuck In-transit bit of the netmail messages in a directory.
// SPDX-License-Identifier: MIT
#include <cstdint>
#include <cstdlib>

#include "dosfile/dosfile.h"
#include "hosts/host.h"
#include "sweep/sweep.h"

namespace {

// The string space: room for every string of the run at the longest string's length, so
// that on this host the 32767-byte rule is the only one that raises "Out of string space".
alignas(4096) std::uint8_t g_string_space[256 * 1024];  // page-aligned: the window is a page

}  // namespace

#if !defined(_WIN32)
// A call of a pure virtual function cannot happen here; defined so that the program needs
// no C++ run-time library.
extern "C" void __cxa_pure_virtual() { std::abort(); }
#endif

int main() {
  // Never destroyed: the run ends the process. On POSIX, a closed standard stream that
  // could not be filled makes it refuse every open, and the run reports why.
  platform::HostDos dos;
  dosfile::UsePlatform(dos);
  sweep::Run(dos, g_string_space);
  return 0;
}
