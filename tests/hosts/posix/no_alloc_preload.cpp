// Preloaded into the program by a test: every allocation fails once the program's own
// code starts (this library's constructor runs just before it). When the process ends it
// records, in the file MSGSWEEP_ALLOC_LOG names, how many allocations it refused, which
// also shows that it was loaded.
// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* old, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
}

namespace {

bool g_armed = false;
unsigned long g_refused = 0;

__attribute__((constructor)) void Arm() { g_armed = true; }

__attribute__((destructor)) void Record() {
  g_armed = false;
  const char* log = std::getenv("MSGSWEEP_ALLOC_LOG");
  if (log == nullptr) {
    return;
  }
  const int fd = ::open(log, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd >= 0) {
    char line[32];
    const int n = std::snprintf(line, sizeof line, "%lu\n", g_refused);
    const bool written = n > 0 && ::write(fd, line, static_cast<std::size_t>(n)) == n;
    ::close(fd);
    if (!written) {
      // A record cut short is none: the test, finding no log, reports the library unloaded.
      ::unlink(log);
    }
  }
}

void* Refused() {
  ++g_refused;
  return nullptr;
}

}  // namespace

extern "C" {

void* malloc(std::size_t size) { return g_armed ? Refused() : __libc_malloc(size); }
void* calloc(std::size_t count, std::size_t size) {
  return g_armed ? Refused() : __libc_calloc(count, size);
}
void* realloc(void* old, std::size_t size) {
  return g_armed ? Refused() : __libc_realloc(old, size);
}
void* memalign(std::size_t alignment, std::size_t size) {
  return g_armed ? Refused() : __libc_memalign(alignment, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) {
  return g_armed ? Refused() : __libc_memalign(alignment, size);
}
int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
  if (g_armed) {
    Refused();
    return 12;  // ENOMEM
  }
  *out = __libc_memalign(alignment, size);
  return *out == nullptr ? 12 : 0;
}

}  // extern "C"
