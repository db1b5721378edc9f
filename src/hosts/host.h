// The platform of the host this program is built for: HostDos, made once by main.
// SPDX-License-Identifier: MIT
#pragma once

#if defined(_WIN32)
#include "hosts/win32/win32_dos.h"
#else
#include "hosts/posix/posix_dos.h"
#endif

namespace platform {

#if defined(_WIN32)
using HostDos = Win32Dos;
#else
using HostDos = PosixDos;
#endif

}  // namespace platform
