// Preloaded into the program by a test: every open the program makes fails with ENFILE,
// as in a system whose file table is full. The dynamic loader's own opens, made before
// the library is in place, are not affected.
// SPDX-License-Identifier: MIT
#include <cerrno>

namespace {

int Refused() {
  errno = ENFILE;
  return -1;
}

}  // namespace

extern "C" {

// The mode argument, where there is one, is not read: nothing is ever opened.
int open(const char*, int, ...) { return Refused(); }
int open64(const char*, int, ...) { return Refused(); }
int openat(int, const char*, int, ...) { return Refused(); }
int openat64(int, const char*, int, ...) { return Refused(); }

}  // extern "C"
