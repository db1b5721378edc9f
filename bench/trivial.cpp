// trivial: the smallest C++ program that prints a line, built like msgsweep: the
// baseline for its peak resident memory.
#include <unistd.h>

#include <string>

int main() {
  const std::string line = "MSGSWEEP\r\n";
  return ::write(STDOUT_FILENO, line.data(), line.size()) < 0 ? 1 : 0;
}
