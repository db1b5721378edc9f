// measure: runs one program and reports its wall time and peak resident memory.
//
//   measure OUT DIR PROGRAM [ARGS...]
//
// The program runs in DIR with standard input from /dev/null and standard output into
// OUT. Printed on one line: wall nanoseconds (fork to reaped), the child's peak resident
// set in KiB, its exit status, this wrapper's resident set in KiB at the fork, and the
// child's user and system CPU time in microseconds. The
// kernel starts the child's peak from the pages the fork copied, so that last figure
// bounds what the wrapper can add to a small child's peak.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

long ResidentKib() {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  long kib = -1;
  char line[256];
  while (status != nullptr && std::fgets(line, sizeof line, status) != nullptr) {
    if (std::strncmp(line, "VmRSS:", 6) == 0) {
      kib = std::atol(line + 6);
    }
  }
  if (status != nullptr) {
    std::fclose(status);
  }
  return kib;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: measure OUT DIR PROGRAM [ARGS...]\n");
    return 2;
  }
  const long own_kib = ResidentKib();
  timespec start{};
  timespec end{};
  ::clock_gettime(CLOCK_MONOTONIC, &start);
  const pid_t child = ::fork();
  if (child < 0) {
    std::perror("fork");
    return 2;
  }
  if (child == 0) {
    const int out = ::open(argv[1], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (out < 0 || in < 0 || ::dup2(out, 1) < 0 || ::dup2(in, 0) < 0 || ::chdir(argv[2]) != 0) {
      std::perror("measure");
      ::_exit(127);
    }
    ::execv(argv[3], argv + 3);
    std::perror(argv[3]);
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  if (::wait4(child, &status, 0, &usage) != child) {
    std::perror("wait4");
    return 2;
  }
  ::clock_gettime(CLOCK_MONOTONIC, &end);
  const long long ns = (end.tv_sec - start.tv_sec) * 1000000000LL + (end.tv_nsec - start.tv_nsec);
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  const auto micros = [](const timeval& t) { return t.tv_sec * 1000000LL + t.tv_usec; };
  std::printf("%lld %ld %d %ld %lld %lld\n", ns, usage.ru_maxrss, code, own_kib,
              micros(usage.ru_utime), micros(usage.ru_stime));
  return 0;
}
