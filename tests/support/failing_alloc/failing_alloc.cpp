// Preloaded into a run of cvx (LD_PRELOAD) by the allocation-failure tests: every
// allocation of the process is counted, and with CVX_FAIL_ALLOCATION=n the n-th one
// fails as it would with no memory left. With CVX_COUNT_ALLOCATIONS=path the count is
// written to that file when the process ends normally.
#include <unistd.h>

#include <fcntl.h>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);
}

namespace {

unsigned long calls = 0;
unsigned long failing = 0;  // 0: none fails
bool configured = false;

// The environment is read by hand: getenv and strtoul may allocate in some libraries.
unsigned long number_from_environment(const char* name) {
  std::size_t length = std::strlen(name);
  for (char** entry = ::environ; entry && *entry; ++entry) {
    if (std::strncmp(*entry, name, length) != 0 || (*entry)[length] != '=') continue;
    unsigned long value = 0;
    for (const char* p = *entry + length + 1; *p >= '0' && *p <= '9'; ++p) value = value * 10 + (*p - '0');
    return value;
  }
  return 0;
}

bool this_one_fails() {
  if (!configured) {
    configured = true;
    failing = number_from_environment("CVX_FAIL_ALLOCATION");
  }
  ++calls;
  if (calls != failing) return false;
  errno = ENOMEM;
  return true;
}

struct CountAtExit {
  ~CountAtExit() {
    const char* name = "CVX_COUNT_ALLOCATIONS=";
    for (char** entry = ::environ; entry && *entry; ++entry) {
      if (std::strncmp(*entry, name, std::strlen(name)) != 0) continue;
      int fd = ::open(*entry + std::strlen(name), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd < 0) return;
      char text[32];
      int n = std::snprintf(text, sizeof text, "%lu\n", calls);
      if (::write(fd, text, static_cast<std::size_t>(n)) < 0) {
      }
      ::close(fd);
    }
  }
} count_at_exit;

}  // namespace

extern "C" {

void* malloc(std::size_t bytes) { return this_one_fails() ? nullptr : __libc_malloc(bytes); }
void* calloc(std::size_t count, std::size_t bytes) { return this_one_fails() ? nullptr : __libc_calloc(count, bytes); }
void* realloc(void* block, std::size_t bytes) { return this_one_fails() ? nullptr : __libc_realloc(block, bytes); }
void free(void* block) { __libc_free(block); }
void* memalign(std::size_t alignment, std::size_t bytes) {
  return this_one_fails() ? nullptr : __libc_memalign(alignment, bytes);
}
void* aligned_alloc(std::size_t alignment, std::size_t bytes) { return memalign(alignment, bytes); }
int posix_memalign(void** block, std::size_t alignment, std::size_t bytes) {
  if (this_one_fails()) return ENOMEM;
  *block = __libc_memalign(alignment, bytes);
  return *block ? 0 : ENOMEM;
}
}
