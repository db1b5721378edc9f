// trivial: the smallest program that prints a line, built like msgsweep (no exceptions, no
// RTTI, libc its only shared library): the baseline for its peak resident memory.
#include <unistd.h>

int main() {
  static const char kLine[] = "MSGSWEEP\r\n";
  return ::write(STDOUT_FILENO, kLine, sizeof kLine - 1) < 0 ? 1 : 0;
}
